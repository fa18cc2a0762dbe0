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

// Adapters report a failure to the script through this: a BindingError of kind Error carrying the
// message. Being noreturn, it may stand as the last statement of a function that returns a value,
// as in AlignByName, or end a catch block, as in Packages::Add.
[[noreturn]] void Throw(const std::string& message) {
  throw js::detail::BindingError(js::detail::ErrorKind::Error, message);
}

// ---- events

double On(Object& o, const std::string& type, EventListener listener) {
  // A double holds whole numbers exactly up to 2^53 (9007199254740992), so an id below that passes
  // through the script and back to Off unchanged.
  return static_cast<double>(o.On(type, std::move(listener)));
}
// The id must be one that On answered for the same object and type; the cast undoes the one made
// there.
void Off(Object& o, const std::string& type, double id) { o.Off(type, static_cast<uint64_t>(id)); }
// This and the next two functions are bound under the one script name DispatchEvent, told apart by
// what follows the type: a number, a text or nothing. Each passes on the native call's answer.
bool DispatchNumber(Object& o, const std::string& type, double data) { return o.DispatchEvent(type, data); }
bool DispatchText(Object& o, const std::string& type, const std::string& data) {
  return o.DispatchEvent(type, data);
}
bool DispatchNothing(Object& o, const std::string& type) { return o.DispatchEvent(type); }

double ContextX(const EventContext& e) { return e.position.x; }
double ContextY(const EventContext& e) { return e.position.y; }
// The event refers to its objects weakly. Locking gives the script a reference that keeps the
// object alive, or null when the object has gone by the time the property is read, as may happen
// when a script holds on to the event after its listener has returned.
std::shared_ptr<Object> ContextSender(const EventContext& e) { return e.senderRef.lock(); }
std::shared_ptr<Object> ContextInitiator(const EventContext& e) { return e.initiatorRef.lock(); }

// The calls named extension take a free function whose first parameter is the object, the plain
// ones a member. No property here has a setter, so a script influences the event through
// CaptureTouch and StopPropagation.
void BindEventContext(js::ClassBuilder<EventContext>& c) {
  c.readonly<&EventContext::type>("type", "The event's name, as \"onClick\"")
      .readonly<&EventContext::touchId>("touchId", "The touch's finger id")
      .readonly<&EventContext::cancelled>("cancelled", "Whether a touch end stands for a cancel")
      .extensionProperty<&ContextX>("x", "The touch's x in root coordinates")
      .extensionProperty<&ContextY>("y", "The touch's y in root coordinates")
      .extensionProperty<&ContextSender>("sender", "The object whose listeners run now")
      .extensionProperty<&ContextInitiator>("initiator",
                                            "Where the event started: the hit object for touches")
      .property<&EventContext::Number>("data", "The data as a number; 0 when it holds none")
      .property<&EventContext::Text>("dataText", "The data as text")
      .method<&EventContext::CaptureTouch>(
          "CaptureTouch", {},
          "The touch's later move and end events come to this object wherever the finger goes")
      .method<&EventContext::StopPropagation>("StopPropagation", {},
                                              "The objects further up do not hear this bubbling event")
      .doc("What a listener hears: the event, its data and its touch");
}

// ---- objects

template <class T>
std::shared_ptr<T> As(Object& o) {
  // The cast goes by the object's real class, so it succeeds for a base as well: a slider answers
  // AsSlider, AsProgressBar and AsComponent. The result shares ownership with the object, which
  // must therefore already be held by a shared_ptr.
  return std::dynamic_pointer_cast<T>(o.shared_from_this());
}
// Parent gives a bare pointer. The owning one made from it keeps the parent alive for as long as
// the script holds it, even if the child is moved elsewhere meanwhile.
std::shared_ptr<Object> ParentOf(const Object& o) {
  return o.Parent() ? o.Parent()->shared_from_this() : nullptr;
}
std::string NameOf(const Object& o) { return o.Name(); }
void SetNameOf(Object& o, std::string name) { o.SetName(std::move(name)); }
// The pivot can be read one axis at a time but has no setter per axis: the script changes both at
// once with SetPivot.
double PivotX(const Object& o) { return o.Pivot().x; }
double PivotY(const Object& o) { return o.Pivot().y; }
float Width(const Object& o) { return o.Width(); }
float Height(const Object& o) { return o.Height(); }
float ScaleX(const Object& o) { return o.ScaleX(); }
float ScaleY(const Object& o) { return o.ScaleY(); }
// The scale is set as a pair, so the setter of one axis passes the other's present value along.
// With a scale of (2, 3), scaleX = 5 calls SetScale(5, 3).
void SetScaleX(Object& o, float v) { o.SetScale(v, o.ScaleY()); }
void SetScaleY(Object& o, float v) { o.SetScale(o.ScaleX(), v); }
// As with the scale, the other side is kept: on a 100x40 object, width = 50 calls SetSize(50, 40).
// Going through SetSize makes related children follow just as when both are set.
void SetWidth(Object& o, float v) { o.SetSize(v, o.Height()); }
void SetHeight(Object& o, float v) { o.SetSize(o.Width(), v); }
// The script gives the point as two numbers and gets a vector back; the braces build the native
// argument. RootToLocal works the same way in the other direction.
Vector2 LocalToRoot(const Object& o, float x, float y) { return o.LocalToRoot({x, y}); }
Vector2 RootToLocal(const Object& o, float x, float y) { return o.RootToLocal({x, y}); }
// The tween is handed back, here and in the three functions below, so that the script can go on to
// set its easing, delay and callbacks, kill it, or append it to a sequence.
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

