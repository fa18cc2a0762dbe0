// The root's touch order against the tree's own walk (Component::HitTest on the root): the same
// top-most hit after every kind of change, whenever it is made.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/root.h"
#include "platform/ui/scroll_pane.h"

namespace keelson::ui {
namespace {

using engine::Vector2;

// The name is what the tests compare, so it has to be unique within a tree. T can be a plain
// Object for leaves or a Window.
template <class T = Component>
std::shared_ptr<T> Make(const char* name, float x, float y, float w, float h) {
  auto o = std::make_shared<T>();
  o->SetName(name);
  o->SetPosition(x, y);
  o->SetSize(w, h);
  return o;
}

// Turning a missing hit into text lets a comparison cover it and makes a failure readable.
std::string NameOf(const Object* o) { return o ? o->Name() : "(none)"; }

// root (640 x 1386)
//   back (0,0 200x200) > backKid (0,0 100x100)
//   front (50,50 200x200) > button (10,10 50x50)     (added after back: above it)
//   clipper (300,0 100x100, clips) > spill (50,50 200x200: mostly outside)
// plus `spare` > spareKid, of no tree, and `late` (0,0 100x100), of no tree.
// At (60,60) the button is on top, then front, then backKid.
struct Tree {
  std::shared_ptr<Root> root = std::make_shared<Root>();
  std::shared_ptr<Component> back = Make("back", 0, 0, 200, 200);
  std::shared_ptr<Object> backKid = Make<Object>("backKid", 0, 0, 100, 100);
  std::shared_ptr<Component> front = Make("front", 50, 50, 200, 200);
  std::shared_ptr<Object> button = Make<Object>("button", 10, 10, 50, 50);
  std::shared_ptr<Component> clipper = Make("clipper", 300, 0, 100, 100);
  std::shared_ptr<Object> spill = Make<Object>("spill", 50, 50, 200, 200);
  std::shared_ptr<Component> spare = Make("spare", 0, 0, 120, 120);
  std::shared_ptr<Object> spareKid = Make<Object>("spareKid", 0, 0, 120, 120);
  std::shared_ptr<Object> late = Make<Object>("late", 0, 0, 100, 100);
  // Children are stacked in the order they are added, so the calls here decide which object is on
  // top. spareKid joins its parent while that has no root, which makes the pair a subtree that is
  // ready to be added whole.
  Tree() {
    root->SetSize(640, 1386);
    root->AddChild(back);
    back->AddChild(backKid);
    root->AddChild(front);
    front->AddChild(button);
    root->AddChild(clipper);
    // spill covers 350 to 550 across, but the clip ends at 400, so it can be hit only from 350 to
    // 400. (380, 80) and (450, 120) in the table sample both sides of that edge.
    clipper->SetClip(true);
    clipper->AddChild(spill);
    spare->AddChild(spareKid);
  }
};

// change gets a fresh Tree and may use any of its members; at is in root coordinates.
struct Case {
  const char* name;
  std::function<void(Tree&)> change;
  Vector2 at;
  const char* expected;  // the top-most hit's name after the change
};

// (60, 60) is (10, 10) within front, the button's very corner. Cases that put late into front use
// (65, 65) instead, which lies inside both late and the button, so the answer depends on their
// order alone.
const std::vector<Case> kCases = {
    {"nothing changed", [](Tree&) {}, {60, 60}, "button"},
    {"added to the root: on top", [](Tree& t) { t.root->AddChild(t.late); }, {60, 60}, "late"},
    {"added to a listed component: above its older children",
     [](Tree& t) { t.front->AddChild(t.late); },
     {65, 65},
     "late"},
    {"added at the bottom of a component",
     [](Tree& t) { t.front->AddChildAt(t.late, 0); },
     {65, 65},
     "button"},
    {"a subtree built outside the tree, then added",
     [](Tree& t) { t.root->AddChild(t.spare); },
     {60, 60},
     "spareKid"},
    {"removed", [](Tree& t) { t.front->RemoveFromParent(); }, {60, 60}, "backKid"},
    {"children removed", [](Tree& t) { t.front->RemoveChildren(); }, {60, 60}, "front"},
    {"moved to another parent", [](Tree& t) { t.back->AddChild(t.button); }, {20, 20}, "button"},
    {"made untouchable: its children with it",
     [](Tree& t) { t.front->SetTouchable(false); },
     {60, 60},
     "backKid"},
    {"made touchable again",
     [](Tree& t) {
       // Switching off takes front and its button out of the touch order; switching on has to
       // bring both back at their old place, above back.
       t.front->SetTouchable(false);
       t.front->SetTouchable(true);
     },
     {60, 60},
     "button"},
    {"added while untouchable, then made touchable",
     [](Tree& t) {
       t.front->SetTouchable(false);
       // late arrives while its parent is untouchable and so cannot be listed yet. Making front
       // touchable must pick up the new child as well as the old one.
       t.front->AddChild(t.late);
       t.front->SetTouchable(true);
     },
     {65, 65},
     "late"},
    {"hidden: passes the touch on", [](Tree& t) { t.button->SetVisible(false); }, {60, 60}, "front"},
    {"a hidden component hides its children",
     [](Tree& t) { t.front->SetVisible(false); },
     {60, 60},
     "backKid"},
    {"sorting order overrides the adding order",
     [](Tree& t) { t.back->SetSortingOrder(1); },
     {60, 60},
     "backKid"},
    {"a lower sorting order sinks", [](Tree& t) { t.front->SetSortingOrder(-1); }, {60, 60}, "backKid"},
    {"re-sorted inside a subtree",
     [](Tree& t) {
       t.front->AddChild(t.late);
       // late starts above the button, and the lower order then moves it below, so a list that is
       // already built has to be rearranged within front.
       t.late->SetSortingOrder(-1);
     },
     {65, 65},
     "button"},
    {"shown later comes to the front",
     [](Tree& t) {
       t.back->SetVisible(false);
       // Hiding and showing leaves back above front, though front was added later.
       t.back->SetVisible(true);
     },
     {60, 60},
     "backKid"},
    {"brought to the front", [](Tree& t) { t.root->BringToFront(*t.back); }, {60, 60}, "backKid"},
    {"inside a clipping component", [](Tree&) {}, {380, 80}, "spill"},
    {"clipped out: what lies outside is not hit", [](Tree&) {}, {450, 120}, "root"},
    {"clipping turned off", [](Tree& t) { t.clipper->SetClip(false); }, {450, 120}, "spill"},
    {"scaled to nothing: neither it nor its children",
     [](Tree& t) { t.front->SetScale(0, 0); },
     {60, 60},
     "backKid"},
    {"scrolled: children move with the pane",
     [](Tree& t) {
       t.clipper->EnableScrolling().SetContentSize(400, 400);
       // spill starts at row 50 of the clipper. Scrolled by 40 it starts at row 10, so (360, 20)
       // reaches it, which it would not without the scroll.
       t.clipper->GetScrollPane()->SetPos(0, 40);
     },
     {360, 20},
     "spill"},
    {"a modal window takes a touch outside it",
     [](Tree& t) {
       // The window is far from (60, 60) and only 10 x 10, so a hit there comes from its being
       // modal. The local pointer ends with the lambda; from then on the root has to keep the
       // window alive.
       auto window = Make<Window>("window", 500, 500, 10, 10);
       window->SetModal(true);
       window->Show(*t.root);
     },
     {60, 60},
     "window"},
    {"a popup above a window", [](Tree& t) { t.root->ShowPopup(t.late); }, {60, 60}, "late"},
    {"the root made untouchable", [](Tree& t) { t.root->SetTouchable(false); }, {60, 60}, "(none)"},
    {"the root made touchable again",
     [](Tree& t) {
       t.root->SetTouchable(false);
       t.root->SetTouchable(true);
     },
     {60, 60},
     "button"},
};

// Each change made before the touch and, on a fresh tree, by the button's "onTouchBegin" handler
// while the touch is dispatched; the touch's end (its click test) runs after the change too.
TEST(UiTouchOrder, TheTopMostHitAfterEachChangeIsTheTreeWalks) {
  for (const Case& c : kCases) {
    for (bool inHandler : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inHandler ? " (in a handler)" : " (before)"));
      // A change is not undone, so each run needs its own tree.
      Tree t;
      ASSERT_EQ(NameOf(t.root->HitAt({60, 60})), "button");  // listed before the change
      if (inHandler) {
        // The handler holds c and t by reference, which is sound because both outlive the touches
        // below. The change runs in the middle of the dispatch, while the touch order is in use.
        t.button->On(kTouchBegin, [&](const std::shared_ptr<EventContext>&) { c.change(t); });
        t.root->Touch(TouchPhase::Began, 1, {60, 60});
        t.root->Touch(TouchPhase::Ended, 1, {60, 60});
      } else {
        c.change(t);
      }
      EXPECT_EQ(NameOf(t.root->HitAt(c.at)), c.expected);
      // The qualified call runs Component's own walk even if Root overrides HitTest. Comparing
      // pointers also tells apart two objects that happen to share a name.
      EXPECT_EQ(t.root->HitAt(c.at), t.root->Component::HitTest(c.at));
    }
  }
}

