// The joystick under injected touches on a real UI stage: angles, the reach, one finger, the slide home.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/root.h"
#include "platform/ui/ui_stage.h"
#include "support/engine_fixture.h"
#include "world/joystick/joystick_module.h"

namespace {

namespace ui = keelson::ui;
using keelson::engine::Vector2;

class JoystickTest : public keelson::testing::EngineTest {
 protected:
  void SetUp() override {
    stage_ = &ui::UiStage::AddTo(*engine_);
    root_ = &stage_->GetRoot();
    // Both size pairs are equal, so touches can be given in the view's own units.
    root_->SetContentScale(640, 1386, 640, 1386);
    root_->SetSize(640, 1386);
    view_ = std::make_shared<ui::Component>();
    view_->SetSize(640, 1386);
    auto area = std::make_shared<ui::Object>();
    area->SetName("joystick_touch");
    area->SetPosition(0, 600);
    area->SetSize(640, 786);
    auto center = std::make_shared<ui::Object>();
    center->SetName("joystick_center");
    center->SetPosition(50, 1100);
    center->SetSize(100, 100);  // home: (100, 1150)
    // Centred on (100, 1150) like joystick_center: 70 + 30 and 1120 + 30. This is where the knob
    // slides back to.
    auto knob = std::make_shared<ui::Button>();
    knob->SetName("joystick");
    knob->SetPosition(70, 1120);
    knob->SetSize(60, 60);
    auto thumb = std::make_shared<ui::Object>();
    thumb->SetName("thumb");
    knob->AddChild(thumb);
    view_->AddChild(area);
    view_->AddChild(center);
    view_->AddChild(knob);
    root_->AddChild(view_);
    // Create looks the parts up by name in the view and throws when the button is missing, so the
    // tree has to be complete by now.
    joystick_ = JoystickModule::Create(*view_);
    joystick_->onMove().Add([this](const auto& e) { moves_.push_back(static_cast<float>(e->Number())); });
    joystick_->onEnd().Add([this](const auto&) { ++ends_; });
  }

  void Touch(ui::TouchPhase phase, int id, float x, float y) { root_->Touch(phase, id, {x, y}); }
  Vector2 KnobCentre() const {
    auto* knob = view_->GetChild("joystick");
    return {knob->X() + knob->Width() / 2, knob->Y() + knob->Height() / 2};
  }
  ui::Button& Knob() const { return static_cast<ui::Button&>(*view_->GetChild("joystick")); }
  ui::Object& Center() const { return *view_->GetChild("joystick_center"); }

  ui::UiStage* stage_ = nullptr;
  ui::Root* root_ = nullptr;
  std::shared_ptr<ui::Component> view_;
  std::shared_ptr<JoystickModule> joystick_;
  std::vector<float> moves_;
  int ends_ = 0;
};

TEST_F(JoystickTest, DragsReportTheirAngleAndTheKnobStaysWithinItsRadius) {
  // y grows downward, so down is 90 and up -90. Each drag goes 300 units, twice the knob's reach:
  // dragging down takes the finger from 1000 to 1300 while the knob stops at 1150.
  const struct {
    const char* what;
    float dx, dy;  // the drag, 300 units
    float angle;   // reported
    float kx, ky;  // the knob's centre from the touch-down point
  } drags[] = {
      {"right", 300, 0, 0, 150, 0},
      {"down", 0, 300, 90, 0, 150},
      {"up", 0, -300, -90, 0, -150},
      {"left", -300, 0, 180, -150, 0},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.what);
    moves_.clear();
    const float x = 320, y = 1000;
    // From the second drag on, this lands during the slide left by the previous release, as no
    // frame runs in between; the touch takes the knob over.
    Touch(ui::TouchPhase::Began, 0, x, y);
    EXPECT_TRUE(moves_.empty());  // a touch-down is no move
    EXPECT_TRUE(Knob().Selected());
    EXPECT_NEAR(KnobCentre().x, x, 1e-3);
    EXPECT_NEAR(KnobCentre().y, y, 1e-3);
    Touch(ui::TouchPhase::Moved, 0, x + d.dx, y + d.dy);
    ASSERT_EQ(moves_.size(), 1u);
    // 180 and -180 are the same direction, so only the size is compared; the knob's place below
    // tells up from down.
    EXPECT_NEAR(std::abs(moves_[0]), std::abs(d.angle), 1e-3);
    EXPECT_NEAR(KnobCentre().x - x, d.kx, 1e-2);
    EXPECT_NEAR(KnobCentre().y - y, d.ky, 1e-2);
    Touch(ui::TouchPhase::Ended, 0, x + d.dx, y + d.dy);
  }
}