// The members bound here reach the widget types through base<Object>, directly or by way of
// Component or TextField, so those bind just what they add. DispatchEvent is bound once for each
// kind of data, with the description on the first. A new widget class that scripts should reach
// from a plain object needs its own As line here.
void BindObject(js::ClassBuilder<Object>& c) {
  c.ctor<>()
      .extensionProperty<&NameOf, &SetNameOf>("name", "The name children are found by")
      .extensionProperty<&ParentOf>("parent", "The component holding the object, or null")
      .property<&Object::X, &Object::SetX>("x", "The left edge in the parent's coordinates")
      .property<&Object::Y, &Object::SetY>("y", "The top edge in the parent's coordinates, y down")
      .extensionProperty<&Width, &SetWidth>("width", "The width")
      .extensionProperty<&Height, &SetHeight>("height", "The height")
      .extensionProperty<&ScaleX, &SetScaleX>("scaleX", "The horizontal scale about the pivot")
      .extensionProperty<&ScaleY, &SetScaleY>("scaleY", "The vertical scale about the pivot")
      .property<&Object::Rotation, &Object::SetRotation>("rotation", "Degrees about the pivot")
      .extensionProperty<&PivotX>("pivotX", "The pivot's x as a fraction of the width")
      .extensionProperty<&PivotY>("pivotY", "The pivot's y as a fraction of the height")
      .property<&Object::Alpha, &Object::SetAlpha>("alpha", "0 (transparent) to 1")
      .property<&Object::Visible, &Object::SetVisible>("visible", "Whether the object draws and can be hit")
      .property<&Object::Touchable, &Object::SetTouchable>("touchable", "Whether touches can hit the object")
      .property<&Object::SortingOrder, &Object::SetSortingOrder>(
          "sortingOrder", "The order among siblings: higher draws on top, equal orders keep the order added")
      .property<&Object::Text, &Object::SetText>(
          "text", "The text of a text field, a button's or a bar's title; empty for the rest")
      .method<&Object::SetPosition>("SetPosition", {"x", "y"}, "Sets x and y")
      .method<&Object::SetSize>("SetSize", {"width", "height"},
                                "Sets width and height; related children follow")
      .method<&Object::SetScale>("SetScale", {"x", "y"}, "Sets both scales")
      .method<&Object::SetPivot>("SetPivot", {"x", "y"}, "Sets the pivot as fractions of the size")
      .method<&Object::RemoveFromParent>(
          "RemoveFromParent", {},
          "Takes the object out of its parent; it stays usable and can be added again")
      .extensionMethod<&LocalToRoot>("LocalToRoot", {"x", "y"},
                                     "A point of this object's in root coordinates")
      .extensionMethod<&RootToLocal>("RootToLocal", {"x", "y"}, "A root point in this object's coordinates")
      .extensionMethod<&On>("On", {"type", {"listener", js::Params{"context"}}},
                            "Adds a listener for the named event; answers its id for Off")
      .extensionMethod<&Off>("Off", {"type", "id"},
                             "Removes the listener with that id; safe while its event runs")
      .extensionMethod<&DispatchNothing>(
          "DispatchEvent", {"type"},
          "Runs this object's listeners of the event with the data; true when any ran")
      .extensionMethod<&DispatchNumber>("DispatchEvent", {"type", "data"})
      .extensionMethod<&DispatchText>("DispatchEvent", {"type", "data"})
      .extensionMethod<&MoveTo>("TweenMove", {"x", "y", "duration"},
                                "Moves the object to x, y over duration seconds")
      .extensionMethod<&FadeTo>("TweenFade", {"alpha", "duration"},
                                "Fades the object to alpha over duration seconds")
      .extensionMethod<&ScaleTo>("TweenScale", {"x", "y", "duration"},
                                 "Scales the object to x, y over duration seconds")
      .extensionMethod<&RotateTo>("TweenRotate", {"degrees", "duration"},
                                  "Turns the object to degrees over duration seconds")
      .extensionMethod<&As<Component>>("AsComponent", {},
                                       "The object as a component, or null when it is another kind")
      .extensionMethod<&As<Button>>("AsButton", {}, "The object as a button, or null when it is another kind")
      .extensionMethod<&As<TextField>>("AsTextField", {},
                                       "The object as a text field, or null when it is another kind")
      .extensionMethod<&As<InputText>>("AsInputText", {},
                                       "The object as an input text, or null when it is another kind")
      .extensionMethod<&As<Image>>("AsImage", {}, "The object as an image, or null when it is another kind")
      .extensionMethod<&As<ProgressBar>>("AsProgressBar", {},
                                         "The object as a progress bar, or null when it is another kind")
      .extensionMethod<&As<Slider>>("AsSlider", {}, "The object as a slider, or null when it is another kind")
      .extensionMethod<&As<List>>("AsList", {}, "The object as a list, or null when it is another kind")
      .extensionMethod<&As<Loader>>("AsLoader", {}, "The object as a loader, or null when it is another kind")
      .extensionMethod<&As<Window>>("AsWindow", {}, "The object as a window, or null when it is another kind")
      .doc("A node of the UI's display tree; positions are its top left in the parent's units, y down");
}

