#include "platform/ui/factory.h"

#include "platform/ui/component.h"
#include "platform/ui/input_text.h"
#include "platform/ui/list.h"
#include "platform/ui/widgets.h"

namespace keelson::ui {
namespace {

void Fill(Component& component, Package& package, const ItemDescription& d);

std::shared_ptr<Object> MakeChild(Package& package, const ChildDescription& c) {
  std::shared_ptr<Object> o;
  switch (c.type) {
    case ChildType::Object:
      o = std::make_shared<Object>();
      break;
    case ChildType::Image: {
      auto image = std::make_shared<Image>();
      if (PackageItem* item = package.Item(c.src)) image->SetItem(item->shared_from_this());
      image->SetColor(c.color);
      o = image;
      break;
    }
    case ChildType::Text:
    case ChildType::RichText: {
      auto text = std::make_shared<TextField>();
      text->SetColor(c.color);
      text->SetFontSize(c.fontSize);
      text->SetWrap(c.type == ChildType::RichText);
      text->SetAlign(c.align);
      text->SetVerticalAlign(c.verticalAlign);
      text->SetText(c.text);
      o = text;
      break;
    }
    case ChildType::Input: {
      auto input = std::make_shared<InputText>();
      input->SetColor(c.color);
      input->SetFontSize(c.fontSize);
      input->SetAlign(c.align);
      input->SetVerticalAlign(c.verticalAlign);
      input->SetPrompt(c.prompt);
      input->SetPassword(c.password);
      input->SetMaxLength(c.maxLength);
      input->SetText(c.text);
      o = input;
      break;
    }
    case ChildType::Loader: {
      auto loader = std::make_shared<Loader>();
      loader->SetUrl(c.url);
      o = loader;
      break;
    }
    case ChildType::Backdrop: {
      auto backdrop = std::make_shared<Backdrop>();
      backdrop->SetGlobalTexture(c.texture);
      backdrop->SetColor(c.color);
      o = backdrop;
      break;
    }
    case ChildType::Button:
      o = std::make_shared<Button>();
      break;
    case ChildType::Progress:
      o = std::make_shared<ProgressBar>();
      break;
    case ChildType::Slider:
      o = std::make_shared<Slider>();
      break;
    case ChildType::List:
      o = std::make_shared<List>();
      break;
    case ChildType::Component:
      o = std::make_shared<Component>();
      break;
  }
  if (auto* component = dynamic_cast<Component*>(o.get())) {
    const ItemDescription* src = c.src.empty() ? nullptr : package.Description().Find(c.src);
    if (src && src->type == ItemType::Component) {
      Fill(*component, package, *src);
      if (c.width == 0 && c.height == 0) o->SetSize(src->width, src->height);
    }
  }
  o->SetName(c.name);
  o->SetPosition(c.x, c.y);
  if (c.width != 0 || c.height != 0) o->SetSize(c.width, c.height);
  o->SetScale(c.scaleX, c.scaleY);
  o->SetRotation(c.rotation);
  o->SetPivot(c.pivotX, c.pivotY);
  o->SetAlpha(c.alpha);
  o->SetVisible(c.visible);
  o->SetTouchable(c.touchable);
  o->SetSortingOrder(c.sortingOrder);
  for (Anchor a : c.relations) o->AddRelation(a);
  if (auto* button = dynamic_cast<Button*>(o.get())) {
    button->SetTitle(c.text);
    button->SetSelected(c.selected);
  } else if (auto* bar = dynamic_cast<ProgressBar*>(o.get())) {
    bar->SetMin(c.min);
    bar->SetMax(c.max);
    bar->SetValue(c.value);
  }
  if (auto* list = dynamic_cast<List*>(o.get())) {
    if (PackageItem* row = package.Item(c.item)) {
      auto keep = row->shared_from_this();
      list->SetRowFactory([keep] { return CreateObject(*keep); });
    }
    list->SetVirtual(c.virtualList);
  }
  return o;
}

void Fill(Component& component, Package& package, const ItemDescription& d) {
  // Sized before the described children are added, so they are not moved by this first change of
  // size.
  component.SetSize(d.width, d.height);
  component.SetClip(d.clip);
  if (d.scroll) component.EnableScrolling();
  // Controllers come before children because the gears below find theirs by name; a gear that
  // names an unknown controller is skipped.
  for (const auto& cd : d.controllers) {
    Controller& controller = component.AddController(cd.name, cd.pages);
    // An out-of-range selection is refused, which leaves the new controller on page 0.
    controller.SetSelectedIndex(cd.selected);
  }
  for (const auto& c : d.children) {
    Object& child = component.AddChild(MakeChild(package, c));
    for (const auto& gear : c.gears)
      if (Controller* controller = component.GetController(gear.controller))
        child.AddGear(*controller, gear.pages);
  }
}

}  // namespace

// Gives null for an item without an owner and for types other than image and component, so callers
// must check the result.
std::shared_ptr<Object> CreateObject(PackageItem& item) {
  Package* package = item.Owner();
  if (!package) return nullptr;
  if (item.Type() == ItemType::Image) {
    auto image = std::make_shared<Image>();
    image->SetItem(item.shared_from_this());
    image->SetName(item.Name());
    if (auto r = item.Description().rect) image->SetSize(r->width, r->height);
    return image;
  }
  if (item.Type() != ItemType::Component) return nullptr;
  auto component = std::make_shared<Component>();
  component->SetName(item.Name());
  Fill(*component, *package, item.Description());
  return component;
}

std::shared_ptr<Object> CreateObjectFromUrl(std::string_view address) {
  PackageItem* item = PackageRegistry::Main().ItemByAddress(address);
  return item ? CreateObject(*item) : nullptr;
}

std::shared_ptr<Object> CreateObject(std::string_view packageName, std::string_view itemName) {
  auto package = PackageRegistry::Main().ByName(packageName);
  PackageItem* item = package ? package->ItemByName(itemName) : nullptr;
  return item ? CreateObject(*item) : nullptr;
}

}  // namespace keelson::ui
