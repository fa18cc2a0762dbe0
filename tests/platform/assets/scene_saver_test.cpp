// Saving built objects back into descriptions and copying live objects, through registered fields.
#include "platform/assets/scene_saver.h"

#include <gtest/gtest.h>

#include "fixtures/content_fixture.h"
#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

using engine::Handle;
using engine::SceneObject;

// The values leave a gap at 1, so the 2 that kBoat gives for `rig` can only mean Ketch by its
// value; taken as a position in the list it would match nothing.
enum class Rig : int32_t { Sloop = 0, Ketch = 2 };

// Holds one member of each kind the saver has to write: numbers, a flag, an enum, text, vectors, a
// colour, a handle, a list of handles and a shared asset. `draft_` is private, so it can be saved
// and restored only through its getter and setter.
class Keel : public engine::Component {
 public:
  float depth = 0;
  int32_t crew = 0;
  bool painted = false;
  Rig rig = Rig::Sloop;
  std::string label;
  engine::Vector2 trim;
  engine::Vector3 offset;
  engine::Color paint{1, 1, 1, 1};
  Handle<SceneObject> mast;
  // A description names an object here, as in {"ref": "boat"}, and the handle ends up on that
  // object's transform.
  std::vector<Handle<engine::Transform>> route;
  std::shared_ptr<const engine::Sprite> icon;
  float Draft() const { return draft_; }
  void SetDraft(float d) { draft_ = d; }

 private:
  float draft_ = 0;
};

// Sits on the child and points back at the Keel of its parent, while that Keel points down at the
// child. The two references form a cycle, which building, saving and duplicating must all get
// through.
class Rudder : public engine::Component {
 public:
  Handle<Keel> keel;
};

// The boat refers to "mast" before the mast appears in the text, and the mast refers back up to
// it. Values differ from the members' defaults, so a field lost on the way shows up. Dock has no
// id and nothing refers to it, so it must be saved without gaining one.
constexpr const char* kBoat = R"({"objects": [
  {"id": "boat", "name": "Boat", "position": [1, 2, 0], "rotation": [0, 0, 30], "scale": [2, 1, 1],
   "components": [{"type": "Keel", "fields": {"depth": 0.3, "crew": 4, "painted": true, "rig": 2,
     "label": "fast", "trim": [0.5, -1], "offset": [0, 1, 0], "paint": [1, 0.5, 0.25, 1],
     "mast": {"ref": "mast"}, "route": [{"ref": "mast"}, {"ref": "boat"}], "draft": 1.5,
     "icon": {"asset": "ui/boat.png", "type": "sprite"}}}],
   "children": [{"id": "mast", "name": "Mast", "active": false,
                 "components": [{"type": "Rudder", "enabled": false, "fields": {"keel": {"ref": "boat"}}}]}]},
  {"name": "Dock"}]})";