// ---- components and controllers

std::shared_ptr<Object> Shared(Object* o) { return o ? o->shared_from_this() : nullptr; }
// Shared turns the native bare pointer into an owning one and keeps null as null, so a child that
// is not found comes to the script as null instead of an error. The path and index lookups below
// end the same way.
std::shared_ptr<Object> GetChild(const Component& c, const std::string& name) {
  return Shared(c.GetChild(name));
}
std::shared_ptr<Object> GetChildByPath(const Component& c, const std::string& path) {
  return Shared(c.GetChildByPath(path));
}
std::shared_ptr<Object> GetChildAt(const Component& c, int32_t index) {
  // A negative index is answered before the cast, which would turn -1 into the largest size_t
  // value.
  return index < 0 ? nullptr : Shared(c.ChildAt(static_cast<size_t>(index)));
}
// Counted in the same int32 that GetChildAt takes, so a script can loop from 0 to numChildren - 1
// without converting.
int32_t NumChildren(const Component& c) { return static_cast<int32_t>(c.NumChildren()); }
void AddChild(Component& c, std::shared_ptr<Object> child) {
  // Stops a null before it enters the tree and gives the script an error that names the call.
  if (!child) Throw("AddChild: the child is null");
  c.AddChild(std::move(child));
}
void RemoveChild(Component& c, Object& child) { c.RemoveChild(child); }
// The script gets a share in the controller's ownership, so the controller object stays alive
// while the script holds it, even when its component is gone. An unknown name gives null.
std::shared_ptr<Controller> GetController(const Component& c, const std::string& name) {
  Controller* controller = c.GetController(name);
  return controller ? controller->shared_from_this() : nullptr;
}
// The native call answers a reference to the new controller; the script receives an owning pointer
// to that same object, the one GetController finds later, and can listen to it or select a page at
// once.
std::shared_ptr<Controller> AddController(Component& c, const std::string& name,
                                          std::vector<std::string> pages) {
  return c.AddController(name, std::move(pages)).shared_from_this();
}
// The scroll pane itself is not registered as a script type, so nothing is returned. A script
// works the pane through the component's scrollX, scrollY and ScrollTo, or a list's ScrollToIndex.
void EnableScrolling(Component& c) { c.EnableScrolling(); }
// Reading is lenient where ScrollTo is strict: without a pane the position is 0, so a script can
// read it on any component, while asking such a component to move throws.
double ScrollX(const Component& c) { return c.GetScrollPane() ? c.GetScrollPane()->PosX() : 0; }
double ScrollY(const Component& c) { return c.GetScrollPane() ? c.GetScrollPane()->PosY() : 0; }
void ScrollTo(Component& c, float x, float y) {
  // Must come before the next line, which uses the pane without asking again. The component's name
  // in the message tells which one lacks EnableScrolling.
  if (!c.GetScrollPane()) Throw("ScrollTo: the component " + c.Name() + " does not scroll");
  c.GetScrollPane()->SetPos(x, y);
}

// The scroll positions have no setters; a script moves both axes together through ScrollTo.
// Button, ProgressBar, List, Window and Root name this type as their base, and Slider gets it
// through ProgressBar, so a change here shows on all of them.
void BindComponent(js::ClassBuilder<Component>& c) {
  c.ctor<>()
      .base<Object>()
      .extensionProperty<&NumChildren>("numChildren", "The children")
      .property<&Component::Clips, &Component::SetClip>("clip",
                                                        "Whether children outside the component are hidden")
      .extensionProperty<&ScrollX>("scrollX", "The horizontal scroll position; 0 without scrolling")
      .extensionProperty<&ScrollY>("scrollY", "The vertical scroll position; 0 without scrolling")
      .extensionMethod<&GetChild>("GetChild", {"name"}, "The first child of that name, or null")
      .extensionMethod<&GetChildByPath>("GetChildByPath", {"path"},
                                        "The child at a dotted path of names (\"panel.okBtn\"), or null")
      .extensionMethod<&GetChildAt>("GetChildAt", {"index"}, "The child at index, or null")
      .extensionMethod<&AddChild>("AddChild", {{"child", js::NotNull}},
                                  "Adds the child at the end; a child of another parent moves here")
      .extensionMethod<&RemoveChild>("RemoveChild", {"child"}, "Takes the child out")
      .method<&Component::RemoveChildren>("RemoveChildren", {}, "Takes every child out")
      .extensionMethod<&GetController>("GetController", {"name"}, "The controller of that name, or null")
      .extensionMethod<&AddController>("AddController", {"name", "pages"},
                                       "A new controller with named pages")
      .extensionMethod<&EnableScrolling>("EnableScrolling", {}, "Gives the component a scroll pane")
      .extensionMethod<&ScrollTo>("ScrollTo", {"x", "y"},
                                  "Scrolls to x, y; throws when the component does not scroll")
      .doc("An object with children, controllers and, optionally, clipping and scrolling");
}