TEST_F(JoystickTest, ASecondFingerIsIgnoredAndTheReleaseEndsOnce) {
  Touch(ui::TouchPhase::Began, 0, 320, 1000);
  Touch(ui::TouchPhase::Began, 1, 100, 900);
  Touch(ui::TouchPhase::Moved, 1, 400, 900);
  Touch(ui::TouchPhase::Ended, 1, 400, 900);
  EXPECT_TRUE(moves_.empty());
  EXPECT_EQ(ends_, 0);
  EXPECT_EQ(joystick_->TouchId(), 0);
  Touch(ui::TouchPhase::Moved, 0, 330, 1000);
  Touch(ui::TouchPhase::Ended, 0, 330, 1000);
  EXPECT_EQ(moves_.size(), 1u);
  EXPECT_EQ(ends_, 1);  // at once, before the slide
  // From the release until the knob is home the centre is hidden and the knob stays selected; the
  // end of the slide puts both back.
  EXPECT_FALSE(Center().Visible());
  EXPECT_TRUE(joystick_->Sliding());

  Frames(30);  // half a second: home
  EXPECT_FALSE(joystick_->Sliding());
  EXPECT_NEAR(KnobCentre().x, 100, 1e-3);
  EXPECT_NEAR(KnobCentre().y, 1150, 1e-3);
  EXPECT_FALSE(Knob().Selected());
  EXPECT_TRUE(Center().Visible());
  EXPECT_EQ(ends_, 1);
}

TEST_F(JoystickTest, ACancelledTouchEndsTheDrag) {
  Touch(ui::TouchPhase::Began, 0, 320, 1000);
  Touch(ui::TouchPhase::Canceled, 0, 320, 1000);
  EXPECT_EQ(ends_, 1);
  // -1 means that no finger holds the joystick.
  EXPECT_EQ(joystick_->TouchId(), -1);
}

TEST_F(JoystickTest, ATouchDuringTheSlideStopsItWhereItIs) {
  Touch(ui::TouchPhase::Began, 0, 320, 1000);
  Touch(ui::TouchPhase::Ended, 0, 320, 1000);
  Frames(3);
  Touch(ui::TouchPhase::Began, 0, 500, 900);
  EXPECT_FALSE(joystick_->Sliding());
  // Long enough for the old slide to have finished: were it still running, it would take the knob
  // back to (100, 1150) and deselect it.
  Frames(30);
  EXPECT_TRUE(Knob().Selected());
  EXPECT_TRUE(Center().Visible());
  EXPECT_NEAR(KnobCentre().x, 500, 1e-3);
  EXPECT_NEAR(Center().X() + Center().Width() / 2, 500, 1e-3);
}

TEST_F(JoystickTest, ATouchDownLeftOfTheAreaIsHeldToItsEdge) {
  auto context = std::make_shared<ui::EventContext>();
  context->touchId = 3;
  context->position = {-20, 1000};
  // Sent straight to the module, since x = -20 lies outside the touch area and a touch there would
  // not reach it. The x is held to the area's left edge, 0, for knob and centre alike.
  joystick_->Trigger(context);
  EXPECT_EQ(joystick_->TouchId(), 3);
  EXPECT_NEAR(KnobCentre().x, 0, 1e-3);
  EXPECT_NEAR(Center().X() + Center().Width() / 2, 0, 1e-3);
}

TEST_F(JoystickTest, TheSlideEndingAfterTheUiIsGoneDoesNothing) {
  Touch(ui::TouchPhase::Began, 0, 320, 1000);
  Touch(ui::TouchPhase::Ended, 0, 320, 1000);
  // view_ keeps the parts alive off the stage, so they can still be read. The slide's end must
  // leave them as the release did: centre hidden, knob selected.
  view_->RemoveFromParent();
  Frames(30);
  EXPECT_FALSE(Center().Visible());
  EXPECT_TRUE(Knob().Selected());
}

TEST(JoystickParts, AViewWithoutThemIsNamed) {
  // An empty view lacks all the parts; the message names the knob's button.
  ui::Component view;
  try {
    JoystickModule::Create(view);
    FAIL() << "no parts, no joystick";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "JoystickModule: the joystick's view has no button \"joystick\"");
  }
}

}  // namespace
