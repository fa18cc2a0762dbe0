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
#include "platform/ui/input_text.h"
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
      .method<&EventContext::StopPropagation>("StopPropagation")
      .doc("", "What a listener hears: the event, its data and its touch")
      .doc("type", "The event's name, as \"onClick\"")
      .doc("touchId", "The touch's finger id")
      .doc("cancelled", "Whether a touch end stands for a cancel")
      .doc("x", "The touch's x in root coordinates")
      .doc("y", "The touch's y in root coordinates")
      .doc("sender", "The object whose listeners run now")
      .doc("initiator", "Where the event started: the hit object for touches")
      .doc("data", "The data as a number; 0 when it holds none")
      .doc("dataText", "The data as text")
      .doc("CaptureTouch",
           "The touch's later move and end events come to this object wherever the finger goes")
      .doc("StopPropagation", "The objects further up do not hear this bubbling event");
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
      .extensionMethod<&On>("On", {"type", {"listener", js::Params{"context"}}})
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
      .extensionMethod<&As<InputText>>("AsInputText")
      .extensionMethod<&As<Image>>("AsImage")
      .extensionMethod<&As<ProgressBar>>("AsProgressBar")
      .extensionMethod<&As<Slider>>("AsSlider")
      .extensionMethod<&As<List>>("AsList")
      .extensionMethod<&As<Loader>>("AsLoader")
      .extensionMethod<&As<Window>>("AsWindow")
      .doc("", "A node of the UI's display tree; positions are its top left in the parent's units, y down")
      .doc("name", "The name children are found by")
      .doc("parent", "The component holding the object, or null")
      .doc("x", "The left edge in the parent's coordinates")
      .doc("y", "The top edge in the parent's coordinates, y down")
      .doc("width", "The width")
      .doc("height", "The height")
      .doc("scaleX", "The horizontal scale about the pivot")
      .doc("scaleY", "The vertical scale about the pivot")
      .doc("rotation", "Degrees about the pivot")
      .doc("pivotX", "The pivot's x as a fraction of the width")
      .doc("pivotY", "The pivot's y as a fraction of the height")
      .doc("alpha", "0 (transparent) to 1")
      .doc("visible", "Whether the object draws and can be hit")
      .doc("touchable", "Whether touches can hit the object")
      .doc("sortingOrder", "The order among siblings: higher draws on top, equal orders keep the order added")
      .doc("text", "The text of a text field, a button's or a bar's title; empty for the rest")
      .doc("SetPosition", "Sets x and y")
      .doc("SetSize", "Sets width and height; related children follow")
      .doc("SetScale", "Sets both scales")
      .doc("SetPivot", "Sets the pivot as fractions of the size")
      .doc("RemoveFromParent", "Takes the object out of its parent; it stays usable and can be added again")
      .doc("LocalToRoot", "A point of this object's in root coordinates")
      .doc("RootToLocal", "A root point in this object's coordinates")
      .doc("On", "Adds a listener for the named event; answers its id for Off")
      .doc("Off", "Removes the listener with that id; safe while its event runs")
      .doc("DispatchEvent", "Runs this object's listeners of the event with the data; true when any ran")
      .doc("TweenMove", "Moves the object to x, y over duration seconds")
      .doc("TweenFade", "Fades the object to alpha over duration seconds")
      .doc("TweenScale", "Scales the object to x, y over duration seconds")
      .doc("TweenRotate", "Turns the object to degrees over duration seconds")
      .doc("AsComponent", "The object as a component, or null when it is another kind")
      .doc("AsButton", "The object as a button, or null when it is another kind")
      .doc("AsTextField", "The object as a text field, or null when it is another kind")
      .doc("AsInputText", "The object as an input text, or null when it is another kind")
      .doc("AsImage", "The object as an image, or null when it is another kind")
      .doc("AsProgressBar", "The object as a progress bar, or null when it is another kind")
      .doc("AsSlider", "The object as a slider, or null when it is another kind")
      .doc("AsList", "The object as a list, or null when it is another kind")
      .doc("AsLoader", "The object as a loader, or null when it is another kind")
      .doc("AsWindow", "The object as a window, or null when it is another kind");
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
      .extensionMethod<&AddChild>("AddChild", {{"child", js::NotNull}})
      .extensionMethod<&RemoveChild>("RemoveChild", {"child"})
      .method<&Component::RemoveChildren>("RemoveChildren")
      .extensionMethod<&GetController>("GetController", {"name"})
      .extensionMethod<&AddController>("AddController", {"name", "pages"})
      .extensionMethod<&EnableScrolling>("EnableScrolling")
      .extensionMethod<&ScrollTo>("ScrollTo", {"x", "y"})
      .doc("", "An object with children, controllers and, optionally, clipping and scrolling")
      .doc("numChildren", "The children")
      .doc("clip", "Whether children outside the component are hidden")
      .doc("scrollX", "The horizontal scroll position; 0 without scrolling")
      .doc("scrollY", "The vertical scroll position; 0 without scrolling")
      .doc("GetChild", "The first child of that name, or null")
      .doc("GetChildByPath", "The child at a dotted path of names (\"panel.okBtn\"), or null")
      .doc("GetChildAt", "The child at index, or null")
      .doc("AddChild", "Adds the child at the end; a child of another parent moves here")
      .doc("RemoveChild", "Takes the child out")
      .doc("RemoveChildren", "Takes every child out")
      .doc("GetController", "The controller of that name, or null")
      .doc("AddController", "A new controller with named pages")
      .doc("EnableScrolling", "Gives the component a scroll pane")
      .doc("ScrollTo", "Scrolls to x, y; throws when the component does not scroll");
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
      .extensionMethod<&ControllerOn>("On", {"type", {"listener", js::Params{"context"}}})
      .extensionMethod<&ControllerOff>("Off", {"type", "id"})
      .doc("", "Named pages of a component; selecting one applies what its children declare for it")
      .doc("name", "The controller's name")
      .doc("pages", "The pages' names")
      .doc("selectedIndex", "The selected page's index; an index out of range throws")
      .doc("selectedPage", "The selected page's name (empty without pages); an unknown name throws")
      .doc("On", "Adds a listener (\"onChanged\" hears page changes); answers its id for Off")
      .doc("Off", "Removes the listener with that id");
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
      .extensionMethod<&ButtonOnClick>("OnClick", {{"listener", js::Params{"context"}}})
      .doc("", "A push button with a title, shown pressed while held; a toggle with changeStateOnClick")
      .doc("title", "The title shown")
      .doc("selected", "Whether the button is selected")
      .doc("changeStateOnClick", "Whether a click toggles selected (off: a push button)")
      .doc("OnClick", "Adds a click listener; answers its id for Off(\"onClick\", id)");
}