std::string ControllerName(const Controller& c) { return c.Name(); }
std::vector<std::string> ControllerPages(const Controller& c) { return c.Pages(); }
int32_t SelectedIndex(const Controller& c) { return c.SelectedIndex(); }
std::string SelectedPage(const Controller& c) { return c.SelectedPage(); }
// A property setter has no way to hand back false, so a refused index becomes an error. For a
// controller "state" with the pages "up" and "down", selectedIndex = 2 gives "controller state has
// no page 2".
void SelectIndex(Controller& c, int32_t index) {
  if (!c.SetSelectedIndex(index)) Throw("controller " + c.Name() + " has no page " + std::to_string(index));
}
void SelectPage(Controller& c, std::string page) {
  // Quoted, unlike the index above, so that a name with stray spaces can be seen in the message.
  if (!c.SetSelectedPage(page)) Throw("controller " + c.Name() + " has no page \"" + page + "\"");
}
// A controller is bound without a base, so it does not get On and Off from Object and has its own
// pair here. An id answered by this one belongs to this controller's Off, not to that of the
// component.
double ControllerOn(Controller& c, const std::string& type, EventListener listener) {
  return static_cast<double>(c.On(type, std::move(listener)));
}
void ControllerOff(Controller& c, const std::string& type, double id) {
  c.Off(type, static_cast<uint64_t>(id));
}

// There is no constructor: a script gets a controller from a component, by GetController or
// AddController. The two selected properties are two views of one choice, so setting either
// changes what the other reads.
void BindController(js::ClassBuilder<Controller>& c) {
  c.extensionProperty<&ControllerName>("name", "The controller's name")
      .extensionProperty<&ControllerPages>("pages", "The pages' names")
      .extensionProperty<&SelectedIndex, &SelectIndex>(
          "selectedIndex", "The selected page's index; an index out of range throws")
      .extensionProperty<&SelectedPage, &SelectPage>(
          "selectedPage", "The selected page's name (empty without pages); an unknown name throws")
      .extensionMethod<&ControllerOn>(
          "On", {"type", {"listener", js::Params{"context"}}},
          "Adds a listener (\"onChanged\" hears page changes); answers its id for Off")
      .extensionMethod<&ControllerOff>("Off", {"type", "id"}, "Removes the listener with that id")
      .doc("Named pages of a component; selecting one applies what its children declare for it");
}

// ---- widgets

double ButtonOnClick(Button& b, EventListener listener) {
  // The id is an ordinary listener id in the script's number form, which is why the Off inherited
  // from Object can remove it.
  return static_cast<double>(b.OnClick(std::move(listener)));
}

// Clicks, titles and the toggle are added to what Component and Object already give, so a script
// can also add children to a button or select pages of its controllers.
void BindButton(js::ClassBuilder<Button>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&Button::Title, &Button::SetTitle>("title", "The title shown")
      .property<&Button::Selected, &Button::SetSelected>("selected", "Whether the button is selected")
      .property<&Button::ChangeStateOnClick, &Button::SetChangeStateOnClick>(
          "changeStateOnClick", "Whether a click toggles selected (off: a push button)")
      .extensionMethod<&ButtonOnClick>("OnClick", {{"listener", js::Params{"context"}}},
                                       "Adds a click listener; answers its id for Off(\"onClick\", id)")
      .doc("A push button with a title, shown pressed while held; a toggle with changeStateOnClick");
}

// Alignments by name, as package descriptions write them.
constexpr const char* kAlignNames[] = {"left", "center", "right"};
// In this table and the one above, a name's position is the enumerator's value: AlignByName casts
// the position to the enum and the getters index with the enum. The names must therefore keep the
// enumerators' order, and a new enumerator needs a name here too.
constexpr const char* kVerticalAlignNames[] = {"top", "middle", "bottom"};

// Finds the name by exact, case-sensitive comparison and casts its position to E; the table's
// length is taken from its type. "bottom" is at position 2 of the vertical table and gives the
// enumerator of value 2. An unknown name throws, listing the table: "top" given to align reads
// "top" is none of left, center, right.
template <class E, size_t N>
E AlignByName(const std::string& name, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<E>(i);
  std::string known;
  // The separator is left out while the list is empty, that is before the first name.
  for (const char* n : names) known += std::string(known.empty() ? "" : ", ") + n;
  Throw("\"" + name + "\" is none of " + known);
}
// The enum's value is used as an index unchecked, so it must be below the table's length of 3.
std::string GetAlign(const TextField& t) { return kAlignNames[static_cast<size_t>(t.Align())]; }
// The enum type cannot be deduced from the name, so it is given here, and it must match the table:
// the compiler would accept the other table without complaint.
void SetAlign(TextField& t, const std::string& name) {
  t.SetAlign(AlignByName<TextAlign>(name, kAlignNames));
}
std::string GetVerticalAlign(const TextField& t) {
  return kVerticalAlignNames[static_cast<size_t>(t.VerticalAlign())];
}
// The two tables name their middle differently: "middle" is accepted here and refused by align,
// "center" the other way round.
void SetVerticalAlign(TextField& t, const std::string& name) {
  t.SetVerticalAlign(AlignByName<VerticalAlign>(name, kVerticalAlignNames));
}

