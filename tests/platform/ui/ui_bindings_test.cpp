// The UI as scripts see it: a package registered from an ArrayBuffer, objects built from it,
// children, controllers, buttons, lists, events and tweens, over a running engine.
#include <gtest/gtest.h>

#include "js_test_support.h"
#include "platform/engine/engine.h"
#include "platform/jsrt/typings.h"
#include "platform/ui/bindings.h"
#include "platform/ui/package.h"
#include "platform/ui/ui_stage.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

// Goes into a backquoted script string in SetUp and is copied one byte per character, so it must
// stay ASCII without backquotes, backslashes or "${". The button and the list's rows name the item
// btn001 by id, and the gear gives msg the text "go" on the page start.
const char* kPackage = R"({"id": "pk000001", "name": "Main", "items": [
  {"id": "cmp001", "type": "component", "name": "Screen", "width": 640, "height": 1386,
   "controllers": [{"name": "state", "pages": ["check", "start"]}],
   "children": [
     {"name": "msg", "type": "text", "text": "hi", "gears": [{"controller": "state", "pages": {"start": {"text": "go"}}}]},
     {"name": "okBtn", "type": "button", "src": "btn001", "x": 100, "y": 100, "width": 80, "height": 40},
     {"name": "rows", "type": "list", "item": "btn001", "virtual": true, "y": 300, "width": 200, "height": 200}]},
  {"id": "btn001", "type": "component", "name": "Button", "width": 80, "height": 40,
   "children": [{"name": "title", "type": "text"}]}]})";

// Each test gets its own engine and script environment, with the globals pkg and screen ready for
// the scripts it evaluates.
class UiBindings : public js::testing::ScriptTest {
 protected:
  // The stage is given the height 1386, the same one the click test passes to QueueTouchAt, so
  // that touches flipped there come back as distances from the top. AddPackage takes an
  // ArrayBuffer, hence the copy of the text into a Uint8Array first.
  void SetUp() override {
    engine::InstallInput(engine_);
    UiStage::AddTo(engine_).TakeEngineInput(1386);
    Start([](js::TypeRegistry& r) { RegisterUiTypes(r); });
    Eval(std::string("var UI = native.UI, text = `") + kPackage + "`;" + R"(
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      var pkg = UI.Packages.AddPackage(bytes.buffer, 'ui/');
      var screen = UI.Packages.CreateObjectFromURL(pkg.GetItemURL('Screen')).AsComponent();
      UI.Root.Inst.AddChild(screen);
    )");
  }
  // The environment goes first, while the engine its objects belong to still runs. The registry is
  // shared by the whole process: a package left in it would make the next SetUp fail, since a
  // second registration of the same id is refused.
  void TearDown() override {
    env.reset();
    PackageRegistry::Main().RemoveAll();
  }
  // Destroyed before the members of the base fixture, so without the reset in TearDown the script
  // environment would outlive it.
  engine::Engine engine_;
};

TEST_F(UiBindings, PackagesChildrenAndControllers) {
  EXPECT_EQ(Eval("pkg.id + ' ' + pkg.name + ' ' + screen.numChildren"), "pk000001 Main 3");
  EXPECT_EQ(Eval("screen.GetChild('msg').text"), "hi");
  // The page start is the second of check and start, so selecting it by name reads back as index
  // 1, and the gear replaces "hi" with "go".
  EXPECT_EQ(Eval("var c = screen.GetController('state'); c.selectedPage = 'start'; "
                 "c.selectedIndex + ' ' + screen.GetChild('msg').text"),
            "1 go");
  EXPECT_EQ(ErrorOf("screen.GetController('state').selectedPage = 'nope'"),
            "Error: selectedPage: controller state has no page \"nope\"");
  // SetUp registered these bytes already, and the id decides: the second call throws and the first
  // package stays in use.
  EXPECT_EQ(ErrorOf("UI.Packages.AddPackage(bytes.buffer)"),
            "Error: AddPackage: UI package pk000001 (Main) is registered already; the first one stays");
  // Byte 123 is a lone "{". Only the first 62 characters are compared, which is exactly the
  // expected text; the JSON parser's own message follows them.
  EXPECT_EQ(ErrorOf("UI.Packages.AddPackage(new Uint8Array([123]).buffer)").substr(0, 62),
            "Error: AddPackage: UI package description: is not valid JSON: ");
  // A cast to a type the object is not of answers null instead of throwing, so scripts can test
  // for it.
  EXPECT_EQ(Eval("screen.GetChild('msg').AsButton()"), "null");
  EXPECT_EQ(Eval("UI.Packages.RemovePackage('Main') + ' ' + UI.Packages.GetByName('Main')"), "true null");
}

// On answers an id that Off needs to remove that listener, so 90 is logged and 91 is not. The
// dispatched event is logged before the click because the touches wait in the queue until the
// engine steps.
TEST_F(UiBindings, ClicksAndCustomEventsReachScriptListeners) {
  Eval(R"(
    var log = [];
    var ok = screen.GetChild('okBtn').AsButton();
    ok.title = 'OK';
    ok.changeStateOnClick = false;
    ok.OnClick(function (e) { log.push('click ' + e.touchId + ' ' + e.x + ',' + e.y); });
    var id = screen.On('onMove', function (e) { log.push('move ' + e.data); });
    screen.DispatchEvent('onMove', 90);
    screen.Off('onMove', id);
    screen.DispatchEvent('onMove', 91);
  )");
  // The button covers x 100 to 180 and y 100 to 140, so 110,110 hits it. Both phases are handled
  // in the one step below and still make a click.
  testing::QueueTouchAt(TouchPhase::Began, 3, {110, 110}, 1386);
  testing::QueueTouchAt(TouchPhase::Ended, 3, {110, 110}, 1386);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(Eval("log.join('; ') + ' / ' + ok.GetChild('title').text + ' ' + ok.selected"),
            "move 90; click 3 110,110 / OK false");
}