// Alignments by name, as package descriptions write them.
constexpr const char* kAlignNames[] = {"left", "center", "right"};
constexpr const char* kVerticalAlignNames[] = {"top", "middle", "bottom"};

template <class E, size_t N>
E AlignByName(const std::string& name, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<E>(i);
  std::string known;
  for (const char* n : names) known += std::string(known.empty() ? "" : ", ") + n;
  Throw("\"" + name + "\" is none of " + known);
}
std::string GetAlign(const TextField& t) { return kAlignNames[static_cast<size_t>(t.Align())]; }
void SetAlign(TextField& t, const std::string& name) {
  t.SetAlign(AlignByName<TextAlign>(name, kAlignNames));
}
std::string GetVerticalAlign(const TextField& t) {
  return kVerticalAlignNames[static_cast<size_t>(t.VerticalAlign())];
}
void SetVerticalAlign(TextField& t, const std::string& name) {
  t.SetVerticalAlign(AlignByName<VerticalAlign>(name, kVerticalAlignNames));
}

void BindTextField(js::ClassBuilder<TextField>& c) {
  c.ctor<>()
      .base<Object>()
      .property<&TextField::Color, &TextField::SetColor>("color")
      .property<&TextField::FontSize, &TextField::SetFontSize>("fontSize")
      .property<&TextField::Wrap, &TextField::SetWrap>("wrap")
      .extensionProperty<&GetAlign, &SetAlign>("align")
      .extensionProperty<&GetVerticalAlign, &SetVerticalAlign>("verticalAlign")
      .doc("", "Text, with colour tags as \"[color=#ff0000]red[/color]\"")
      .doc("color", "The colour of text outside tags")
      .doc("fontSize", "The size in root units")
      .doc("wrap", "Whether lines wrap at the field's width")
      .doc("align", "\"left\", \"center\" or \"right\" in the field's box")
      .doc("verticalAlign", "\"top\", \"middle\" or \"bottom\" in the field's box");
}