// The text itself is not bound here, since the text property comes from Object. Alignments are
// strings to the script, and setting an unknown one throws and leaves the field as it was.
void BindTextField(js::ClassBuilder<TextField>& c) {
  c.ctor<>()
      .base<Object>()
      .property<&TextField::Color, &TextField::SetColor>("color", "The colour of text outside tags")
      .property<&TextField::FontSize, &TextField::SetFontSize>("fontSize", "The size in root units")
      .property<&TextField::Wrap, &TextField::SetWrap>("wrap", "Whether lines wrap at the field's width")
      .extensionProperty<&GetAlign, &SetAlign>("align",
                                               "\"left\", \"center\" or \"right\" in the field's box")
      .extensionProperty<&GetVerticalAlign, &SetVerticalAlign>(
          "verticalAlign", "\"top\", \"middle\" or \"bottom\" in the field's box")
      .doc("Text, with colour tags as \"[color=#ff0000]red[/color]\"");
}

// Handed out as a double like the listener ids, so the script sees a plain number.
double GetMaxLength(const InputText& t) { return static_cast<double>(t.MaxLength()); }
void SetMaxLength(InputText& t, double characters) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. It has
  // to precede the cast, since converting a negative, NaN or too large double to size_t is
  // undefined. A fraction within the range is cut off: 10.7 becomes 10.
  if (!(characters >= 0 && characters <= 1e9)) Throw("must be from 0 to 1e9");
  t.SetMaxLength(static_cast<size_t>(characters));
}

// Colour, size, wrapping and alignment come from TextField, and the typed text is read through
// Object's text. The focused property is read-only; a script moves the focus with the root's
// SetFocus.
void BindInputText(js::ClassBuilder<InputText>& c) {
  c.ctor<>()
      .base<TextField>()
      .property<&InputText::Prompt, &InputText::SetPrompt>(
          "prompt", "Shown in grey while the field is empty and not focused")
      .property<&InputText::Password, &InputText::SetPassword>("password",
                                                               "Whether one '*' is shown for each character")
      .extensionProperty<&GetMaxLength, &SetMaxLength>("maxLength",
                                                       "The most characters it takes; 0 for no limit")
      .property<&InputText::Focused>("focused", "Whether typing goes to this field")
      .doc(
          "A text field the player types into once a touch has given it the focus; \"onChanged\" "
          "hears every change and \"onSubmit\" the Return key");
}

// The tint is all that is bound beyond Object. A script that wants to choose the picture by
// address while running uses a Loader and its url.
void BindImage(js::ClassBuilder<Image>& c) {
  c.ctor<>()
      .base<Object>()
      .property<&Image::Color, &Image::SetColor>("color", "Multiplies the picture's colours")
      .doc("A package item's picture, nine-sliced when stretched with borders");
}

// The range and the value are three separate properties. With min 0, max 200 and value 50 the bar
// is a quarter full and its title shows 25 percent.
void BindProgressBar(js::ClassBuilder<ProgressBar>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&ProgressBar::Min, &ProgressBar::SetMin>("min", "The empty bar's value")
      .property<&ProgressBar::Max, &ProgressBar::SetMax>("max", "The full bar's value")
      .property<&ProgressBar::Value, &ProgressBar::SetValue>("value", "The value shown")
      .doc("A bar filled from min to max, its title the percentage");
}

// Adds no members, as min, max and value come from ProgressBar. The type of its own lets a script
// construct a slider and tell one from a plain bar with AsSlider.
void BindSlider(js::ClassBuilder<Slider>& c) {
  c.ctor<>().base<ProgressBar>().doc("A progress bar that a drag sets");
}

std::string LoaderUrl(const Loader& l) { return l.Url(); }
// An unknown address is not an error here, unlike in a list's SetRowUrl, which throws.
void SetLoaderUrl(Loader& l, const std::string& url) { l.SetUrl(url); }
void BindLoader(js::ClassBuilder<Loader>& c) {
  c.ctor<>()
      .base<Object>()
      .extensionProperty<&LoaderUrl, &SetLoaderUrl>("url", "The address shown; an unknown one shows nothing")
      .doc("Shows an image by its \"ui://\" address");
}

// The list calls back with a plain reference to the row, while the script's function wants an
// owning pointer, so a small wrapper converts it on each call. The wrapper owns the script's
// function and keeps it for as long as the list keeps the wrapper.
void SetRenderer(List& l, std::function<void(int32_t, std::shared_ptr<Object>)> renderer) {
  l.SetRenderer(
      [renderer = std::move(renderer)](int index, Object& row) { renderer(index, row.shared_from_this()); });
}
// In a virtual list rows are reused while scrolling, so a row kept by the script may show another
// index later. Ask again by index instead of storing the row.
std::shared_ptr<Object> RowFor(const List& l, int32_t index) { return Shared(l.RowFor(index)); }
void SetRowUrl(List& l, const std::string& url) {
  // The address is looked up once, now, so a wrong one fails at this call and not later when the
  // first row is made. A package registered afterwards under the same address does not change the
  // rows' item.
  PackageItem* item = PackageRegistry::Main().ItemByAddress(url);
  if (!item) Throw("no UI item at " + url);
  // The factory runs long after this call. Holding a share of the item keeps it alive until the
  // factory is replaced or the list goes, even if the registry lets go of the package before that;
  // the bare pointer would then dangle.
  auto keep = item->shared_from_this();
  l.SetRowFactory([keep] { return CreateObject(*keep); });
}

