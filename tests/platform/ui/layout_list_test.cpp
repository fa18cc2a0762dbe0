#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/list.h"
#include "platform/ui/root.h"
#include "platform/ui/scroll_pane.h"

namespace keelson::ui {
namespace {

inline constexpr const char* kStepped = "onStepped";

// A scrolling component that logs its name each time the frame's layout visits it and tells its
// "onStepped" listeners, so a test can change the tree from a handler in the middle of the walk.
class Probe final : public Component {
 public:
  Probe(std::string name, std::vector<std::string>& log, bool scrolling = true) : log_(log) {
    SetName(std::move(name));
    SetSize(100, 100);
    if (scrolling) EnableScrolling();
  }
  void LayoutStep(float dt) override {
    Component::LayoutStep(dt);
    log_.push_back(Name());
    DispatchEvent(kStepped);
  }

 private:
  std::vector<std::string>& log_;
};

int Count(const std::vector<std::string>& log, const std::string& name) {
  return static_cast<int>(std::count(log.begin(), log.end(), name));
}

// root > trigger (a probe far from the others, one level up so it is visited first)
//      > holder > target (a probe at 0,0 100x100), unless a case changes it
//      > other, an empty component of the tree
// (holder and other have no size: a touch passes through them to what they hold)
// plus `spare`, a component of no tree.
struct Tree {
  std::vector<std::string> log;
  std::shared_ptr<Root> root = std::make_shared<Root>();
  std::shared_ptr<Probe> trigger = std::make_shared<Probe>("trigger", log);
  std::shared_ptr<Component> holder = std::make_shared<Component>();
  std::shared_ptr<Component> other = std::make_shared<Component>();
  std::shared_ptr<Component> spare = std::make_shared<Component>();
  std::shared_ptr<Probe> target = std::make_shared<Probe>("target", log);
  Tree() {
    root->SetSize(640, 1386);
    root->AddChild(trigger);
    trigger->SetPosition(600, 1300);
    trigger->SetSize(10, 10);
    root->AddChild(holder);
    root->AddChild(other);
  }
  bool TargetHit() {
    Object* hit = root->HitAt({50, 50});
    return hit && hit->Name() == "target";
  }
};

struct Case {
  const char* name;
  bool startsInTree;                      // target in holder before the frame
  std::function<void(Tree&)> change;      // done before the frame, or by a handler during it
  int steppedThatFrame;                   // times the target is laid out in the frame of the change
  bool laidOutAfter;                      // laid out (once) in the next frame
  bool hitAfter;                          // a touch at its place hits it then
};

const std::vector<Case> kCases = {
    {"added", false, [](Tree& t) { t.holder->AddChild(t.target); }, 1, true, true},
    {"added within a subtree being added", false,
     [](Tree& t) {
       auto group = std::make_shared<Component>();
       group->AddChild(t.target);
       t.holder->AddChild(group);
     },
     1, true, true},
    {"made scrolling once in the tree", false,
     [](Tree& t) {
       auto plain = std::make_shared<Component>();
       plain->SetName("target");
       plain->SetSize(100, 100);
       t.holder->AddChild(plain);
       plain->EnableScrolling();
       t.target.reset();  // the tree holds it
     },
     0, true, true},
    {"reparented within the tree", true, [](Tree& t) { t.other->AddChild(t.target); }, 1, true, true},
    {"reparented out of the tree", true, [](Tree& t) { t.spare->AddChild(t.target); }, 0, false, false},
    {"moved out with its parent", true, [](Tree& t) { t.holder->RemoveFromParent(); }, 0, false, false},
    {"taken out by RemoveChildren", true, [](Tree& t) { t.holder->RemoveChildren(); }, 0, false, false},
    {"hidden (laid out, not hit)", true, [](Tree& t) { t.target->SetVisible(false); }, 1, true, false},
    {"removed", true, [](Tree& t) { t.target->RemoveFromParent(); }, 0, false, false},
    {"removed and added back", true,
     [](Tree& t) {
       t.target->RemoveFromParent();
       t.holder->AddChild(t.target);
     },
     1, true, true},
    {"removed and destroyed", true,
     [](Tree& t) {
       t.target->RemoveFromParent();
       t.target.reset();
     },
     0, false, false},
};

TEST(UiLayoutList, ObjectsChangedBeforeOrDuringTheFrameAreLaidOutAndHitAsTheTreeSays) {
  for (const Case& c : kCases) {
    for (const bool duringWalk : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (duringWalk ? ", from a handler during the walk" : ", before the frame"));
      Tree t;
      if (c.startsInTree) t.holder->AddChild(t.target);
      t.root->Layout(1.0f / 60);
      t.log.clear();
      bool done = false;  // outlives the handler, which runs in every later frame of the case
      if (duringWalk) {
        t.trigger->On(kStepped, [&](const std::shared_ptr<EventContext>&) {
          if (!done) c.change(t);
          done = true;
        });
      } else {
        c.change(t);
      }
      t.root->Layout(1.0f / 60);
      EXPECT_EQ(Count(t.log, "target"), c.steppedThatFrame);
      EXPECT_EQ(Count(t.log, "trigger"), 1);
      t.log.clear();
      t.root->Layout(1.0f / 60);
      if (t.target) {
        EXPECT_EQ(Count(t.log, "target"), c.laidOutAfter ? 1 : 0);
      }
      EXPECT_EQ(t.TargetHit(), c.hitAfter);
      // Registered: the trigger, plus the target while it is in the tree.
      EXPECT_EQ(t.root->LayoutCount(), c.laidOutAfter ? 2u : 1u);
    }
  }
}

// A component made scrolling after what it holds joined the tree still moves first.
TEST(UiLayoutList, APaneIsLaidOutBeforeWhatItHolds) {
  std::vector<std::string> log;
  auto root = std::make_shared<Root>();
  auto outer = std::make_shared<Probe>("outer", log, false);
  auto inner = std::make_shared<Probe>("inner", log);
  root->AddChild(outer);
  outer->AddChild(inner);
  outer->EnableScrolling();
  root->Layout(1.0f / 60);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
}

// A probe that drops itself in its own step: the walk holds it until its step returns.
TEST(UiLayoutList, AnObjectDestroyedByItsOwnHandlerFinishesItsStep) {
  std::vector<std::string> log;
  auto root = std::make_shared<Root>();
  auto self = std::make_shared<Probe>("self", log);
  auto after = std::make_shared<Probe>("after", log);
  root->AddChild(self);
  root->AddChild(after);
  Probe* raw = self.get();
  raw->On(kStepped, [&](const std::shared_ptr<EventContext>&) {
    raw->RemoveFromParent();
    self.reset();
  });
  root->Layout(1.0f / 60);
  EXPECT_EQ(self, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"self", "after"}));
  EXPECT_EQ(root->LayoutCount(), 1u);
}