class SceneSaverTest : public testing::ContentTest {
 protected:
  // Both component types are registered before a test parses or builds a description that names
  // them.
  void SetUp() override {
    ComponentRegistry::Global()
        .Register<Keel>("Keel")
        .Field("depth", &Keel::depth)
        .Field("crew", &Keel::crew)
        .Field("painted", &Keel::painted)
        .Field("rig", &Keel::rig)
        .Field("label", &Keel::label)
        .Field("trim", &Keel::trim)
        .Field("offset", &Keel::offset)
        .Field("paint", &Keel::paint)
        .Field("mast", &Keel::mast)
        .Field("route", &Keel::route)
        .Field("icon", &Keel::icon)
        .Field("draft", &Keel::Draft, &Keel::SetDraft);
    ComponentRegistry::Global().Register<Rudder>("Rudder").Field("keel", &Rudder::keel);
    // A 1x1 PNG.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x56, 0xc7,
        0x2f, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the image contains zero bytes: read as a C string it
    // would end after the first 8.
    Write("src/ui/boat.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    StartContent(temp_ / "src");
    auto op = Content().LoadAssetAsync<Sprite>("ui/boat.png");
    Await(op);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an empty
    // sprite_.
    ASSERT_EQ(op.Status(), OperationStatus::Succeeded) << op.Error();
    sprite_ = op.Result();
  }

  // Builds the description and saves what was built.
  SceneDescription BuildAndSave(const std::string& json, std::vector<SceneObject*>* built = nullptr) {
    const auto description = SceneDescription::Parse(json, "boat.scene", false);
    // Each asset reference, whatever its address, resolves to the one loaded sprite. The list runs
    // parallel to description.assets, which lets the saver turn a held asset back into its
    // reference.
    const ResolvedAssets assets(description.assets.size(), sprite_);
    auto roots = BuildObjects(description, assets, "boat.scene");
    if (built) *built = roots;
    return SaveObjects(roots, IdsFromDescription(description, roots), description.assets, assets);
  }

  std::shared_ptr<Sprite> sprite_;
};

TEST_F(SceneSaverTest, ABuiltSceneSavesBackToAnEqualDescriptionThatRebuildsEqual) {
  const SceneDescription saved = BuildAndSave(kBoat);
  // Comparing parsed JSON ignores layout and key order but not numbers: depth is a float in Keel,
  // so it has to be written as 0.3 and not as the widened 0.30000001192.
  const nlohmann::json given = nlohmann::json::parse(kBoat), written = nlohmann::json::parse(ToJson(saved));
  // What the description gave is written back as it was given, every field of every kind included.
  EXPECT_EQ(written["objects"][0]["components"], given["objects"][0]["components"]);
  EXPECT_EQ(written["objects"][0]["children"], given["objects"][0]["children"]);
  EXPECT_EQ(written["objects"][1], given["objects"][1]);
  EXPECT_EQ(written["objects"][0]["position"], given["objects"][0]["position"]);
  EXPECT_EQ(written["objects"][0]["scale"], given["objects"][0]["scale"]);
  // The angle is read back from the built transform, so it is held only to a tolerance.
  EXPECT_NEAR(written["objects"][0]["rotation"][2].get<double>(), 30, 1e-4);
  ASSERT_EQ(saved.assets.size(), 1u);
  EXPECT_EQ(saved.assets[0], (AssetReference{"ui/boat.png", AssetType::Sprite}));
  // Built again from what was saved, it saves the same text.
  EXPECT_EQ(ToJson(BuildAndSave(ToJson(saved))), ToJson(saved));
}

TEST_F(SceneSaverTest, ReferencesWithoutIdsAreGivenUniqueNamesAndOutsideOnesAreRefused) {
  std::vector<SceneObject*> roots;
  BuildAndSave(R"({"objects": [{"name": "Boat", "components": [{"type": "Keel"}]}, {"name": "Boat"}]})", &roots);
  roots[0]->GetComponent<Keel>()->mast = roots[1]->GetHandle();
  // With no ids passed in, names come from the objects. `mast` is registered before `route`, so
  // the second root is met first and takes "Boat"; the first root, met through `route`, gets
  // "Boat-2".
  roots[0]->GetComponent<Keel>()->route = {engine::HandleOf(roots[0]->GetTransform())};
  const auto saved = SaveObjects(roots, {}, {}, {});
  // Named in the order they are first referred to.
  EXPECT_EQ(saved.roots[1].id, "Boat");
  EXPECT_EQ(saved.roots[0].id, "Boat-2");
  EXPECT_EQ(saved.roots[0].components[0].fields["mast"], (nlohmann::json{{"ref", "Boat"}}));
  EXPECT_FALSE(saved.roots[0].components[0].fields.contains("icon"));  // empty: left out

  struct Case {
    std::function<void(Keel&)> set;
    std::string error;
  };
  // A live object that is never in the saved roots, so a handle to it cannot be written as a
  // reference.
  SceneObject& outside = SceneObject::Create("Pier");
  for (const Case& c : std::vector<Case>{
           {[&](Keel& k) { k.mast = outside.GetHandle(); },
            "object 'Boat': Keel.mast refers to 'Pier', which is not among the saved objects"},
           {[&](Keel& k) { k.icon = sprite_; },
            "object 'Boat': Keel.icon holds the asset 'boat', which no asset reference loaded"},
           {[&](Keel& k) { k.route = {engine::HandleOf(roots[0]->GetTransform()), {}}; },
            "object 'Boat': Keel.route holds an empty item at 1"}}) {
    // Clears what the previous case and the save above left behind. A `mast` still set to Pier,
    // for instance, would raise the first case's error in the second.
    auto& component = *roots[0]->GetComponent<Keel>();
    component.mast = {};
    component.route = {};
    component.icon = nullptr;
    c.set(component);
    try {
      // Only the first root is saved, with no asset references. That is why the sprite, though
      // loaded, is refused. An empty handle or icon is simply left out, but an empty item in a
      // list is an error that gives its index, here 1.
      SaveObjects({roots.data(), 1}, {}, {}, {});
      ADD_FAILURE() << "saved: " << c.error;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST_F(SceneSaverTest, ADuplicateHasEveryComponentWithReferencesIntoItselfAndSharedAssets) {
  std::vector<SceneObject*> roots;
  BuildAndSave(kBoat, &roots);
  SceneObject& boat = *roots[0];
  // The third entry, after the description's mast and boat, points at Dock, which is not under the
  // boat.
  boat.GetComponent<Keel>()->route.push_back(engine::HandleOf(roots[1]->GetTransform()));  // outside the copy
  // Set on the live object and absent from kBoat, so the copy can only have it from the object
  // itself.
  boat.SetLayer(3);
  SceneObject& copy = Duplicate(boat);
  EXPECT_EQ(copy.Name(), "Boat");
  EXPECT_EQ(copy.Layer(), 3);
  EXPECT_EQ(copy.GetTransform().LocalPosition(), boat.GetTransform().LocalPosition());
  ASSERT_EQ(copy.Children().size(), 1u);
  SceneObject& mast = *copy.Children()[0];
  EXPECT_FALSE(mast.ActiveSelf());
  const Keel& keel = *copy.GetComponent<Keel>();
  EXPECT_FLOAT_EQ(keel.depth, 0.3f);
  EXPECT_EQ(keel.rig, Rig::Ketch);
  EXPECT_FLOAT_EQ(keel.Draft(), 1.5f);
  EXPECT_EQ(keel.mast.Get(), &mast);
  ASSERT_EQ(keel.route.size(), 3u);
  // Entry 1 pointed at the boat's own transform, so in the copy it must point at the copy's.
  EXPECT_EQ(keel.route[1].Get(), &copy.GetTransform());
  EXPECT_EQ(keel.route[2].Get(), &roots[1]->GetTransform());  // not copied: still the original
  // Pointer equality: both keels share one sprite rather than each holding its own.
  EXPECT_EQ(keel.icon, boat.GetComponent<Keel>()->icon);
  const Rudder* rudder = mast.GetComponent<Rudder>();
  ASSERT_NE(rudder, nullptr);
  EXPECT_FALSE(rudder->Enabled());
  // The cycle is closed inside the copy: its Rudder points at the new Keel, not at the original
  // boat's.
  EXPECT_EQ(rudder->keel.Get(), &keel);
}

}  // namespace
}  // namespace keelson::assets