double GetMaxLength(const InputText& t) { return static_cast<double>(t.MaxLength()); }
void SetMaxLength(InputText& t, double characters) {
  if (!(characters >= 0 && characters <= 1e9)) Throw("must be from 0 to 1e9");
  t.SetMaxLength(static_cast<size_t>(characters));
}

void BindInputText(js::ClassBuilder<InputText>& c) {
  c.ctor<>()
      .base<TextField>()
      .property<&InputText::Prompt, &InputText::SetPrompt>("prompt")
      .property<&InputText::Password, &InputText::SetPassword>("password")
      .extensionProperty<&GetMaxLength, &SetMaxLength>("maxLength")
      .property<&InputText::Focused>("focused")
      .doc("",
           "A text field the player types into once a touch has given it the focus; \"onChanged\" "
           "hears every change and \"onSubmit\" the Return key")
      .doc("prompt", "Shown in grey while the field is empty and not focused")
      .doc("password", "Whether one '*' is shown for each character")
      .doc("maxLength", "The most characters it takes; 0 for no limit")
      .doc("focused", "Whether typing goes to this field");
}

void BindImage(js::ClassBuilder<Image>& c) {
  c.ctor<>()
      .base<Object>()
      .property<&Image::Color, &Image::SetColor>("color")
      .doc("", "A package item's picture, nine-sliced when stretched with borders")
      .doc("color", "Multiplies the picture's colours");
}

void BindProgressBar(js::ClassBuilder<ProgressBar>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&ProgressBar::Min, &ProgressBar::SetMin>("min")
      .property<&ProgressBar::Max, &ProgressBar::SetMax>("max")
      .property<&ProgressBar::Value, &ProgressBar::SetValue>("value")
      .doc("", "A bar filled from min to max, its title the percentage")
      .doc("min", "The empty bar's value")
      .doc("max", "The full bar's value")
      .doc("value", "The value shown");
}

void BindSlider(js::ClassBuilder<Slider>& c) {
  c.ctor<>().base<ProgressBar>().doc("", "A progress bar that a drag sets");
}

std::string LoaderUrl(const Loader& l) { return l.Url(); }
void SetLoaderUrl(Loader& l, const std::string& url) { l.SetUrl(url); }
void BindLoader(js::ClassBuilder<Loader>& c) {
  c.ctor<>()
      .base<Object>()
      .extensionProperty<&LoaderUrl, &SetLoaderUrl>("url")
      .doc("", "Shows an image by its \"ui://\" address")
      .doc("url", "The address shown; an unknown one shows nothing");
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
      .extensionMethod<&SetRenderer>("SetRenderer", {{"renderer", js::Params{"index", "row"}}})
      .extensionMethod<&SetRowUrl>("SetRowUrl", {"url"})
      .extensionMethod<&RowFor>("RowFor", {"index"})
      .method<&List::ScrollToIndex>("ScrollToIndex", {"index"})
      .doc("", "Rows stacked in a scroll pane, made from a row item and filled by a renderer")
      .doc("numItems", "The rows")
      .doc("isVirtual", "Whether only the visible rows are built and reused as the list scrolls")
      .doc("lineGap", "The space between rows")
      .doc("SetRenderer", "Called with an index and its row whenever a row takes a new index")
      .doc("SetRowUrl", "The \"ui://\" address of the component item rows are made from")
      .doc("RowFor", "The row showing index, or null when it is not built")
      .doc("ScrollToIndex", "Scrolls until the row is in view");
}