// The rows are described by two functions, a factory set by SetRowUrl that makes a row and a
// renderer that fills it for an index. RowFor can answer null for a valid index in a virtual list,
// so scripts have to test its result.
void BindList(js::ClassBuilder<List>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&List::NumItems, &List::SetNumItems>("numItems", "The rows")
      .property<&List::IsVirtual, &List::SetVirtual>(
          "isVirtual", "Whether only the visible rows are built and reused as the list scrolls")
      .property<&List::LineGap, &List::SetLineGap>("lineGap", "The space between rows")
      .extensionMethod<&SetRenderer>("SetRenderer", {{"renderer", js::Params{"index", "row"}}},
                                     "Called with an index and its row whenever a row takes a new index")
      .extensionMethod<&SetRowUrl>("SetRowUrl", {"url"},
                                   "The \"ui://\" address of the component item rows are made from")
      .extensionMethod<&RowFor>("RowFor", {"index"}, "The row showing index, or null when it is not built")
      .method<&List::ScrollToIndex>("ScrollToIndex", {"index"}, "Scrolls until the row is in view")
      .doc("Rows stacked in a scroll pane, made from a row item and filled by a renderer");
}

// isShowing has no setter: Show and Hide change it, and Show needs to be told the root, which
// scripts get from UI.Root.Inst.
void BindWindow(js::ClassBuilder<Window>& c) {
  c.ctor<>()
      .base<Component>()
      .property<&Window::Modal, &Window::SetModal>(
          "modal", "Whether the window takes every touch that begins outside it")
      .property<&Window::IsShowing>("isShowing", "Whether the window is shown")
      .method<&Window::Show>("Show", {"root"}, "Shows the window on the root")
      .method<&Window::Hide>("Hide", {}, "Takes the window off its root")
      .doc("A component shown on a root, above what is there");
}

// ---- the root

std::shared_ptr<Root> RootInst() {
  // Looked up on each call, so the script sees the root of whichever stage is active at that
  // moment. Without a stage the answer is null and not an error, which lets a script test for the
  // UI.
  UiStage* stage = UiStage::Active();
  return stage ? stage->RootPtr() : nullptr;
}
Vector2 ScreenToRoot(const Root& r, float x, float y) { return r.ScreenToRoot({x, y}); }
void ShowPopup(Root& r, std::shared_ptr<Object> popup) {
  // The same guard as in AddChild: the root gets a real object or the script gets an error naming
  // the call.
  if (!popup) Throw("ShowPopup: the popup is null");
  r.ShowPopup(std::move(popup));
}
void HidePopup(Root& r, Object& popup) { r.HidePopup(popup); }
// The native root names its focus by bare pointer. The script gets an owning one, or null when
// nothing has the focus.
std::shared_ptr<Object> RootFocus(const Root& r) {
  Object* focus = r.Focus();
  return focus ? focus->shared_from_this() : nullptr;
}
// Null is a meaningful argument here, taking the focus away, so unlike ShowPopup it is passed on
// without a check. A refusal comes back as false instead of an error.
bool RootSetFocus(Root& r, std::shared_ptr<Object> object) { return r.SetFocus(object); }

// There is no constructor, so a script gets a root from Inst and does not make one. RootInst takes
// no object, so Inst is read from the type itself, while the extension members need a root.
void BindRoot(js::ClassBuilder<Root>& c) {
  c.base<Component>()
      .property<&RootInst>("Inst", "The active stage's root, or null")
      .property<&Root::ContentScale>("contentScale", "Screen points per root unit")
      .method<&Root::SetContentScale>(
          "SetContentScale", {"designWidth", "designHeight", "screenWidth", "screenHeight"},
          "Matches the design's height to the screen's; the width follows the screen's shape")
      .extensionMethod<&ScreenToRoot>("ScreenToRoot", {"x", "y"}, "A screen point in root coordinates")
      .extensionMethod<&ShowPopup>("ShowPopup", {{"popup", js::NotNull}},
                                   "Shows the object as a popup; a touch that begins outside it closes it")
      .extensionMethod<&HidePopup>("HidePopup", {"popup"}, "Closes the popup")
      .extensionProperty<&RootFocus>("focus", "The object typing goes to, or null")
      .extensionMethod<&RootSetFocus>(
          "SetFocus", {"object"},
          "Gives the focus to an input text (null takes it away); false for one that takes none")
      .doc("The top of the display tree, in logical units");
}

// ---- packages