TEST(UiTouchOrder, AnObjectDestroyedByItsOwnHandlerLeavesNothingBehind) {
  Tree t;
  // A weak pointer watches front without keeping it alive.
  std::weak_ptr<Object> gone = t.front;
  t.button->On(kTouchBegin, [&](const std::shared_ptr<EventContext>&) {
    // The root's reference goes first, then the test's own two. The button is now held by front
    // alone, apart from what the dispatch keeps, so the object whose handler is running loses its
    // owners.
    t.front->RemoveFromParent();
    t.front.reset();
    t.button.reset();
  });
  t.root->Touch(TouchPhase::Began, 1, {60, 60});
  t.root->Touch(TouchPhase::Ended, 1, {60, 60});  // tests the click where the button was
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(NameOf(t.root->HitAt({60, 60})), "backKid");
  // The full tree lists seven; front and the button must both have left.
  EXPECT_EQ(t.root->InputCount(), 5u);  // root, back, backKid, clipper, spill
}

bool SameBits(float a, float b) {
  // Comparing bits separates 0.0 from -0.0, which == would treat as equal. Two NaNs count as the
  // same whatever their payload, since a NaN never equals itself.
  return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A moved object's point skips the matrix inverse's divisions; the point stays the inverse's, to the
// bit, for every number a point may hold.
TEST(UiTouchOrder, AMovedObjectsPointIsTheInverseMatrixs) {
  const float inf = std::numeric_limits<float>::infinity();
  // Ten values in four nested loops give 10,000 combinations. They include both zeros, magnitudes
  // that swallow smaller terms, and infinities, whose differences and products with zero become
  // NaN.
  const std::vector<float> values = {0.0f,  -0.0f,     1.0f, -3.25f, 1e-30f,
                                     1e30f, 123456.7f, inf,  -inf,   std::numeric_limits<float>::quiet_NaN()};
  Object o;
  for (float x : values)
    for (float y : values)
      for (float px : values)
        for (float py : values) {
          // Only the position changes, so scale and rotation keep their defaults and the object
          // stays a merely moved one.
          o.SetPosition(x, y);
          Matrix inverse;
          // The position does not enter the determinant, so the matrix is expected to invert even
          // when the position is infinite or NaN.
          ASSERT_TRUE(o.LocalMatrix().Invert(inverse));
          const Vector2 expected = inverse.Apply({px, py});
          Vector2 local;
          ASSERT_TRUE(o.ParentToLocal({px, py}, local));
          EXPECT_TRUE(SameBits(local.x, expected.x) && SameBits(local.y, expected.y))
              << "at " << x << "," << y << " the point " << px << "," << py;
        }
}

// Objects listed: touchable, under touchable parents.
size_t Touchables(Object& o) {
  // An untouchable object removes its whole subtree from the count. Visibility is not asked about,
  // so hidden objects count. The Tree above gives 7, or 5 once front is untouchable.
  if (!o.Touchable()) return 0;
  size_t n = 1;
  if (Component* c = o.AsComponent())
    for (size_t i = 0; i < c->NumChildren(); ++i) n += Touchables(*c->ChildAt(i));
  return n;
}

// Random trees changed at random, each change checked on a grid of points against the walk.
TEST(UiTouchOrder, RandomChangesKeepTheWalksHits) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The generator's sequence for a seed is fixed by the standard, and the traces name seed and
    // step, so a failure can be replayed.
    std::mt19937 random(seed);
    // n must be above zero because of the remainder. The callers pass constants or the size of a
    // list that is not empty.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto root = std::make_shared<Root>();
    root->SetSize(400, 400);
    // These references keep removed objects alive, so later steps can change them outside the tree
    // or add them again.
    std::vector<std::shared_ptr<Object>> all;  // every object made, in a tree or not
    auto make = [&] {
      std::string name = "o";
      name += std::to_string(all.size());  // appended: GCC 12 warns falsely on "o" + string here
      std::shared_ptr<Object> o;
      switch (pick(3)) {
        case 0:
          o = std::make_shared<Object>();
          break;
        case 1:
          o = std::make_shared<Component>();
          break;
        default:
          o = std::make_shared<Window>();
      }
      o->SetName(name);
      // Positions run from 0 to 299 and sizes from 20 to 219 in a root of 400, so objects overlap
      // often and some reach past the edge.
      o->SetPosition(static_cast<float>(pick(300)), static_cast<float>(pick(300)));
      o->SetSize(static_cast<float>(20 + pick(200)), static_cast<float>(20 + pick(200)));
      all.push_back(o);
      return o;
    };
    // A component of the tree (or the root) to add to.
    auto someComponent = [&]() -> Component* {
      // The root comes first, so the list is never empty. Components that are currently detached
      // are left out, as adding to them would not touch the tree.
      std::vector<Component*> in{root.get()};
      for (auto& o : all)
        if (Component* c = o->AsComponent(); c && o->FindRoot() == root.get()) in.push_back(c);
      return in[pick(static_cast<int>(in.size()))];
    };
    for (int step = 0; step < 150; ++step) {
      // Until something has been made, the root itself is the object to change.
      Object& o = all.empty() ? static_cast<Object&>(*root) : *all[pick(static_cast<int>(all.size()))];
      // Three of the twelve outcomes add a new object, while clearing a component is rare, so the
      // trees tend to grow.
      switch (pick(12)) {
        case 0:
        case 1:
        case 2:
          someComponent()->AddChild(make());
          break;
        case 3:
          // An object is not added to itself. Moving it under one of its own descendants is tried
          // on purpose: AddChildAt must refuse, and the checks after the switch show that the tree
          // and the touch order still agree.
          if (Component* c = someComponent(); &o != c) {
            try {
              c->AddChildAt(o.shared_from_this(), static_cast<size_t>(pick(3)));
            } catch (const std::invalid_argument&) {  // a parent into its own subtree
            }
          }
          break;
        case 4:
          o.RemoveFromParent();
          break;
        case 5:
          o.SetSortingOrder(pick(3) - 1);
          break;
        case 6:
          o.SetVisible(!o.Visible());
          break;
        case 7:
          // Three times in four this makes the object touchable; otherwise whole subtrees would
          // soon drop out and leave little to compare.
          o.SetTouchable(pick(4) != 0);
          break;
        case 8:
          if (o.Parent()) o.Parent()->BringToFront(o);
          break;
        case 9:
          // One time in five the width collapses to nothing, which leaves no inverse to map a
          // point with. Otherwise the factor is 0.5, 1 or 1.5, and the angle 0 to 90 degrees in
          // steps of 30.
          o.SetScale(pick(5) == 0 ? 0.0f : 0.5f + static_cast<float>(pick(3)) * 0.5f, 1);
          o.SetRotation(static_cast<float>(pick(4) * 30));
          break;
        case 10:
          if (Component* c = o.AsComponent()) c->SetClip(!c->Clips());
          if (auto* w = dynamic_cast<Window*>(&o)) w->SetModal(pick(4) == 0);
          // Scrolling may be enabled again on a component that already has it, and the position
          // then moves by up to 59 units each way.
          if (Component* c = o.AsComponent(); c && pick(3) == 0) {
            c->EnableScrolling().SetContentSize(500, 500);
            c->GetScrollPane()->SetPos(static_cast<float>(pick(60)), static_cast<float>(pick(60)));
          }
          break;
        default:
          if (Component* c = o.AsComponent(); c && pick(3) == 0) c->RemoveChildren();
      }
      // The count finds entries that are stale or missing even where no grid point would reveal
      // them, such as those of hidden or covered objects.
      ASSERT_EQ(root->InputCount(), Touchables(*root)) << "after step " << step;
      // Steps of 37 from 5 to 375 give 11 values on each axis, so 121 points are compared after
      // each change.
      for (float x = 5; x < 400; x += 37)
        for (float y = 5; y < 400; y += 37) {
          const Object* walk = root->Component::HitTest({x, y});
          ASSERT_EQ(NameOf(root->HitAt({x, y})), NameOf(walk)) << "step " << step << " at " << x << "," << y;
        }
    }
  }
}

}  // namespace
}  // namespace keelson::ui
