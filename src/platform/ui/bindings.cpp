// Script bindings of the UI layer. Adapters sit where the script's view differs from the native one:
// listener ids are numbers (not BigInt), event data is a number or a string, packages are registered
// from an ArrayBuffer, widgets are reached from a plain object by the As* casts (null when the object
// is another kind), tween easings go by name, and tweens of numbers take a getter and a setter.
#include "platform/ui/bindings.h"

#include <stdexcept>
#include <string>

#include "platform/jsrt/array_buffer.h"
#include "platform/jsrt/binding.h"
#include "platform/tween/tween_system.h"
#include "platform/ui/factory.h"
#include "platform/ui/list.h"
#include "platform/ui/root.h"
#include "platform/ui/scroll_pane.h"
#include "platform/ui/ui_stage.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"

namespace keelson::ui {
namespace {

namespace js = keelson::js;
using engine::Vector2;
using tween::Sequence;
using tween::Tween;

[[noreturn]] void Throw(const std::string& message) {
  throw js::detail::BindingError(js::detail::ErrorKind::Error, message);
}

// ---- events

double On(Object& o, const std::string& type, EventListener listener) {
  return static_cast<double>(o.On(type, std::move(listener)));
}
void Off(Object& o, const std::string& type, double id) { o.Off(type, static_cast<uint64_t>(id)); }
bool DispatchNumber(Object& o, const std::string& type, double data) { return o.DispatchEvent(type, data); }
bool DispatchText(Object& o, const std::string& type, const std::string& data) {
  return o.DispatchEvent(type, data);
}
bool DispatchNothing(Object& o, const std::string& type) { return o.DispatchEvent(type); }

double ContextX(const EventContext& e) { return e.position.x; }
double ContextY(const EventContext& e) { return e.position.y; }
std::shared_ptr<Object> ContextSender(const EventContext& e) { return e.senderRef.lock(); }
std::shared_ptr<Object> ContextInitiator(const EventContext& e) { return e.initiatorRef.lock(); }

void BindEventContext(js::ClassBuilder<EventContext>& c) {
  c.readonly<&EventContext::type>("type")
      .readonly<&EventContext::touchId>("touchId")
      .readonly<&EventContext::cancelled>("cancelled")
      .extensionProperty<&ContextX>("x")
      .extensionProperty<&ContextY>("y")
      .extensionProperty<&ContextSender>("sender")
      .extensionProperty<&ContextInitiator>("initiator")
      .property<&EventContext::Number>("data")
      .property<&EventContext::Text>("dataText")
      .method<&EventContext::CaptureTouch>("CaptureTouch")
      .method<&EventContext::StopPropagation>("StopPropagation");
}

// ---- objects

template <class T>
std::shared_ptr<T> As(Object& o) {
  return std::dynamic_pointer_cast<T>(o.shared_from_this());
}
std::shared_ptr<Object> ParentOf(const Object& o) {
  return o.Parent() ? o.Parent()->shared_from_this() : nullptr;
}
std::string NameOf(const Object& o) { return o.Name(); }
void SetNameOf(Object& o, std::string name) { o.SetName(std::move(name)); }
double PivotX(const Object& o) { return o.Pivot().x; }
double PivotY(const Object& o) { return o.Pivot().y; }
float Width(const Object& o) { return o.Width(); }
float Height(const Object& o) { return o.Height(); }
float ScaleX(const Object& o) { return o.ScaleX(); }
float ScaleY(const Object& o) { return o.ScaleY(); }
void SetScaleX(Object& o, float v) { o.SetScale(v, o.ScaleY()); }
void SetScaleY(Object& o, float v) { o.SetScale(o.ScaleX(), v); }
void SetWidth(Object& o, float v) { o.SetSize(v, o.Height()); }
void SetHeight(Object& o, float v) { o.SetSize(o.Width(), v); }
Vector2 LocalToRoot(const Object& o, float x, float y) { return o.LocalToRoot({x, y}); }
Vector2 RootToLocal(const Object& o, float x, float y) { return o.RootToLocal({x, y}); }
std::shared_ptr<Tween> MoveTo(Object& o, float x, float y, float duration) {
  return TweenPosition(o, {x, y}, duration);
}
std::shared_ptr<Tween> FadeTo(Object& o, float alpha, float duration) {
  return TweenAlpha(o, alpha, duration);
}
std::shared_ptr<Tween> ScaleTo(Object& o, float x, float y, float duration) {
  return TweenScale(o, {x, y}, duration);
}
std::shared_ptr<Tween> RotateTo(Object& o, float degrees, float duration) {
  return TweenRotation(o, degrees, duration);
}

void BindObject(js::ClassBuilder<Object>& c) {
  c.ctor<>()
      .extensionProperty<&NameOf, &SetNameOf>("name")
      .extensionProperty<&ParentOf>("parent")
      .property<&Object::X, &Object::SetX>("x")
      .property<&Object::Y, &Object::SetY>("y")
      .extensionProperty<&Width, &SetWidth>("width")
      .extensionProperty<&Height, &SetHeight>("height")
      .extensionProperty<&ScaleX, &SetScaleX>("scaleX")
      .extensionProperty<&ScaleY, &SetScaleY>("scaleY")
      .property<&Object::Rotation, &Object::SetRotation>("rotation")
      .extensionProperty<&PivotX>("pivotX")
      .extensionProperty<&PivotY>("pivotY")
      .property<&Object::Alpha, &Object::SetAlpha>("alpha")
      .property<&Object::Visible, &Object::SetVisible>("visible")
      .property<&Object::Touchable, &Object::SetTouchable>("touchable")
      .property<&Object::SortingOrder, &Object::SetSortingOrder>("sortingOrder")
      .property<&Object::Text, &Object::SetText>("text")
      .method<&Object::SetPosition>("SetPosition", {"x", "y"})
      .method<&Object::SetSize>("SetSize", {"width", "height"})
      .method<&Object::SetScale>("SetScale", {"x", "y"})
      .method<&Object::SetPivot>("SetPivot", {"x", "y"})
      .method<&Object::RemoveFromParent>("RemoveFromParent")
      .extensionMethod<&LocalToRoot>("LocalToRoot", {"x", "y"})
      .extensionMethod<&RootToLocal>("RootToLocal", {"x", "y"})
      .extensionMethod<&On>("On", {"type", "listener"})
      .extensionMethod<&Off>("Off", {"type", "id"})
      .extensionMethod<&DispatchNothing>("DispatchEvent", {"type"})
      .extensionMethod<&DispatchNumber>("DispatchEvent", {"type", "data"})
      .extensionMethod<&DispatchText>("DispatchEvent", {"type", "data"})
      .extensionMethod<&MoveTo>("TweenMove", {"x", "y", "duration"})
      .extensionMethod<&FadeTo>("TweenFade", {"alpha", "duration"})
      .extensionMethod<&ScaleTo>("TweenScale", {"x", "y", "duration"})
      .extensionMethod<&RotateTo>("TweenRotate", {"degrees", "duration"})
      .extensionMethod<&As<Component>>("AsComponent")
      .extensionMethod<&As<Button>>("AsButton")
      .extensionMethod<&As<TextField>>("AsTextField")
      .extensionMethod<&As<Image>>("AsImage")
      .extensionMethod<&As<ProgressBar>>("AsProgressBar")
      .extensionMethod<&As<Slider>>("AsSlider")
      .extensionMethod<&As<List>>("AsList")
      .extensionMethod<&As<Loader>>("AsLoader")
      .extensionMethod<&As<Window>>("AsWindow");
}

// ---- components and controllers

std::shared_ptr<Object> Shared(Object* o) { return o ? o->shared_from_this() : nullptr; }
std::shared_ptr<Object> GetChild(const Component& c, const std::string& name) {
  return Shared(c.GetChild(name));
}
std::shared_ptr<Object> GetChildByPath(const Component& c, const std::string& path) {
  return Shared(c.GetChildByPath(path));
}
std::shared_ptr<Object> GetChildAt(const Component& c, int32_t index) {
  return index < 0 ? nullptr : Shared(c.ChildAt(static_cast<size_t>(index)));
}
int32_t NumChildren(const Component& c) { return static_cast<int32_t>(c.NumChildren()); }
void AddChild(Component& c, std::shared_ptr<Object> child) {
  if (!child) Throw("AddChild: the child is null");
  c.AddChild(std::move(child));
}
void RemoveChild(Component& c, Object& child) { c.RemoveChild(child); }
std::shared_ptr<Controller> GetController(const Component& c, const std::string& name) {
  Controller* controller = c.GetController(name);
  return controller ? controller->shared_from_this() : nullptr;
}
std::shared_ptr<Controller> AddController(Component& c, const std::string& name,
                                          std::vector<std::string> pages) {
  return c.AddController(name, std::move(pages)).shared_from_this();
}
void EnableScrolling(Component& c) { c.EnableScrolling(); }
double ScrollX(const Component& c) { return c.GetScrollPane() ? c.GetScrollPane()->PosX() : 0; }
double ScrollY(const Component& c) { return c.GetScrollPane() ? c.GetScrollPane()->PosY() : 0; }
void ScrollTo(Component& c, float x, float y) {
  if (!c.GetScrollPane()) Throw("ScrollTo: the component " + c.Name() + " does not scroll");
  c.GetScrollPane()->SetPos(x, y);
}

void BindComponent(js::ClassBuilder<Component>& c) {
  c.ctor<>()
      .base<Object>()
      .extensionProperty<&NumChildren>("numChildren")
      .property<&Component::Clips, &Component::SetClip>("clip")
      .extensionProperty<&ScrollX>("scrollX")
      .extensionProperty<&ScrollY>("scrollY")
      .extensionMethod<&GetChild>("GetChild", {"name"})
      .extensionMethod<&GetChildByPath>("GetChildByPath", {"path"})
      .extensionMethod<&GetChildAt>("GetChildAt", {"index"})
      .extensionMethod<&AddChild>("AddChild", {"child"})
      .extensionMethod<&RemoveChild>("RemoveChild", {"child"})
      .method<&Component::RemoveChildren>("RemoveChildren")
      .extensionMethod<&GetController>("GetController", {"name"})
      .extensionMethod<&AddController>("AddController", {"name", "pages"})
      .extensionMethod<&EnableScrolling>("EnableScrolling")
      .extensionMethod<&ScrollTo>("ScrollTo", {"x", "y"});
}

std::string ControllerName(const Controller& c) { return c.Name(); }
std::vector<std::string> ControllerPages(const Controller& c) { return c.Pages(); }
int32_t SelectedIndex(const Controller& c) { return c.SelectedIndex(); }
std::string SelectedPage(const Controller& c) { return c.SelectedPage(); }
void SelectIndex(Controller& c, int32_t index) {
  if (!c.SetSelectedIndex(index)) Throw("controller " + c.Name() + " has no page " + std::to_string(index));
}
void SelectPage(Controller& c, std::string page) {
  if (!c.SetSelectedPage(page)) Throw("controller " + c.Name() + " has no page \"" + page + "\"");
}
double ControllerOn(Controller& c, const std::string& type, EventListener listener) {
  return static_cast<double>(c.On(type, std::move(listener)));
}
void ControllerOff(Controller& c, const std::string& type, double id) {
  c.Off(type, static_cast<uint64_t>(id));
}

void BindController(js::ClassBuilder<Controller>& c) {
  c.extensionProperty<&ControllerName>("name")
      .extensionProperty<&ControllerPages>("pages")
      .extensionProperty<&SelectedIndex, &SelectIndex>("selectedIndex")
      .extensionProperty<&SelectedPage, &SelectPage>("selectedPage")
      .extensionMethod<&ControllerOn>("On", {"type", "listener"})
      .extensionMethod<&ControllerOff>("Off", {"type", "id"});
}

// ---- widgets

double ButtonOnClick(Button& b, EventListener listener) {
  return static_cast<double>(b.OnClick(std::move(listener)));
}

void BindButton(js::ClassBuilder<Button>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&Button::Title, &Button::SetTitle>("title")
      .property<&Button::Selected, &Button::SetSelected>("selected")
      .property<&Button::ChangeStateOnClick, &Button::SetChangeStateOnClick>("changeStateOnClick")
      .extensionMethod<&ButtonOnClick>("OnClick", {"listener"});
}

void BindTextField(js::ClassBuilder<TextField>& c) {
  c.ctor<>()
      .base<Object>()
      .property<&TextField::Color, &TextField::SetColor>("color")
      .property<&TextField::FontSize, &TextField::SetFontSize>("fontSize");
}

void BindImage(js::ClassBuilder<Image>& c) {
  c.ctor<>().base<Object>().property<&Image::Color, &Image::SetColor>("color");
}

void BindProgressBar(js::ClassBuilder<ProgressBar>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&ProgressBar::Min, &ProgressBar::SetMin>("min")
      .property<&ProgressBar::Max, &ProgressBar::SetMax>("max")
      .property<&ProgressBar::Value, &ProgressBar::SetValue>("value");
}

void BindSlider(js::ClassBuilder<Slider>& c) { c.ctor<>().base<ProgressBar>(); }

std::string LoaderUrl(const Loader& l) { return l.Url(); }
void SetLoaderUrl(Loader& l, const std::string& url) { l.SetUrl(url); }
void BindLoader(js::ClassBuilder<Loader>& c) {
  c.ctor<>().base<Object>().extensionProperty<&LoaderUrl, &SetLoaderUrl>("url");
}

void SetRenderer(List& l, std::function<void(int32_t, std::shared_ptr<Object>)> renderer) {
  l.SetRenderer(
      [renderer = std::move(renderer)](int index, Object& row) { renderer(index, row.shared_from_this()); });
}
std::shared_ptr<Object> RowFor(const List& l, int32_t index) { return Shared(l.RowFor(index)); }
void SetRowUrl(List& l, const std::string& url) {
  PackageItem* item = PackageRegistry::Main().ItemByAddress(url);
  if (!item) Throw("no UI item at " + url);
  auto keep = item->shared_from_this();
  l.SetRowFactory([keep] { return CreateObject(*keep); });
}

void BindList(js::ClassBuilder<List>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&List::NumItems, &List::SetNumItems>("numItems")
      .property<&List::IsVirtual, &List::SetVirtual>("isVirtual")
      .property<&List::LineGap, &List::SetLineGap>("lineGap")
      .extensionMethod<&SetRenderer>("SetRenderer", {"renderer"})
      .extensionMethod<&SetRowUrl>("SetRowUrl", {"url"})
      .extensionMethod<&RowFor>("RowFor", {"index"})
      .method<&List::ScrollToIndex>("ScrollToIndex", {"index"});
}

void BindWindow(js::ClassBuilder<Window>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&Window::Modal, &Window::SetModal>("modal")
      .property<&Window::IsShowing>("isShowing")
      .method<&Window::Show>("Show", {"root"})
      .method<&Window::Hide>("Hide");
}

// ---- the root

std::shared_ptr<Root> RootInst() {
  UiStage* stage = UiStage::Active();
  return stage ? stage->RootPtr() : nullptr;
}
Vector2 ScreenToRoot(const Root& r, float x, float y) { return r.ScreenToRoot({x, y}); }
void ShowPopup(Root& r, std::shared_ptr<Object> popup) {
  if (!popup) Throw("ShowPopup: the popup is null");
  r.ShowPopup(std::move(popup));
}
void HidePopup(Root& r, Object& popup) { r.HidePopup(popup); }

void BindRoot(js::ClassBuilder<Root>& c) {
  c.base<Component>()
      .property<&RootInst>("Inst")
      .property<&Root::ContentScale>("contentScale")
      .method<&Root::SetContentScale>("SetContentScale",
                                      {"designWidth", "designHeight", "screenWidth", "screenHeight"})
      .extensionMethod<&ScreenToRoot>("ScreenToRoot", {"x", "y"})
      .extensionMethod<&ShowPopup>("ShowPopup", {"popup"})
      .extensionMethod<&HidePopup>("HidePopup", {"popup"});
}

// ---- packages

struct Packages {
  static std::shared_ptr<Package> Add(const js::ArrayBuffer& description, const std::string& prefix) {
    try {
      return PackageRegistry::Main().AddPackage(description.bytes, prefix, nullptr);
    } catch (const PackageError& e) {
      Throw(e.what());
    }
  }
  static bool Remove(const std::string& name) { return PackageRegistry::Main().RemovePackage(name); }
  static std::shared_ptr<Package> ByName(const std::string& name) {
    return PackageRegistry::Main().ByName(name);
  }
  static std::shared_ptr<Object> CreateFromUrl(const std::string& url) {
    auto o = CreateObjectFromUrl(url);
    if (!o) Throw("no UI component or image at " + url);
    return o;
  }
  static std::shared_ptr<Object> Create(const std::string& package, const std::string& item) {
    auto o = CreateObject(package, item);
    if (!o) Throw("no UI component or image " + item + " in the package " + package);
    return o;
  }
  static bool UnloadContentOnRemove() { return PackageRegistry::Main().UnloadContentOnRemove(); }
  static void SetUnloadContentOnRemove(bool on) { PackageRegistry::Main().SetUnloadContentOnRemove(on); }
};

std::string PackageId(const Package& p) { return p.Id(); }
std::string PackageName(const Package& p) { return p.Name(); }
std::string ItemUrl(Package& p, const std::string& itemName) {
  PackageItem* item = p.ItemByName(itemName);
  return item ? p.Address(*item) : std::string();
}

void BindPackage(js::ClassBuilder<Package>& c) {
  c.extensionProperty<&PackageId>("id").extensionProperty<&PackageName>("name").extensionMethod<&ItemUrl>(
      "GetItemURL", {"itemName"});
}

void BindPackages(js::ClassBuilder<Packages>& c) {
  c.method<&Packages::Add>("AddPackage", {"description", {"prefix", std::string()}})
      .method<&Packages::Remove>("RemovePackage", {"name"})
      .method<&Packages::ByName>("GetByName", {"name"})
      .method<&Packages::CreateFromUrl>("CreateObjectFromURL", {"url"})
      .method<&Packages::Create>("CreateObject", {"packageName", "itemName"})
      .property<&Packages::UnloadContentOnRemove, &Packages::SetUnloadContentOnRemove>(
          "unloadContentOnRemove");
}

// ---- tweens

tween::TweenRunner& Runner() {
  tween::TweenRunner* runner = tween::TweenSystem::Active();
  if (!runner) Throw("tweens need the engine's tween system");
  return *runner;
}
std::shared_ptr<Tween> ToNumber(std::function<double()> get, std::function<void(double)> set, double end,
                                float duration) {
  if (!get || !set) Throw("Tween.To needs a getter and a setter");
  return Runner().Play(Tween::Of<double>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<Tween> Delay(float seconds) { return Runner().Play(Tween::Interval(seconds)); }
void KillAll(bool complete) { Runner().KillAll(complete); }
Tween& SetEase(Tween& t, const std::string& name) {
  auto ease = tween::EaseByName(name);
  if (!ease) Throw("no easing named \"" + name + "\"");
  return t.SetEase(*ease);
}
Tween& OnComplete(Tween& t, std::function<void()> callback) { return t.OnComplete(std::move(callback)); }
Tween& OnUpdate(Tween& t, std::function<void()> callback) { return t.OnUpdate(std::move(callback)); }
Tween& SetDelay(Tween& t, float seconds) { return t.SetDelay(seconds); }

void BindTween(js::ClassBuilder<Tween>& c) {
  c.method<&ToNumber>("To", {"getter", "setter", "endValue", "duration"})
      .method<&Delay>("Delay", {"seconds"})
      .method<&KillAll>("KillAll", {{"complete", false}})
      .extensionMethod<&SetEase>("SetEase", {"ease"})
      .extensionMethod<&SetDelay>("SetDelay", {"seconds"})
      .extensionMethod<&OnComplete>("OnComplete", {"callback"})
      .extensionMethod<&OnUpdate>("OnUpdate", {"callback"})
      .method<&Tween::Kill>("Kill", {{"complete", false}})
      .property<&Tween::IsActive>("isActive")
      .property<&Tween::Duration>("duration")
      .property<&Tween::Elapsed>("elapsed");
}

// A sequence is made stopped, filled, then played.
std::shared_ptr<Sequence> MakeSequence() { return Sequence::Make(); }
Sequence& Append(Sequence& s, std::shared_ptr<Tween> t) {
  if (!t) Throw("Append: the tween is null");
  if (auto* runner = tween::TweenSystem::Active()) runner->Remove(t);
  return s.Append(std::move(t));
}
Sequence& AppendInterval(Sequence& s, float seconds) { return s.AppendInterval(seconds); }
Sequence& AppendCallback(Sequence& s, std::function<void()> callback) {
  return s.AppendCallback(std::move(callback));
}
void Play(Sequence& s) { Runner().Play(std::static_pointer_cast<Tween>(s.shared_from_this())); }

void BindSequence(js::ClassBuilder<Sequence>& c) {
  c.factory<&MakeSequence>()
      .base<Tween>()
      .extensionMethod<&Append>("Append", {"tween"})
      .extensionMethod<&AppendInterval>("AppendInterval", {"seconds"})
      .extensionMethod<&AppendCallback>("AppendCallback", {"callback"})
      .extensionMethod<&Play>("Play");
}

}  // namespace

void RegisterUiTypes(js::TypeRegistry& registry) {
  js::AddType<EventContext>(registry, "UI.EventContext", &BindEventContext);
  js::AddType<Object>(registry, "UI.Object", &BindObject);
  js::AddType<Component>(registry, "UI.Component", &BindComponent);
  js::AddType<Controller>(registry, "UI.Controller", &BindController);
  js::AddType<Button>(registry, "UI.Button", &BindButton);
  js::AddType<TextField>(registry, "UI.TextField", &BindTextField);
  js::AddType<Image>(registry, "UI.Image", &BindImage);
  js::AddType<ProgressBar>(registry, "UI.ProgressBar", &BindProgressBar);
  js::AddType<Slider>(registry, "UI.Slider", &BindSlider);
  js::AddType<Loader>(registry, "UI.Loader", &BindLoader);
  js::AddType<List>(registry, "UI.List", &BindList);
  js::AddType<Window>(registry, "UI.Window", &BindWindow);
  js::AddType<Root>(registry, "UI.Root", &BindRoot);
  js::AddType<Package>(registry, "UI.Package", &BindPackage);
  js::AddType<Packages>(registry, "UI.Packages", &BindPackages);
  js::AddType<Tween>(registry, "UI.Tween", &BindTween);
  js::AddType<Sequence>(registry, "UI.Sequence", &BindSequence);
}

}  // namespace keelson::ui