struct Packages {
  static std::shared_ptr<Package> Add(const js::ArrayBuffer& description, const std::string& prefix) {
    // A description that is refused throws PackageError, which is turned into a script error with
    // the same text. Exceptions of another type are not caught here and pass on to the caller.
    try {
      return PackageRegistry::Main().AddPackage(description.bytes, prefix);
    } catch (const PackageError& e) {
      Throw(e.what());
    }
  }
  // An unknown name is an ordinary answer here and in ByName, false or null, so a script can ask
  // without a try block. The two creating functions below throw instead.
  static bool Remove(const std::string& name) { return PackageRegistry::Main().RemovePackage(name); }
  static std::shared_ptr<Package> ByName(const std::string& name) {
    return PackageRegistry::Main().ByName(name);
  }
  // A missing item becomes an error that shows the address, so a script can use the result without
  // testing for null. Create does the same for a package and item given by name.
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
  // One switch on the main registry, not one for each package: setting it affects the later
  // removal of any of them.
  static bool UnloadContentOnRemove() { return PackageRegistry::Main().UnloadContentOnRemove(); }
  static void SetUnloadContentOnRemove(bool on) { PackageRegistry::Main().SetUnloadContentOnRemove(on); }
};

std::string PackageId(const Package& p) { return p.Id(); }
std::string PackageName(const Package& p) { return p.Name(); }
// The address found can be given to a loader's url, a list's SetRowUrl or CreateObjectFromURL. An
// unknown name gives an empty string instead of an error, so the script should test for it first.
std::string ItemUrl(Package& p, const std::string& itemName) {
  PackageItem* item = p.ItemByName(itemName);
  return item ? p.Address(*item) : std::string();
}

// Without a constructor, a script gets a package from AddPackage or GetByName. Its items are not
// exposed as objects, just by address.
void BindPackage(js::ClassBuilder<Package>& c) {
  c.extensionProperty<&PackageId>("id", "The package's id, the start of its items' addresses")
      .extensionProperty<&PackageName>("name", "The package's name")
      .extensionMethod<&ItemUrl>("GetItemURL", {"itemName"},
                                 "The \"ui://\" address of the named item; empty when there is none")
      .doc("A registered UI package");
}

// Packages has static members only and is never constructed; the type serves as a name under which
// scripts reach the main registry. The prefix has a default, so AddPackage can be called with the
// description alone.
void BindPackages(js::ClassBuilder<Packages>& c) {
  c.method<&Packages::Add>(
       "AddPackage", {"description", {"prefix", std::string()}},
       "Registers a package from its description's bytes; its images are loaded from the content "
       "at prefix + file name")
      .method<&Packages::Remove>("RemovePackage", {"name"}, "False when no package has that name or id")
      .method<&Packages::ByName>("GetByName", {"name"}, "The package of that name, or null")
      .method<&Packages::CreateFromUrl>("CreateObjectFromURL", {"url"},
                                        "A new object of the component or image at a \"ui://\" address")
      .method<&Packages::Create>("CreateObject", {"packageName", "itemName"},
                                 "A new object of the package's named component or image")
      .property<&Packages::UnloadContentOnRemove, &Packages::SetUnloadContentOnRemove>(
          "unloadContentOnRemove", "Whether removing a package drops its textures")
      .doc("The registry of UI packages");
}

// ---- the stage

struct Stage {
  // Asks the engine's input and not the stage, so a script needs no root or stage at hand to call
  // it.
  static bool IsTouchOverUI(int fingerId) { return engine::Input::IsOverUI(fingerId); }
};

void BindStage(js::ClassBuilder<Stage>& c) {
  c.method<&Stage::IsTouchOverUI>(
       "IsTouchOverUI", {"fingerId"},
       "Whether this frame's touch of that finger began on the UI (a UI object took it), so the "
       "game leaves it be")
      .doc("The UI's place in the frame");
}

// ---- tweens

tween::TweenRunner& Runner() {
  // Asked for on each use and not kept, because the active system can go or be replaced between
  // two script calls. Without one this throws, so the functions that start tweens fail at once and
  // do not return a tween that would never move.
  tween::TweenRunner* runner = tween::TweenSystem::Active();
  if (!runner) Throw("tweens need the engine's tween system");
  return *runner;
}
std::shared_ptr<Tween> ToNumber(std::function<double()> get, std::function<void(double)> set, double end,
                                float duration) {
  // An empty function would otherwise fail when the tween begins, inside an engine update and far
  // from the script line that caused it.
  if (!get || !set) Throw("Tween.To needs a getter and a setter");
  // The tween is playing when it is returned, but its start value is read when it begins, after
  // any delay, so easing and delay chained onto this call still count in full. From 10 to 20 with
  // "Linear", half the duration gives 10 + (20 - 10) * 0.5 = 15. A negative duration is taken as
  // 0.
  return Runner().Play(Tween::Of<double>(std::move(get), std::move(set), end, duration));
}
// Already running when returned, so it works as a timer by itself. Inside a sequence
// AppendInterval gives the same pause without the way through the runner.
std::shared_ptr<Tween> Delay(float seconds) { return Runner().Play(Tween::Interval(seconds)); }
// Reaches the whole runner of the active system, including tweens that native code started there,
// not just those of the calling script.
void KillAll(bool complete) { Runner().KillAll(complete); }
// The name is looked up before the tween is touched, so an unknown one throws and leaves the
// easing as it was. Like the three setters below it returns the tween, which lets a script chain
// the calls.
Tween& SetEase(Tween& t, const std::string& name) {
  auto ease = tween::EaseByName(name);
  if (!ease) Throw("no easing named \"" + name + "\"");
  return t.SetEase(*ease);
}
// The callback is for a tween that reaches its end, by time or by a Kill with complete. It does
// not run after a plain Kill, so cleanup that must happen either way does not belong in it.
Tween& OnComplete(Tween& t, std::function<void()> callback) { return t.OnComplete(std::move(callback)); }
Tween& OnUpdate(Tween& t, std::function<void()> callback) { return t.OnUpdate(std::move(callback)); }
Tween& SetDelay(Tween& t, float seconds) { return t.SetDelay(seconds); }