// A handler that throws ends that frame's walk; the next frame lays out everything again.
TEST(UiLayoutList, AThrowingHandlerLeavesTheNextFramesLayoutWhole) {
  std::vector<std::string> log;
  auto root = std::make_shared<Root>();
  auto first = std::make_shared<Probe>("first", log);
  auto second = std::make_shared<Probe>("second", log);
  root->AddChild(first);
  root->AddChild(second);
  bool thrown = false;
  first->On(kStepped, [&](const std::shared_ptr<EventContext>&) {
    if (thrown) return;
    thrown = true;
    first->AddChild(root);  // a cycle: refused with an exception
  });
  EXPECT_THROW(root->Layout(1.0f / 60), std::invalid_argument);
  log.clear();
  root->Layout(1.0f / 60);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

// A virtual list added to a shown tree places its rows in the next frame, as one built there would.
TEST(UiLayoutList, AVirtualListJoiningTheTreeScrollsItsRowsInTheLayout) {
  auto root = std::make_shared<Root>();
  auto list = std::make_shared<List>();
  list->SetSize(200, 100);
  list->SetRowFactory([] {
    auto row = std::make_shared<Component>();
    row->SetSize(200, 20);
    return row;
  });
  std::vector<int> rendered;
  list->SetRenderer([&](int index, Object&) { rendered.push_back(index); });
  list->SetVirtual(true);
  list->SetNumItems(100);
  root->AddChild(list);
  root->Layout(1.0f / 60);
  rendered.clear();
  list->GetScrollPane()->SetPos(0, 45);
  root->Layout(1.0f / 60);
  EXPECT_EQ(rendered, (std::vector<int>{6, 7}));
  list->RemoveFromParent();
  list->GetScrollPane()->SetPos(0, 90);
  rendered.clear();
  root->Layout(1.0f / 60);
  EXPECT_TRUE(rendered.empty());
}

}  // namespace
}  // namespace keelson::ui
