/*
 * Drives UI objects through touches, resizes, page changes and engine steps, and compares what
 * they report with worked values. Touches go straight into Root::Touch, or are queued and then
 * delivered by an engine step; listeners append to local vectors, so the order of events is
 * checked as well as their content. One fixture builds its tree by hand, while another builds a
 * screen from JSON through the process-wide package registry, which has to be emptied again before
 * the next test registers the same id. Children are placed relative to their parent, so root
 * positions in the tables are sums of offsets. Several tables run against one set of objects, and
 * their rows then depend on the state left by earlier rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/factory.h"
#include "platform/ui/list.h"
#include "platform/ui/root.h"
#include "platform/ui/scroll_pane.h"
#include "platform/ui/ui_stage.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"
#include "ui_test_support.h"
#include "support/doc_example.h"
#include "support/numbered.h"

namespace keelson::ui {
namespace {

using engine::Vector2;

// Component is the default because the containers in these tests need AddChild; leaves ask for
// Object or a widget type by name. The geometry is set before the object has a parent, so adding
// it later starts from exactly these numbers.
template <class T = Component>
std::shared_ptr<T> Make(const char* name, float x, float y, float w, float h) {
  auto o = std::make_shared<T>();
  o->SetName(name);
  o->SetPosition(x, y);
  o->SetSize(w, h);
  return o;
}

// A root of 640 x 1386 with:
//   panel (100,100 300x300, clips) > inner (250,250 100x100: half outside the panel)
//   rotated (500,500 100x50, rotated 90° about its centre)
//   hidden (0,0 50x50, invisible), untouchable (60,0 50x50) > kid (0,0 50x50)
//   top (100,100 50x50, sorting order 1: above panel though added first)
class UiTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of the AddChild calls matters: top_ goes in before panel_, so by adding order
    // alone the panel would cover it. Only the sorting order lifts it, which is what the first hit
    // test row depends on.
    root_->SetSize(640, 1386);
    root_->AddChild(top_);
    top_->SetSortingOrder(1);
    root_->AddChild(panel_);
    panel_->SetClip(true);
    // inner_ is placed in panel coordinates, so in the root it spans 350 to 450 on both axes. The
    // panel ends at 400, which leaves only 350 to 400 reachable once clipping is on.
    panel_->AddChild(inner_);
    root_->AddChild(rotated_);
    // With the pivot in the middle the centre stays at (550, 525) while the object turns. The
    // 100x50 box then covers x 525 to 575 and y 475 to 575, instead of x 500 to 600 and y 500 to
    // 550.
    rotated_->SetPivot(0.5f, 0.5f);
    rotated_->SetRotation(90);
    root_->AddChild(hidden_);
    hidden_->SetVisible(false);
    root_->AddChild(untouchable_);
    untouchable_->SetTouchable(false);
    untouchable_->AddChild(kid_);
  }
  // GoogleTest constructs a new fixture for each test, so these objects start afresh and SetUp may
  // change them freely.
  std::shared_ptr<Root> root_ = std::make_shared<Root>();
  std::shared_ptr<Component> panel_ = Make("panel", 100, 100, 300, 300);
  std::shared_ptr<Component> inner_ = Make("inner", 250, 250, 100, 100);
  std::shared_ptr<Object> rotated_ = Make<Object>("rotated", 500, 500, 100, 50);
  std::shared_ptr<Object> hidden_ = Make<Object>("hidden", 0, 0, 50, 50);
  std::shared_ptr<Component> untouchable_ = Make("untouchable", 60, 0, 50, 50);
  std::shared_ptr<Object> kid_ = Make<Object>("kid", 0, 0, 50, 50);
  std::shared_ptr<Object> top_ = Make<Object>("top", 100, 100, 50, 50);
};

TEST_F(UiTree, HitTests) {
  // The points are chosen so that one rule decides each row. (420, 420) lies in inner's own box
  // but past the panel's edge at 400, and (510, 510) lies in the unrotated box but left of the
  // rotated one, which starts at x 525.
  struct Case {
    Vector2 at;
    const char* hit;
  } cases[] = {
      {{120, 120}, "top"},      // sorting order beats adding order
      {{200, 200}, "panel"},    // the panel itself
      {{360, 360}, "inner"},    // inner, inside the panel
      {{420, 420}, "root"},     // inner, but clipped away by the panel
      {{550, 480}, "rotated"},  // the rotated object stands upright: 50 wide, 100 tall about (550, 525)
      {{510, 510}, "root"},     // inside the unrotated box, outside the rotated one
      {{10, 10}, "root"},       // hidden
      {{70, 10}, "root"},       // untouchable, children included
      {{-5, 10}, ""},           // outside the root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hit) + " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    Object* hit = root_->HitAt(c.at);
    // Outside the root there is no hit at all, so a null result is turned into the empty name that
    // the last row expects.
    EXPECT_EQ(hit ? hit->Name() : "", c.hit);
  }
}

TEST_F(UiTree, TouchesBubbleCaptureAndClick) {
  std::vector<std::string> events;
  auto record = [&](Object& o, const char* type, bool capture = false, bool stop = false) {
    // The arguments of record are captured by value because they are gone once record returns,
    // while the listener runs much later. Only events is reached by reference, and it outlives the
    // touches sent below.
    o.On(type, [&, type, capture, stop, name = o.Name()](const std::shared_ptr<EventContext>& e) {
      events.push_back(name + ":" + type + ":" + std::to_string(e->touchId) +
                       (e->cancelled ? ":cancel" : ""));
      if (capture) e->CaptureTouch();
      if (stop) e->StopPropagation();
    });
  };
  // inner_ captures the touch when it begins, which is why later moves and ends reach it wherever
  // the finger is.
  record(*inner_, kTouchBegin, true);
  // Stopping at the panel keeps the begin from reaching the root's listener, so no
  // "root:onTouchBegin" appears in the table. It stops that one event only: the click still
  // bubbles from inner_ to panel_.
  record(*panel_, kTouchBegin, false, true);
  record(*root_, kTouchBegin);
  record(*inner_, kTouchMove);
  record(*inner_, kTouchEnd);
  record(*inner_, kClick);
  record(*panel_, kClick);

  // The rows form one continuous sequence, since the root remembers touches between them. Touch 1
  // wanders to (600, 900) and still clicks, because it is back over inner_ when it ends; touch 3
  // ends at (600, 900) and does not. The end is reported before the click.
  struct Step {
    TouchPhase phase;
    int id;
    Vector2 at;
    std::vector<std::string> expected;
  } steps[] = {
      {TouchPhase::Began,
       1,
       {360, 360},
       {"inner:onTouchBegin:1", "panel:onTouchBegin:1"}},          // stopped at panel
      {TouchPhase::Moved, 1, {600, 900}, {"inner:onTouchMove:1"}},  // captured: far outside still arrives
      {TouchPhase::Moved, 2, {360, 360}, {}},                       // a touch that never began
      {TouchPhase::Ended, 1, {360, 360}, {"inner:onTouchEnd:1", "inner:onClick:1", "panel:onClick:1"}},
      {TouchPhase::Began, 3, {360, 360}, {"inner:onTouchBegin:3", "panel:onTouchBegin:3"}},
      {TouchPhase::Ended, 3, {600, 900}, {"inner:onTouchEnd:3"}},  // ended elsewhere: no click
      {TouchPhase::Began, 4, {360, 360}, {"inner:onTouchBegin:4", "panel:onTouchBegin:4"}},
      {TouchPhase::Canceled, 4, {360, 360}, {"inner:onTouchEnd:4:cancel"}},  // cancel arrives as an end
      {TouchPhase::Moved, 4, {360, 360}, {}},
  };
  for (const auto& s : steps) {
    // Cleared per step, so a row lists only what its own touch caused and an empty list means that
    // nothing was delivered.
    events.clear();
    root_->Touch(s.phase, s.id, s.at);
    EXPECT_EQ(events, s.expected) << "touch " << s.id << " phase " << static_cast<int>(s.phase);
  }
  // Touches 1, 3 and 4 were each ended or cancelled, and the stray moves of touches 2 and 4 must
  // not have left an entry behind.
  EXPECT_EQ(root_->ActiveTouches(), 0u);
}

TEST_F(UiTree, TwoFingersAreFollowedApart) {
  std::vector<std::string> events;
  // The cast gives both pointers the same type; a braced list of a Component* and an Object* would
  // not deduce to one initializer list.
  for (Object* o : {static_cast<Object*>(inner_.get()), top_.get()}) {
    o->On(kTouchBegin, [](const std::shared_ptr<EventContext>& e) { e->CaptureTouch(); });
    for (const char* type : {kTouchMove, kTouchEnd})
      o->On(type, [&, type, name = o->Name()](const std::shared_ptr<EventContext>& e) {
        events.push_back(name + ":" + type + ":" + std::to_string(e->touchId));
      });
  }
  // Touch 1 starts on inner_ and touch 2 on top_, and each is captured there. From then on the
  // targets depend on the touch id alone.
  root_->Touch(TouchPhase::Began, 1, {360, 360});
  root_->Touch(TouchPhase::Began, 2, {120, 120});
  // This point lies over top_. If the second begin started touch 1 again, its later events would
  // carry the name "top" instead of "inner".
  root_->Touch(TouchPhase::Began, 1, {120, 120});  // a second begin of a followed touch changes nothing
  // Both fingers move to the same point, away from both objects, so position cannot tell them
  // apart and only the captures can.
  root_->Touch(TouchPhase::Moved, 2, {0, 0});
  root_->Touch(TouchPhase::Moved, 1, {0, 0});
  root_->Touch(TouchPhase::Ended, 1, {0, 0});
  root_->Touch(TouchPhase::Ended, 2, {0, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"top:onTouchMove:2", "inner:onTouchMove:1",
                                              "inner:onTouchEnd:1", "top:onTouchEnd:2"}));
}

TEST_F(UiTree, ContentScaleMatchesTheDesignHeight) {
  // The scale comes from the height alone: 2772 / 1386 = 2. The root keeps the design height and
  // takes whatever width results, 1080 / 2 = 540 and not the design's 640.
  root_->SetContentScale(640, 1386, 1080, 2772);
  EXPECT_FLOAT_EQ(root_->ContentScale(), 2);
  EXPECT_FLOAT_EQ(root_->Width(), 540);
  EXPECT_FLOAT_EQ(root_->Height(), 1386);
  // Screen points are divided by the scale, 720 / 2 = 360, before they can be used for hit tests,
  // which work in root units.
  EXPECT_EQ(root_->ScreenToRoot({720, 720}), (Vector2{360, 360}));
  EXPECT_EQ(root_->HitAt(root_->ScreenToRoot({720, 720})), inner_.get());
  // inner_ starts at 100 + 250 = 350 in the root, so its local (10, 10) is (360, 360). The content
  // scale plays no part in this conversion.
  EXPECT_EQ(inner_->LocalToRoot({10, 10}), (Vector2{360, 360}));
  EXPECT_EQ(inner_->RootToLocal({360, 360}), (Vector2{10, 10}));
}

TEST(UiRelations, AnchorsFollowTheParentsSize) {
  // The parent grows by 100 in width and 50 in height. Right and Bottom shift the child by the
  // full growth (10 + 100 = 110, 20 + 50 = 70), the centre anchors by half of it (10 + 50 = 60, 20
  // + 25 = 45), and Width and Height stretch it (30 + 100 = 130, 40 + 50 = 90). Without an anchor
  // nothing changes.
  struct Case {
    std::vector<Anchor> anchors;
    float x, y, w, h;
  } cases[] = {
      {{}, 10, 20, 30, 40},
      {{Anchor::Right}, 110, 20, 30, 40},
      {{Anchor::Bottom}, 10, 70, 30, 40},
      {{Anchor::CenterX, Anchor::CenterY}, 60, 45, 30, 40},
      {{Anchor::Width, Anchor::Height}, 10, 20, 130, 90},
      {{Anchor::Right, Anchor::Height}, 110, 20, 30, 90},
  };
  for (const auto& c : cases) {
    auto parent = Make("parent", 0, 0, 200, 100);
    auto child = Make<Object>("child", 10, 20, 30, 40);
    // The anchors are set while the child has no parent yet. The expected values hold only the
    // later resize, so neither adding the relation nor joining the parent may move the child.
    for (Anchor a : c.anchors) child->AddRelation(a);
    parent->AddChild(child);
    parent->SetSize(300, 150);
    EXPECT_EQ((std::vector<float>{child->X(), child->Y(), child->Width(), child->Height()}),
              (std::vector<float>{c.x, c.y, c.w, c.h}))
        << c.anchors.size();
  }
}

// The screen holds two buttons called okBtn, one directly and one inside the nested panel, so that
// lookup by name and lookup by path give different results. The gear of updateTxt lists "check"
// and "start" but leaves out "Updating", and neither listed page sets all of the properties, which
// the controller test relies on.
const char* kPackage = R"({"id": "pk000001", "name": "Main", "items": [
  {"id": "cmp001", "type": "component", "name": "Screen", "width": 640, "height": 1386,
   "controllers": [{"name": "state", "pages": ["check", "Updating", "start"]}],
   "children": [
     {"name": "updateTxt", "type": "text", "text": "[color=#ff0000]red[/color] plain",
      "gears": [{"controller": "state", "pages": {"check": {"visible": false}, "start": {"x": 5, "y": 6, "text": "go"}}}]},
     {"name": "panel", "type": "component", "src": "cmp002", "x": 10, "y": 20},
     {"name": "updateProgress", "type": "progress", "src": "bar001", "max": 100, "value": 25},
     {"name": "okBtn", "type": "button", "src": "btn001", "title": "OK"},
     {"name": "list", "type": "list", "item": "btn001", "virtual": true, "width": 200, "height": 100},
     {"name": "logo", "type": "image", "src": "img001", "width": 30, "height": 30}]},
  {"id": "cmp002", "type": "component", "name": "Panel", "width": 100, "height": 100,
   "children": [{"name": "okBtn", "type": "button", "src": "btn001"}]},
  {"id": "btn001", "type": "component", "name": "Button", "width": 80, "height": 40,
   "controllers": [{"name": "button", "pages": ["up", "down"]}],
   "children": [{"name": "title", "type": "text"}]},
  {"id": "bar001", "type": "component", "name": "Bar", "width": 200, "height": 20,
   "children": [{"name": "bar", "type": "image", "src": "img001", "width": 200, "height": 20},
                {"name": "title", "type": "text"}]},
  {"id": "img001", "type": "image", "name": "logo", "atlas": "atl000", "rect": [0, 0, 16, 16]},
  {"id": "atl000", "type": "atlas", "name": "atlas0", "file": "atlas0.png"}]})";

class UiFromPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loader attaches a 16x16 texture before it returns, so an image has its pixels as soon as
    // it asks for them. That size just holds the logo's rect of 16x16.
    package_ = PackageRegistry::Main().AddPackage(
        testing::Bytes(kPackage), "ui/",
        [](const std::string&, const std::string&, ResourceType, PackageItem& item) {
          item.AttachTexture(std::make_shared<testing::BlankTexture>(16), DestroyMethod::Normal);
        });
    screen_ = std::dynamic_pointer_cast<Component>(CreateObjectFromUrl("ui://pk000001cmp001"));
    // A fatal failure in SetUp skips the test body, so the tests can use screen_ without checking
    // it again.
    ASSERT_TRUE(screen_);
  }
  // The registry outlives the test, and it refuses a second package with the same id. Without this
  // the next test's SetUp would throw.
  void TearDown() override { PackageRegistry::Main().RemoveAll(); }
  std::shared_ptr<Package> package_;
  std::shared_ptr<Component> screen_;
};

// docs/ui-packages.md's example is a package that builds: its children, the button's title, the text
// and the gear that hides the bar on the controller's first page.
TEST(UiDocumentedPackage, TheExampleBuildsItsScreen) {
  const std::string example = keelson::testing::DocExample("ui-packages.md", "ui-package");
  auto package = PackageRegistry::Main().AddPackage(testing::Bytes(example), "ui/", nullptr);
  auto page = std::dynamic_pointer_cast<Component>(CreateObjectFromUrl("ui://ynb47g4jpyg64t"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->NumChildren(), 4u);
  auto* ok = dynamic_cast<Button*>(page->GetChild("okBtn"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->Title(), "OK");
  EXPECT_FLOAT_EQ(ok->Width(), 200);
  EXPECT_EQ(page->GetChild("title")->Text(), "启航");
  EXPECT_FALSE(page->GetChild("bar")->Visible());
  // The second page makes the bar visible again; the third is absent from the gear and therefore
  // keeps the last value instead of returning to a default.
  page->GetController("state")->SetSelectedIndex(1);
  EXPECT_TRUE(page->GetChild("bar")->Visible());
  page->GetController("state")->SetSelectedIndex(2);  // a page the gear does not list
  EXPECT_TRUE(page->GetChild("bar")->Visible());
  PackageRegistry::Main().RemoveAll();
}

TEST_F(UiFromPackage, ChildrenByNameAndPathWithTheirWidgets) {
  EXPECT_EQ(screen_->NumChildren(), 6u);
  auto* button = dynamic_cast<Button*>(screen_->GetChildByPath("panel.okBtn"));
  ASSERT_TRUE(button);
  // Both buttons are built from btn001 but are separate objects, so changing one leaves the other
  // alone.
  EXPECT_NE(button, screen_->GetChild("okBtn"));
  EXPECT_EQ(screen_->GetChildByPath("panel.missing"), nullptr);
  EXPECT_EQ(screen_->GetChildByPath("updateTxt.x"), nullptr);  // a text field has no children
  auto* ok = dynamic_cast<Button*>(screen_->GetChild("okBtn"));
  EXPECT_EQ(ok->Title(), "OK");
  // The button's title ends up in its child named "title", so the text is read back there as well
  // as through the button.
  EXPECT_EQ(dynamic_cast<Component*>(ok)->GetChild("title")->Text(), "OK");
  auto* bar = dynamic_cast<ProgressBar*>(screen_->GetChild("updateProgress"));
  ASSERT_TRUE(bar);
  // The fill is 200 wide when full, so 25 of 100 gives 200 * 25 / 100 = 50.
  EXPECT_FLOAT_EQ(bar->GetChild("bar")->Width(), 50);
  EXPECT_EQ(bar->GetChild("title")->Text(), "25%");
  bar->SetValue(100);
  EXPECT_FLOAT_EQ(bar->GetChild("bar")->Width(), 200);
  // The value is measured against max, not against 1: 0.5 of 100 is half a percent. It is shown as
  // 1%, so the text is not simply cut down to a whole number.
  bar->SetValue(0.5);  // a fraction shown on a bar of 0..100 is all but empty
  EXPECT_EQ(bar->Text(), "1%");
  auto* text = dynamic_cast<TextField*>(screen_->GetChild("updateTxt"));
  // The markup is parsed into coloured runs, and text outside a tag takes the field's own colour,
  // which is white here.
  EXPECT_EQ(text->Runs(), (std::vector<TextRun>{{"red", {1, 0, 0, 1}}, {" plain", {1, 1, 1, 1}}}));
}

TEST_F(UiFromPackage, ControllerPagesApplyPerPageProperties) {
  Controller* state = screen_->GetController("state");
  ASSERT_TRUE(state);
  Object* text = screen_->GetChild("updateTxt");
  std::vector<double> changes;
  // The event carries the index of the new page as its number, so selecting "start" records 2.
  state->On(kChanged, [&](const std::shared_ptr<EventContext>& e) { changes.push_back(e->Number()); });
  // A page changes only the properties it lists. "check" hides the text, and it remains hidden on
  // "start", which sets position and text but says nothing about visibility. An unknown page is
  // refused and leaves everything as it was.
  struct Step {
    const char* page;
    bool accepted;
    bool visible;
    float x, y;
    const char* text;
  } steps[] = {
      {"check", true, false, 0, 0, "[color=#ff0000]red[/color] plain"},
      {"Updating", true, false, 0, 0, "[color=#ff0000]red[/color] plain"},  // no properties: unchanged
      {"start", true, false, 5, 6, "go"},
      {"nope", false, false, 5, 6, "go"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.page);
    EXPECT_EQ(state->SetSelectedPage(s.page), s.accepted);
    EXPECT_EQ(text->Visible(), s.visible);
    EXPECT_EQ(text->Position(), (Vector2{s.x, s.y}));
    EXPECT_EQ(text->Text(), s.text);
  }
  EXPECT_EQ(state->SelectedPage(), "start");
  // Four selections give two events: "check" is accepted but was already current, and "nope" is
  // refused.
  EXPECT_EQ(changes, (std::vector<double>{1, 2}));  // "check" was selected already
}

TEST_F(UiFromPackage, ButtonsPushByDefaultLookPressedWhileHeldAndToggleWhenTold) {
  auto root = std::make_shared<Root>();
  root->SetSize(640, 1386);
  root->AddChild(screen_);
  auto* ok = dynamic_cast<Button*>(screen_->GetChild("okBtn"));
  // The button measures 80x40, so it now covers x 300 to 380 and y 300 to 340. The touch points
  // below are chosen against those edges.
  ok->SetPosition(300, 300);
  EXPECT_FALSE(ok->ChangeStateOnClick());
  const auto page = [&] { return ok->GetController("button")->SelectedPage(); };
  int clicks = 0;
  ok->OnClick([&](const std::shared_ptr<EventContext>&) { ++clicks; });
  // The lift at (312, 311) is slightly away from the press at (310, 310), so a small slip still
  // has to count as a click.
  const struct {
    const char* name;
    bool toggles;
    engine::Vector2 end;  // where the finger lifts (over the button, or off it)
    int clicks;
    const char* pageAfter;
  } cases[] = {
      {"a push", false, {312, 311}, 1, "up"},
      {"a push slid off", false, {500, 500}, 0, "up"},
      {"a toggle", true, {312, 311}, 1, "down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one button, so mode, selection and counter are put back first; otherwise the
    // rows would depend on their order.
    ok->SetChangeStateOnClick(c.toggles);
    ok->SetSelected(false);
    clicks = 0;
    root->Touch(TouchPhase::Began, 1, {310, 310});
    EXPECT_TRUE(ok->Pressed());
    EXPECT_EQ(page(), "down");  // pressed while the finger holds it
    root->Touch(TouchPhase::Moved, 1, c.end);
    // 380 is the button's right edge. Sliding off it lifts the pressed look during the move,
    // before the finger leaves the screen.
    EXPECT_EQ(page(), c.end.x < 380 ? "down" : "up");
    root->Touch(TouchPhase::Ended, 1, c.end);
    EXPECT_FALSE(ok->Pressed());
    EXPECT_EQ(clicks, c.clicks);
    // Only the toggle row may end selected: its click flips the selection from false to true, and
    // the page then stays on "down" after the release.
    EXPECT_EQ(ok->Selected(), c.toggles);
    EXPECT_EQ(page(), c.pageAfter);
  }
  // A cancelled touch lifts the look too, without a click.
  ok->SetChangeStateOnClick(false);
  ok->SetSelected(false);
  clicks = 0;
  root->Touch(TouchPhase::Began, 2, {310, 310});
  root->Touch(TouchPhase::Canceled, 2, {310, 310});
  EXPECT_EQ(page(), "up");
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiFromPackage, ImagesDrawTheirAtlasRegionAndLoadersByAddress) {
  DrawList list;
  auto root = std::make_shared<Root>();
  root->SetSize(640, 1386);
  root->AddChild(screen_);
  auto loader = std::make_shared<Loader>();
  loader->SetSize(16, 16);
  loader->SetUrl("ui://pk000001img001");
  screen_->AddChild(loader);
  // This loader names an item that the package does not have. It has to stay without an item and
  // add no quad, rather than fail the drawing.
  auto missing = std::make_shared<Loader>();
  missing->SetUrl("ui://pk000001zzzzzz");
  screen_->AddChild(missing);
  root->BuildDrawList(list);
  size_t quads = 0;
  for (const auto& c : list.Commands())
    if (c.kind == DrawCommand::Kind::Quad) {
      ++quads;
      // The region is given in texture pixels exactly as the item's rect states it, not as
      // fractions from 0 to 1.
      EXPECT_EQ(c.uv, (engine::Rect{0, 0, 16, 16}));
      EXPECT_NE(c.texture, nullptr);
    }
  EXPECT_EQ(quads, 3u);  // the logo, the progress bar's fill, the loader
  EXPECT_EQ(missing->Item(), nullptr);
}

TEST(UiScrollPane, DragWithInertiaClippingAndNoClick) {
  engine::Engine engine;
  engine::InstallInput(engine);
  UiStage& stage = UiStage::AddTo(engine);
  stage.TakeEngineInput(1386);
  Root& root = stage.GetRoot();
  root.SetSize(640, 1386);
  // The pane shows y 100 to 400 of the root, while its 20 rows of 50 make 1000 units of content.
  // The scroll position can therefore run from 0 to 700.
  auto pane = Make("pane", 0, 100, 200, 300);
  pane->EnableScrolling();
  root.AddChild(pane);
  std::vector<std::shared_ptr<Button>> rows;
  int clicks = 0;
  for (int i = 0; i < 20; ++i) {
    auto row = Make<Button>("row", 0, i * 50.0f, 200, 50);
    row->OnClick([&](const std::shared_ptr<EventContext>&) { ++clicks; });
    pane->AddChild(row);
    rows.push_back(row);
  }
  ScrollPane& scroll = *pane->GetScrollPane();
  EXPECT_EQ(scroll.ContentSize(), (Vector2{200, 1000}));
  // Drag up by 150 in steps of 30, one step per frame, then let go.
  testing::QueueTouchAt(TouchPhase::Began, 7, {100, 350}, 1386);
  engine.Step(1.0 / 60);
  for (int i = 1; i <= 6; ++i) {
    testing::QueueTouchAt(TouchPhase::Moved, 7, {100, 350.0f - i * 30}, 1386);
    engine.Step(1.0 / 60);
  }
  EXPECT_TRUE(scroll.Dragging());
  // The finger travels 6 * 30 = 180, from 350 to 170, but only five of the steps scroll: 5 * 30 =
  // 150.
  EXPECT_FLOAT_EQ(scroll.PosY(), 150);  // the first step only crossed the drag threshold
  testing::QueueTouchAt(TouchPhase::Ended, 7, {100, 170}, 1386);
  engine.Step(1.0 / 60);
  EXPECT_EQ(clicks, 0);  // a drag is not a click
  EXPECT_TRUE(scroll.Gliding());
  const float released = scroll.PosY();
  // The limit of 600 frames, ten seconds of engine time, makes a glide that does not settle fail
  // the next check instead of hanging the test.
  for (int i = 0; i < 600 && scroll.Gliding(); ++i) engine.Step(1.0 / 60);
  EXPECT_FALSE(scroll.Gliding());
  EXPECT_GT(scroll.PosY(), released);
  EXPECT_LE(scroll.PosY(), 700);  // content 1000 - view 300
  // Rows scrolled out of the view are clipped: a touch above the pane never reaches them.
  const float pos = scroll.PosY();
  Object* hit = root.HitAt({100, 50});
  EXPECT_EQ(hit, &root);
  hit = root.HitAt({100, 110});
  ASSERT_NE(hit, nullptr);
  // The point is 10 below the pane's top, so it shows content at pos + 10. Rows start at multiples
  // of 50: with pos at 420, 430 / 50 rounds down to 8 and the row's Y is 400. A row keeps its own
  // Y while the pane scrolls.
  EXPECT_FLOAT_EQ(hit->Y(), std::floor((pos + 10) / 50) * 50);
  // A tap without movement clicks the row under it.
  testing::QueueTouchAt(TouchPhase::Began, 8, {100, 200}, 1386);
  // Begin and end are handled within one step, and the movement of one unit stays under the drag
  // threshold, so the row gets its click.
  testing::QueueTouchAt(TouchPhase::Ended, 8, {101, 201}, 1386);
  engine.Step(1.0 / 60);
  EXPECT_EQ(clicks, 1);
  // Draw commands of rows outside the view are culled, the rest carry the pane's clip.
  for (const auto& c : stage.Drawn().Commands()) {
    EXPECT_FLOAT_EQ(c.clip.top, 100);
    EXPECT_FLOAT_EQ(c.clip.bottom, 400);
  }
}

TEST(UiList, VirtualRowsAreReusedAndRenderedWhenTheirIndexChanges) {
  auto list = std::make_shared<List>();
  list->SetSize(200, 100);
  list->SetRowFactory([] { return Make<TextField>("row", 0, 0, 200, 20); });
  std::vector<int> rendered;
  // A reused row still holds the text of its former index, so the renderer has to set whatever
  // depends on the index each time it is called.
  list->SetRenderer([&](int index, Object& row) {
    rendered.push_back(index);
    row.SetText("item " + std::to_string(index));
  });
  list->SetVirtual(true);
  // Only enough rows to fill the view exist, yet the scroll range covers everything: 10000 * 20 =
  // 200000.
  list->SetNumItems(10'000);
  EXPECT_EQ(list->NumChildren(), 6u);  // 100 / 20 + 1
  EXPECT_EQ(list->GetScrollPane()->ContentSize().y, 200'000);
  EXPECT_EQ(rendered, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  rendered.clear();
  // 45 / 20 rounds down to 2, so rows 2 to 7 are needed. 2 to 5 are kept without a new render, and
  // the rows of 0 and 1 are taken over for 6 and 7. Index 0 then has no row.
  list->GetScrollPane()->SetPos(0, 45);  // first visible: 2
  list->Refresh();
  EXPECT_EQ(rendered, (std::vector<int>{6, 7}));
  EXPECT_EQ(list->RowFor(7)->Text(), "item 7");
  EXPECT_EQ(list->RowFor(0), nullptr);
  // No Refresh is needed after this call: the row for the last index can be looked up at once, and
  // the pool stays at six.
  list->ScrollToIndex(9'999);
  EXPECT_NE(list->RowFor(9'999), nullptr);
  EXPECT_EQ(list->NumChildren(), 6u);
  // Without the virtual mode each item has a child of its own, stacked by height, so row 2 lies at
  // 2 * 20 = 40.
  list->SetVirtual(false);
  list->SetNumItems(3);
  EXPECT_EQ(list->NumChildren(), 3u);
  EXPECT_EQ(list->RowFor(2)->Y(), 40);
}

// A HUD added after a dialog covered it when the dialog was shown: what is shown later comes to the
// front, unless a sorting order says otherwise; only the root's own touches are not taken.
TEST(UiOrder, WhatIsShownLaterIsDrawnAboveAndTakesTheTouchFirst) {
  auto root = std::make_shared<Root>();
  root->SetSize(640, 1386);
  auto dialog = Make<Button>("dialog", 100, 100, 200, 200);
  root->AddChild(dialog);
  // The dialog is hidden while the larger hud is added over it. Showing it again must move it in
  // front of hud, although it joined the root first.
  dialog->SetVisible(false);
  auto hud = Make<Button>("hud", 0, 0, 640, 700);
  root->AddChild(hud);
  auto badge = Make<Button>("badge", 150, 150, 20, 20);
  badge->SetSortingOrder(1);  // above whatever shows later in order 0
  root->AddChild(badge);
  dialog->SetVisible(true);
  EXPECT_EQ(root->HitAt({120, 120}), dialog.get());
  EXPECT_EQ(root->HitAt({155, 155}), badge.get());
  hud->SetVisible(true);  // already shown: stays where it is
  EXPECT_EQ(root->HitAt({120, 120}), dialog.get());

  auto window = Make<Window>("window", 100, 100, 100, 100);
  window->Show(*root);
  auto later = Make<Button>("later", 0, 0, 640, 700);
  root->AddChild(later);
  // Equal sorting orders leave only the order of showing to decide. With a lower one, later could
  // not come out above the window however late it was added.
  later->SetSortingOrder(window->SortingOrder());
  EXPECT_EQ(root->HitAt({120, 120}), later.get());
  window->Show(*root);  // shown again: to the front
  EXPECT_EQ(root->HitAt({120, 120}), window.get());

  root->Touch(TouchPhase::Began, 1, {120, 120});
  root->Touch(TouchPhase::Began, 2, {630, 1300});  // only the root under it
  EXPECT_TRUE(root->TookTouch(1));
  EXPECT_FALSE(root->TookTouch(2));
  root->Touch(TouchPhase::Ended, 1, {120, 120});
  // The answer is kept only while the touch lasts; after the end the id counts as unknown again.
  EXPECT_FALSE(root->TookTouch(1));
}

TEST(UiPopups, ATouchOutsideClosesThemAndAModalWindowTakesEveryTouch) {
  auto root = std::make_shared<Root>();
  root->SetSize(640, 1386);
  auto button = Make<Button>("under", 0, 0, 640, 1386);
  root->AddChild(button);
  auto popup = Make("popup", 100, 100, 100, 100);
  root->ShowPopup(popup);
  EXPECT_EQ(root->HitAt({150, 150}), popup.get());
  // This touch lands inside the popup's 100 to 200 square and must leave it open. The one at (400,
  // 400) falls outside and takes the popup out of the tree, while the local pointer keeps the
  // object alive for the parent check.
  root->Touch(TouchPhase::Began, 1, {150, 150});
  root->Touch(TouchPhase::Ended, 1, {150, 150});
  EXPECT_TRUE(root->HasPopup());
  root->Touch(TouchPhase::Began, 2, {400, 400});
  root->Touch(TouchPhase::Ended, 2, {400, 400});
  EXPECT_FALSE(root->HasPopup());
  EXPECT_EQ(popup->Parent(), nullptr);
  auto window = Make<Window>("window", 100, 100, 100, 100);
  window->SetModal(true);
  window->Show(*root);
  // The point is far outside the window's own box. The button beneath would be hit there, as it is
  // again once the window hides, so it is the modal state that claims the touch.
  EXPECT_EQ(root->HitAt({400, 400}), window.get());
  window->Hide();
  EXPECT_EQ(root->HitAt({400, 400}), button.get());
}

TEST(UiEvents, CustomEventsWithDataAndListenerRemovalDuringDispatch) {
  EventDispatcher d;
  std::vector<std::string> got;
  // Declared ahead of the first listener, which captures it by reference and reads it only during
  // dispatch, after the second On has filled it in.
  uint64_t second = 0;
  d.On("onMove", [&](const std::shared_ptr<EventContext>& e) {
    got.push_back(keelson::testing::Numbered("a", static_cast<int>(e->Number())));
    d.Off("onMove", second);
  });
  second = d.On("onMove", [&](const std::shared_ptr<EventContext>&) { got.push_back("b"); });
  // The first listener removes the second in the middle of this dispatch, and the second must then
  // be skipped in the same round, so no "b" is recorded. The result is true here and false for
  // onEnd, which has no listener.
  EXPECT_TRUE(d.DispatchEvent("onMove", EventData(90.0)));
  EXPECT_FALSE(d.DispatchEvent("onEnd"));
  EXPECT_EQ(got, (std::vector<std::string>{"a90"}));
}

TEST(UiTextField, ColourTagsNestAndMalformedOnesStayAsText) {
  // Closing a tag returns to the colour around it, so "d" is green again after the blue "c". Eight
  // digits add an alpha, 0x80 = 128 of 255. A tag that is not understood stays as text together
  // with its closing tag, whereas a good one left open colours the rest of the text.
  struct Case {
    const char* text;
    std::vector<TextRun> runs;
  } cases[] = {
      {"plain", {{"plain", {1, 1, 1, 1}}}},
      {"a[color=#00ff00]b[color=#0000ff80]c[/color]d[/color]e",
       {{"a", {1, 1, 1, 1}},
        {"b", {0, 1, 0, 1}},
        {"c", {0, 0, 1, 128 / 255.0f}},
        {"d", {0, 1, 0, 1}},
        {"e", {1, 1, 1, 1}}}},
      {"[color=red]x[/color]", {{"[color=red]x[/color]", {1, 1, 1, 1}}}},
      {"[color=#ff0000]open", {{"open", {1, 0, 0, 1}}}},
      {"[color=#ff0000", {{"[color=#ff0000", {1, 1, 1, 1}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColourTags(c.text, {1, 1, 1, 1}), c.runs) << c.text;
  // This makes 1.4 million characters with no closing bracket. Looking ahead to the end from each
  // tag would take quadratic time; the result must be a single run of plain text.
  std::string many;
  for (int i = 0; i < 200'000; ++i) many += "[color=";
  EXPECT_EQ(ParseColourTags(many, {1, 1, 1, 1}).size(), 1u);  // linear: no search past each tag
}

TEST(UiSlider, ADragSetsTheValueWithinTheRangeAndTellsEachChange) {
  auto root = std::make_shared<Root>();
  root->SetSize(640, 1386);
  auto slider = Make<Slider>("slider", 100, 100, 200, 20);
  slider->SetMax(10);
  root->AddChild(slider);
  std::vector<double> changes;
  slider->On(kChanged, [&](const std::shared_ptr<EventContext>& e) { changes.push_back(e->Number()); });
  // The slider spans x 100 to 300, so 150 is 50 / 200 = 0.25 of the way, and with a maximum of 10
  // the value is 2.5.
  root->Touch(TouchPhase::Began, 1, {150, 110});  // a quarter along
  root->Touch(TouchPhase::Moved, 1, {150, 500});   // captured: off the slider, same x, no change
  root->Touch(TouchPhase::Moved, 1, {900, 500});   // past the end: held at max
  root->Touch(TouchPhase::Ended, 1, {900, 500});
  // Four touches give two changes, because an event is sent only when the value differs: the
  // sideways move repeats 2.5 and the end repeats 10.
  EXPECT_EQ(changes, (std::vector<double>{2.5, 10}));
  EXPECT_EQ(slider->Value(), 10);
}

TEST(UiTweens, APositionTweenEndsWithItsObject) {
  engine::Engine engine;
  UiStage::AddTo(engine);
  auto moving = Make<Object>("moving", 0, 0, 10, 10);
  auto dropped = Make<Object>("dropped", 0, 0, 10, 10);
  int completions = 0;
  auto t = TweenPosition(*moving, {100, 50}, 0.3f);
  t->OnComplete([&] { ++completions; });
  auto gone = TweenPosition(*dropped, {100, 50}, 0.3f);
  gone->OnComplete([&] { ++completions; });
  engine.Step(0.15);
  // At half time out-quad has covered 1 - 0.5 * 0.5 = 0.75 of the way, about 75, where a linear
  // tween would stand at 50.
  EXPECT_GT(moving->X(), 50);  // out-quad: past half way at half time
  // The tween was given only a reference to the object, and gone is a handle to the tween itself.
  // It can still be asked afterwards, and it must have stopped without calling its completion.
  dropped.reset();
  // The total of 0.35 runs past the duration of 0.3, so this also checks that the end position is
  // exact and not overshot.
  engine.Step(0.2);
  EXPECT_EQ(moving->Position(), (Vector2{100, 50}));
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(gone->IsActive());
}

}  // namespace
}  // namespace keelson::ui