// To, Delay and KillAll are called on the type, the rest on a tween. There is no constructor: a
// script gets its tweens from To and Delay, from the Tween calls of an object, or as a
// UI.Sequence, which shares the members bound here.
void BindTween(js::ClassBuilder<Tween>& c) {
  c.method<&ToNumber>(
       "To", {"getter", {"setter", js::Params{"value"}}, "endValue", "duration"},
       "Tweens the number the getter reads, through the setter, to endValue over duration seconds")
      .method<&Delay>("Delay", {"seconds"}, "A tween that only takes time: a timer with OnComplete")
      .method<&KillAll>("KillAll", {{"complete", false}},
                        "Ends every tween; with complete, each as if its time ran out")
      .extensionMethod<&SetEase>("SetEase", {"ease"}, "The easing by name, as \"Linear\" or \"OutQuad\"")
      .extensionMethod<&SetDelay>("SetDelay", {"seconds"}, "Seconds before the tween begins")
      .extensionMethod<&OnComplete>("OnComplete", {"callback"}, "Called when the tween reaches its end")
      .extensionMethod<&OnUpdate>("OnUpdate", {"callback"},
                                  "Called each frame the tween moves, after it sets the value")
      .method<&Tween::Kill>(
          "Kill", {{"complete", false}},
          "Stops where the value is; with complete, sets the end value and runs the completion")
      .property<&Tween::IsActive>("isActive", "Whether the tween still runs")
      .property<&Tween::Duration>("duration", "Seconds from the start to the end, without the delay")
      .property<&Tween::Elapsed>("elapsed", "Seconds spent after the delay")
      .doc("Moves a value to an end value over a duration, eased (\"OutQuad\" unless set)");
}

// A sequence is made stopped, filled, then played.
std::shared_ptr<Sequence> MakeSequence() { return Sequence::Make(); }
// A sequence is itself a tween, so one can be appended to another. The return value is the
// sequence and not the tween added, so further Append calls chain.
Sequence& Append(Sequence& s, std::shared_ptr<Tween> t) {
  if (!t) Throw("Append: the tween is null");
  // Tweens from To or Delay are already playing. Left in the runner, such a tween would be
  // advanced there as well as by the sequence, and before its turn. Active is asked directly, not
  // through Runner, because without a system there is nothing to take out and filling a sequence
  // need not fail.
  if (auto* runner = tween::TweenSystem::Active()) runner->Remove(t);
  return s.Append(std::move(t));
}
// The pause is made inside the sequence and never enters the runner, so nothing has to be taken
// out as in Append.
Sequence& AppendInterval(Sequence& s, float seconds) { return s.AppendInterval(seconds); }
// The call takes its place among the steps, so it runs when the tweens appended before it are
// done, unlike OnComplete, which waits for the whole sequence.
Sequence& AppendCallback(Sequence& s, std::function<void()> callback) {
  return s.AppendCallback(std::move(callback));
}
// From here on the runner shares ownership, so the script may drop the sequence while it plays. A
// second Play while it runs changes nothing. Unlike Append this needs a live tween system and
// throws without one.
void Play(Sequence& s) { Runner().Play(std::static_pointer_cast<Tween>(s.shared_from_this())); }

// Made by a factory because the constructor is private. Kill, SetDelay, OnComplete and the rest
// come from Tween and act on the sequence as a whole. With steps of 0.5 and 1 seconds, an update
// of 0.7 finishes the first and gives the second the 0.2 left over.
void BindSequence(js::ClassBuilder<Sequence>& c) {
  c.factory<&MakeSequence>()
      .base<Tween>()
      .extensionMethod<&Append>("Append", {{"tween", js::NotNull}}, "Adds a tween at the end")
      .extensionMethod<&AppendInterval>("AppendInterval", {"seconds"}, "Adds a pause at the end")
      .extensionMethod<&AppendCallback>("AppendCallback", {"callback"}, "Adds a call at the end")
      .extensionMethod<&Play>("Play", {}, "Starts the sequence")
      .doc("Tweens one after another, each beginning with the time the last left over; made stopped");
}

}  // namespace

// The one function here visible to other code; it ties each native type to its script name and to
// the function that describes it. A base is added before the types that name it, as Object before
// Component and ProgressBar before Slider, and a new type should keep to that order.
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