void BindWindow(js::ClassBuilder<Window>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&Window::Modal, &Window::SetModal>("modal")
      .property<&Window::IsShowing>("isShowing")
      .method<&Window::Show>("Show", {"root"})
      .method<&Window::Hide>("Hide")
      .doc("", "A component shown on a root, above what is there")
      .doc("modal", "Whether the window takes every touch that begins outside it")
      .doc("isShowing", "Whether the window is shown")
      .doc("Show", "Shows the window on the root")
      .doc("Hide", "Takes the window off its root");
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
std::shared_ptr<Object> RootFocus(const Root& r) {
  Object* focus = r.Focus();
  return focus ? focus->shared_from_this() : nullptr;
}
bool RootSetFocus(Root& r, std::shared_ptr<Object> object) { return r.SetFocus(object); }

void BindRoot(js::ClassBuilder<Root>& c) {
  c.base<Component>()
      .property<&RootInst>("Inst")
      .property<&Root::ContentScale>("contentScale")
      .method<&Root::SetContentScale>("SetContentScale",
                                      {"designWidth", "designHeight", "screenWidth", "screenHeight"})
      .extensionMethod<&ScreenToRoot>("ScreenToRoot", {"x", "y"})
      .extensionMethod<&ShowPopup>("ShowPopup", {{"popup", js::NotNull}})
      .extensionMethod<&HidePopup>("HidePopup", {"popup"})
      .extensionProperty<&RootFocus>("focus")
      .extensionMethod<&RootSetFocus>("SetFocus", {"object"})
      .doc("focus", "The object typing goes to, or null")
      .doc("SetFocus", "Gives the focus to an input text (null takes it away); false for one that takes none")
      .doc("", "The top of the display tree, in logical units")
      .doc("Inst", "The active stage's root, or null")
      .doc("contentScale", "Screen points per root unit")
      .doc("SetContentScale",
           "Matches the design's height to the screen's; the width follows the screen's shape")
      .doc("ScreenToRoot", "A screen point in root coordinates")
      .doc("ShowPopup", "Shows the object as a popup; a touch that begins outside it closes it")
      .doc("HidePopup", "Closes the popup");
}

// ---- packages

struct Packages {
  static std::shared_ptr<Package> Add(const js::ArrayBuffer& description, const std::string& prefix) {
    try {
      return PackageRegistry::Main().AddPackage(description.bytes, prefix);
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
  c.extensionProperty<&PackageId>("id")
      .extensionProperty<&PackageName>("name")
      .extensionMethod<&ItemUrl>("GetItemURL", {"itemName"})
      .doc("", "A registered UI package")
      .doc("id", "The package's id, the start of its items' addresses")
      .doc("name", "The package's name")
      .doc("GetItemURL", "The \"ui://\" address of the named item; empty when there is none");
}

void BindPackages(js::ClassBuilder<Packages>& c) {
  c.method<&Packages::Add>("AddPackage", {"description", {"prefix", std::string()}})
      .method<&Packages::Remove>("RemovePackage", {"name"})
      .method<&Packages::ByName>("GetByName", {"name"})
      .method<&Packages::CreateFromUrl>("CreateObjectFromURL", {"url"})
      .method<&Packages::Create>("CreateObject", {"packageName", "itemName"})
      .property<&Packages::UnloadContentOnRemove, &Packages::SetUnloadContentOnRemove>(
          "unloadContentOnRemove")
      .doc("", "The registry of UI packages")
      .doc("AddPackage",
           "Registers a package from its description's bytes; its images are loaded from the content "
           "at prefix + file name")
      .doc("RemovePackage", "False when no package has that name or id")
      .doc("GetByName", "The package of that name, or null")
      .doc("CreateObjectFromURL", "A new object of the component or image at a \"ui://\" address")
      .doc("CreateObject", "A new object of the package's named component or image")
      .doc("unloadContentOnRemove", "Whether removing a package drops its textures");
}

// ---- the stage

struct Stage {
  static bool IsTouchOverUI(int fingerId) { return engine::Input::IsOverUI(fingerId); }
};

void BindStage(js::ClassBuilder<Stage>& c) {
  c.method<&Stage::IsTouchOverUI>("IsTouchOverUI", {"fingerId"})
      .doc("", "The UI's place in the frame")
      .doc("IsTouchOverUI",
           "Whether this frame's touch of that finger began on the UI (a UI object took it), so the "
           "game leaves it be");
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
  c.method<&ToNumber>("To", {"getter", {"setter", js::Params{"value"}}, "endValue", "duration"})
      .method<&Delay>("Delay", {"seconds"})
      .method<&KillAll>("KillAll", {{"complete", false}})
      .extensionMethod<&SetEase>("SetEase", {"ease"})
      .extensionMethod<&SetDelay>("SetDelay", {"seconds"})
      .extensionMethod<&OnComplete>("OnComplete", {"callback"})
      .extensionMethod<&OnUpdate>("OnUpdate", {"callback"})
      .method<&Tween::Kill>("Kill", {{"complete", false}})
      .property<&Tween::IsActive>("isActive")
      .property<&Tween::Duration>("duration")
      .property<&Tween::Elapsed>("elapsed")
      .doc("", "Moves a value to an end value over a duration, eased (\"OutQuad\" unless set)")
      .doc("To", "Tweens the number the getter reads, through the setter, to endValue over duration seconds")
      .doc("Delay", "A tween that only takes time: a timer with OnComplete")
      .doc("KillAll", "Ends every tween; with complete, each as if its time ran out")
      .doc("SetEase", "The easing by name, as \"Linear\" or \"OutQuad\"")
      .doc("SetDelay", "Seconds before the tween begins")
      .doc("OnComplete", "Called when the tween reaches its end")
      .doc("OnUpdate", "Called each frame the tween moves, after it sets the value")
      .doc("Kill", "Stops where the value is; with complete, sets the end value and runs the completion")
      .doc("isActive", "Whether the tween still runs")
      .doc("duration", "Seconds from the start to the end, without the delay")
      .doc("elapsed", "Seconds spent after the delay");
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
      .extensionMethod<&Append>("Append", {{"tween", js::NotNull}})
      .extensionMethod<&AppendInterval>("AppendInterval", {"seconds"})
      .extensionMethod<&AppendCallback>("AppendCallback", {"callback"})
      .extensionMethod<&Play>("Play")
      .doc("", "Tweens one after another, each beginning with the time the last left over; made stopped")
      .doc("Append", "Adds a tween at the end")
      .doc("AppendInterval", "Adds a pause at the end")
      .doc("AppendCallback", "Adds a call at the end")
      .doc("Play", "Starts the sequence");
}

}  // namespace

void RegisterUiTypes(js::TypeRegistry& registry) {
  js::AddType<EventContext>(registry, "UI.EventContext", &BindEventContext);
  js::AddType<Object>(registry, "UI.Object", &BindObject);
  js::AddType<Component>(registry, "UI.Component", &BindComponent);
  js::AddType<Controller>(registry, "UI.Controller", &BindController);
  js::AddType<Button>(registry, "UI.Button", &BindButton);
  js::AddType<TextField>(registry, "UI.TextField", &BindTextField);
  js::AddType<InputText>(registry, "UI.InputText", &BindInputText);
  js::AddType<Image>(registry, "UI.Image", &BindImage);
  js::AddType<ProgressBar>(registry, "UI.ProgressBar", &BindProgressBar);
  js::AddType<Slider>(registry, "UI.Slider", &BindSlider);
  js::AddType<Loader>(registry, "UI.Loader", &BindLoader);
  js::AddType<List>(registry, "UI.List", &BindList);
  js::AddType<Window>(registry, "UI.Window", &BindWindow);
  js::AddType<Root>(registry, "UI.Root", &BindRoot);
  js::AddType<Package>(registry, "UI.Package", &BindPackage);
  js::AddType<Packages>(registry, "UI.Packages", &BindPackages);
  js::AddType<Stage>(registry, "UI.Stage", &BindStage);
  js::AddType<Tween>(registry, "UI.Tween", &BindTween);
  js::AddType<Sequence>(registry, "UI.Sequence", &BindSequence);
}

}  // namespace keelson::ui