// The list is virtual: rows are 40 high in a 200 high view, so five fill it, and six row objects
// serve 1000 items.
TEST_F(UiBindings, VirtualListRowsAndTweens) {
  Eval(R"(
    var list = screen.GetChild('rows').AsList();
    list.SetRenderer(function (i, row) { row.AsComponent().GetChild('title').text = 'row ' + i; });
    list.numItems = 1000;
    list.ScrollToIndex(500);
    var done = 0;
    var t = screen.GetChild('msg').TweenMove(50, 60, 0.2).SetEase('Linear').OnComplete(function () { done++; });
    var seq = new UI.Sequence();
    var value = 0;
    seq.Append(UI.Tween.To(function () { return value; }, function (v) { value = v; }, 10, 0.1).SetEase('Linear'))
       .AppendCallback(function () { done += 10; }).Play();
  )");
  // Read before any engine step: setting numItems and scrolling to 500 have to build and render
  // the rows by the time they are asked for.
  EXPECT_EQ(Eval("list.numChildren + ' ' + list.RowFor(500).AsComponent().GetChild('title').text"),
            "6 row 500");
  // Twenty steps are a third of a second, past both the 0.2 second move and the 0.1 second
  // sequence. The move adds 1 to done and the sequence's callback 10, so 11 shows that each ran
  // exactly once.
  for (int i = 0; i < 20; ++i) engine_.Step(1.0 / 60);
  EXPECT_EQ(
      Eval("var m = screen.GetChild('msg'); m.x + ',' + m.y + ' ' + done + ' ' + value + ' ' + t.isActive"),
      "50,60 11 10 false");
  EXPECT_EQ(ErrorOf("t.SetEase('Wobbly')"), "Error: SetEase: no easing named \"Wobbly\"");
}

// Needs no engine or script environment, as the typings come from the registry alone. The lines
// looked for cover optional parameters, nullable results and listener signatures.
TEST(UiBindingsTypings, MembersCarryTheirParameterNames) {
  js::TypeRegistry registry;
  RegisterUiTypes(registry);
  const std::string typings = js::GenerateTypings(registry);
  for (const char* line :
       {"GetChild(name: string): KeelsonNative.UI.Object | null", "AddPackage(description: ArrayBuffer, prefix?: string",
        "SetContentScale(designWidth: number, designHeight: number, screenWidth: number, "
        "screenHeight: number)",
        "Kill(complete?: boolean)",
        "On(type: string, listener: ((context: KeelsonNative.UI.EventContext) => void) | null): number",
        "AddChild(child: KeelsonNative.UI.Object): void", "AsButton(): KeelsonNative.UI.Button | null"})
    EXPECT_NE(typings.find(line), std::string::npos) << line;
}

// Being on the root is not enough for a field to receive typing; it has to be given the focus
// first.
TEST_F(UiBindings, InputTextTakesTypingOnceFocusedAndTextFieldsAlign) {
  Eval(R"(
    var field = new UI.InputText();
    field.SetSize(200, 40);
    field.prompt = 'name';
    field.maxLength = 3;
    var changes = [];
    field.On('onChanged', function (e) { changes.push(e.dataText); });
    UI.Root.Inst.AddChild(field);
  )");
  EXPECT_EQ(Eval("field.focused + ' ' + UI.Root.Inst.focus"), "false null");
  EXPECT_EQ(Eval("UI.Root.Inst.SetFocus(field) + ' ' + field.focused + ' ' + "
                 "(UI.Root.Inst.focus.AsInputText() !== null)"),
            "true true true");
  // A plain text refuses the focus, and the field keeps it: the typing queued next still arrives
  // there.
  EXPECT_EQ(Eval("UI.Root.Inst.SetFocus(screen.GetChild('msg'))"), "false");
  // With maxLength 3 "abcd" is cut to "abc", then Backspace leaves "ab". Each of the two edits
  // raises its own onChanged, hence "abc,ab".
  engine::Input::Queue(engine::TextEvent{"abcd"});
  engine::Input::Queue(engine::KeyEvent{"Backspace", true});
  engine_.Step(1.0 / 60);
  EXPECT_EQ(Eval("field.text + ' ' + changes.join(',')"), "ab abc,ab");
  EXPECT_EQ(ErrorOf("field.maxLength = -1"), "Error: maxLength: must be from 0 to 1e9");
  EXPECT_EQ(
      Eval("var t = screen.GetChild('msg').AsTextField(); t.align = 'center'; t.verticalAlign = 'bottom'; "
           "t.align + ' ' + t.verticalAlign + ' ' + t.wrap"),
      "center bottom false");
  // The names for the horizontal direction are checked on assignment, and the error lists those
  // that are accepted.
  EXPECT_EQ(ErrorOf("screen.GetChild('msg').AsTextField().align = 'middle'"),
            "Error: align: \"middle\" is none of left, center, right");
}

}  // namespace
}  // namespace keelson::ui
