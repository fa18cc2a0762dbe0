/*
 * Loads templates and scenes written as JSON and checks the live objects, references and assets
 * that come out. The fixture registers a few component types, writes a set of sound, faulty and
 * cyclic descriptions, and then starts the content system over that folder. The tests await
 * asynchronous loads and follow the count of loaded assets, which shows whether releases, unloads
 * and failed loads give back what they took. The last two tests parse descriptions directly,
 * without the fixture, and compare what is read or the start of the error.
 */
#include <gtest/gtest.h>

#include "fixtures/content_fixture.h"
#include "platform/assets/component_registry.h"
#include "platform/engine/component_fields.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"
#include "support/doc_example.h"

namespace keelson::assets {
namespace {

using engine::Handle;
using engine::SceneObject;

// A component that records what it saw when it was created.
class Hull : public engine::Component {
 public:
  float speed = 0;
  std::string label;
  engine::Vector3 offset;
  Handle<SceneObject> mast;
  std::vector<Handle<SceneObject>> sails;
  // The type of the field decides what a reference resolves to: the same {"ref": "main"} gives the
  // object itself in sails and its Transform here.
  std::vector<Handle<engine::Transform>> route;
  std::shared_ptr<Sprite> icon;
  // Starts at a value that neither the default speed of 0 nor the template's 2.5 can give, so a
  // creation hook that never ran can be told from one that ran too early.
  float speedAtCreate = -1;

 protected:
  void OnCreate() override { speedAtCreate = speed; }
};

// Its reference names an object by id, yet the handle is to a component: "boat" has to resolve to
// the Hull on that object.
class Sail : public engine::Component {
 public:
  Handle<Hull> hull;
};

// Declares its fields once; the registry takes them from the declaration.
class Pennant : public engine::Component {
 public:
  std::string motto;
  engine::Handle<engine::Transform> flies;
  // Names and members are paired here, which is why the registration of this type in SetUp lists
  // no fields.
  static constexpr auto kFields =
      engine::Fields(engine::Field("motto", &Pennant::motto), engine::Field("flies", &Pennant::flies));
};

// Holding a template as a field makes that template an asset the holder depends on. This is what
// lets the tests build chains and cycles of templates.
class Spawner : public engine::Component {
 public:
  std::shared_ptr<ObjectTemplate> prefab;
};

// A template whose Spawner holds another template, by address.
std::string SpawnerTemplate(const std::string& prefab) {
  // With "cycle/c.template" the result is an object S whose Spawner has the field prefab set to
  // {"asset": "cycle/c.template"}. The address is pasted in as it is, so it must not contain
  // quotes or backslashes.
  return R"({"object": {"name": "S", "components": [{"type": "Spawner", "fields": {"prefab": {"asset": ")" +
         prefab + R"("}}}]}})";
}

class SceneContentTest : public testing::ContentTest {
 protected:
  // The order counts at the end: the files have to be in place before StartContent is given the
  // folder. The registry is global and outlives a test, so these registrations are repeated for
  // each test and must stay the same.
  void SetUp() override {
    ComponentRegistry::Global()
        .Register<Hull>("Hull")
        .Field("speed", &Hull::speed)
        .Field("label", &Hull::label)
        .Field("offset", &Hull::offset)
        .Field("mast", &Hull::mast)
        .Field("sails", &Hull::sails)
        .Field("route", &Hull::route)
        .Field("icon", &Hull::icon);
    ComponentRegistry::Global().Register<Sail>("Sail").Field("hull", &Sail::hull);
    ComponentRegistry::Global().Register<Spawner>("Spawner").Field("prefab", &Spawner::prefab);
    ComponentRegistry::Global().Register<Pennant>("Pennant");
    std::string png = testing::ReadTestFile(FixturePng());
    Write("src/ui/boat.png", png);
    // Hull refers to objects further down in the text, and Jib refers back up to the root, so
    // references can be resolved only once the whole tree is known. Main is inactive, to show that
    // a reference reaches such an object too.
    Write("src/boats/sloop.template", R"({"object":
      {"id": "boat", "name": "Sloop", "position": [1, 2, 0],
       "components": [{"type": "Hull", "fields": {"speed": 2.5, "label": "fast", "offset": [0, 1, 0],
                        "mast": {"ref": "mast"}, "sails": [{"ref": "jib"}, {"ref": "main"}],
                        "route": [{"ref": "main"}, {"ref": "mast"}],
                        "icon": {"asset": "ui/boat.png", "type": "sprite"}}}],
       "children": [{"id": "mast", "name": "Mast", "children": [
                      {"id": "jib", "name": "Jib", "components": [{"type": "Sail", "fields": {"hull": {"ref": "boat"}}}]},
                      {"id": "main", "name": "Main", "active": false}]}]}})");
    // Uses one asset, the sprite. The tests below count on that: Harbor loaded means a count of 1.
    Write("src/scenes/Harbor.scene", R"({"objects": [{"name": "Dock"}, {"name": "Buoy", "scale": [2, 2, 2],
      "components": [{"type": "Hull", "fields": {"icon": {"asset": "ui/boat.png", "type": "sprite"}}}]}]})");
    // Names no asset, so loading it leaves the count as it was. The reference "flag" points at the
    // very object that holds the component.
    Write("src/scenes/Open.scene", R"({"objects": [{"name": "Sea"}, {"id": "flag", "name": "Flag",
      "components": [{"type": "Pennant", "fields": {"motto": "fair winds", "flies": {"ref": "flag"}}}]}]})");
    // Both faulty scenes are well-formed descriptions. What is wrong shows only against the
    // registered types: an unknown component here, and text for a number in the next.
    Write("src/scenes/Broken.scene", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    Write("src/scenes/BadField.scene", R"({"objects": [{"name": "X", "components": [{"type": "Hull",
      "fields": {"speed": "fast"}}]}]})");
    // b and c hold each other; d holds itself; e and f both hold g, which is no cycle.
    Write("src/cycle/b.template", SpawnerTemplate("cycle/c.template"));
    Write("src/cycle/c.template", SpawnerTemplate("cycle/b.template"));
    Write("src/cycle/d.template", SpawnerTemplate("cycle/d.template"));
    Write("src/cycle/e.template", SpawnerTemplate("cycle/g.template"));
    Write("src/cycle/f.template", SpawnerTemplate("cycle/g.template"));
    Write("src/cycle/g.template", R"({"object": {"name": "G"}})");
    // Makes a scene of one object with two Spawners, so two templates are loaded side by side for
    // the same scene.
    auto scene = [](const std::string& a, const std::string& b) {
      return R"({"objects": [{"name": "X", "components": [{"type": "Spawner", "fields": {"prefab": {"asset": ")" +
             a + R"("}}}, {"type": "Spawner", "fields": {"prefab": {"asset": ")" + b + R"("}}}]}]})";
    };
    // Names both members of the cycle, so the search may enter it at either one. The test
    // therefore accepts two wordings.
    Write("src/scenes/Cycle.scene", scene("cycle/b.template", "cycle/c.template"));
    // Pairs the template that holds itself with a harmless one: a good neighbour must not hide the
    // cycle.
    Write("src/scenes/Self.scene", scene("cycle/d.template", "cycle/g.template"));
    // Two paths lead to g. A check that merely looked for a template met twice would wrongly
    // refuse this scene.
    Write("src/scenes/Diamond.scene", scene("cycle/e.template", "cycle/f.template"));
    StartContent(temp_ / "src");
  }

  // A 1x1 PNG, written once with stb.
  std::filesystem::path FixturePng() {
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x56, 0xc7,
        0x2f, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is given explicitly because the data contains zero bytes, and a view made from
    // the pointer alone would end at the first of them.
    return testing::WriteTestFile(temp_ / "fixture.png",
                                  std::string_view(reinterpret_cast<const char*>(kPng), sizeof kPng));
  }

  // Looks at direct children and returns the first with that name, or null. Deeper objects need a
  // step for each level, as with Jib, which is found through Mast.
  static SceneObject* Child(SceneObject& parent, const std::string& name) {
    for (auto* child : parent.Children())
      if (child->Name() == name) return child;
    return nullptr;
  }
};

TEST_F(SceneContentTest, TemplateInstancesGetFieldsReferencesAndAssetsBeforeTheyAreCreated) {
  auto op = Content().LoadAssetAsync<ObjectTemplate>("boats/sloop.template");
  Await(op);
  ASSERT_EQ(op.Status(), OperationStatus::Succeeded) << op.Error();
  std::shared_ptr<ObjectTemplate> sloop = op.Result();
  EXPECT_EQ(Content().LoadedAssetCount(), 2u);  // the template and the sprite it names

  // Two instances of one template, to show further down that each resolves its references within
  // itself.
  SceneObject& root = sloop->Instantiate();
  SceneObject& second = sloop->Instantiate();
  EXPECT_NE(&root, &second);
  EXPECT_EQ(root.Name(), "Sloop");
  EXPECT_EQ(root.GetTransform().LocalPosition(), (engine::Vector3{1, 2, 0}));
  auto* hull = root.GetComponent<Hull>();
  ASSERT_NE(hull, nullptr);
  // The value as OnCreate saw it. Had the fields been set after creation, this would be the
  // default 0 even though speed itself is right by now.
  EXPECT_FLOAT_EQ(hull->speedAtCreate, 2.5f);
  EXPECT_EQ(hull->label, "fast");
  EXPECT_EQ(hull->offset, (engine::Vector3{0, 1, 0}));
  SceneObject* mast = Child(root, "Mast");
  ASSERT_NE(mast, nullptr);
  EXPECT_EQ(hull->mast.Get(), mast);
  // Checked with ASSERT because the lines below index into the list. The list keeps the order of
  // the description: Jib first, then Main.
  ASSERT_EQ(hull->sails.size(), 2u);
  EXPECT_EQ(hull->sails[0].Get(), Child(*mast, "Jib"));
  EXPECT_FALSE(hull->sails[1]->ActiveSelf());
  ASSERT_EQ(hull->route.size(), 2u);
  // "main" is the second entry of sails and the first of route, so the transform must belong to
  // the very object that sails[1] refers to.
  EXPECT_EQ(hull->route[0].Get(), &hull->sails[1]->GetTransform());
  EXPECT_EQ(hull->route[1].Get(), &mast->GetTransform());
  ASSERT_NE(hull->icon, nullptr);
  EXPECT_EQ(hull->icon->Texture()->Width(), 1);
  EXPECT_EQ(Child(*mast, "Jib")->GetComponent<Sail>()->hull.Get(), hull);
  EXPECT_NE(second.GetComponent<Hull>()->mast.Get(), mast);  // references stay inside their instance

  // The sprite's texture is in memory as long as the template holds the sprite.
  const auto census = Content().Census();
  ASSERT_EQ(census.textures.size(), 1u);
  EXPECT_EQ(census.textures[0].bytes, 4);  // 1 x 1 RGBA
  EXPECT_TRUE(census.clips.empty());

  // Releasing the template must take the count from 2 to 0 in one step, since nothing else loaded
  // the sprite. The test destroys neither instance before this.
  Content().Release(sloop);
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);  // the sprite went with the template
  EXPECT_TRUE(Content().Census().textures.empty());
}

TEST_F(SceneContentTest, ScenesLoadSingleOrAdditiveAndUnloadGivesTheirAssetsBack) {
  auto harbor = Content().LoadSceneAsync("scenes/Harbor.scene", engine::SceneLoadMode::Single);
  Await(harbor);
  ASSERT_EQ(harbor.Status(), OperationStatus::Succeeded) << harbor.Error();
  SceneInstance instance = harbor.Result();
  ASSERT_NE(instance.Scene(), nullptr);
  // The scene's name is the address without its folder and ending: "scenes/Harbor.scene" gives
  // "Harbor".
  EXPECT_EQ(instance.Scene()->Name(), "Harbor");
  ASSERT_EQ(instance.Scene()->Roots().size(), 2u);
  EXPECT_EQ(instance.Scene()->Roots()[1]->GetTransform().LocalScale(), (engine::Vector3{2, 2, 2}));
  // The sprite alone counts here. The scene is not an asset in this number, while a template is.
  EXPECT_EQ(Content().LoadedAssetCount(), 1u);

  // The last argument asks for a scene that is loaded but not yet activated. Until Activate is
  // called it cannot be found by name.
  auto open = Content().LoadSceneAsync("scenes/Open.scene", engine::SceneLoadMode::Additive, false);
  Await(open);
  ASSERT_EQ(open.Status(), OperationStatus::Succeeded) << open.Error();
  SceneInstance later = open.Result();
  EXPECT_FALSE(later.IsActivated());
  EXPECT_EQ(engine::SceneManager::FindByName("Open"), nullptr);
  later.Activate();
  EXPECT_NE(engine::SceneManager::FindByName("Open"), nullptr);
  // A component that declares its fields gets them from the description.
  SceneObject* flag = later.Scene()->Roots().at(1);
  auto* pennant = flag->GetComponent<Pennant>();
  ASSERT_NE(pennant, nullptr);
  EXPECT_EQ(pennant->motto, "fair winds");
  EXPECT_EQ(pennant->flies.Get(), &flag->GetTransform());
  // The additive load left the first scene in place.
  EXPECT_NE(engine::SceneManager::FindByName("Harbor"), nullptr);
  // Activation happens once; a second call is an error and not a silent repeat.
  EXPECT_THROW(later.Activate(), ContentError);

  // By default the operation releases its own handle when it ends, so the status has to be read
  // through State() below.
  auto unload = Content().UnloadSceneAsync(instance);
  Await(unload);
  EXPECT_EQ(unload.State()->Status(), OperationStatus::Succeeded);
  EXPECT_FALSE(unload.IsValid());  // released by itself
  EXPECT_EQ(engine::SceneManager::FindByName("Harbor"), nullptr);
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
  // The argument false keeps the handle valid, so status and error can be read from it directly.
  // The instance is stale by now, and the failure must name the scene it once stood for.
  auto again = Content().UnloadSceneAsync(instance, false);
  Await(again);
  EXPECT_EQ(again.Status(), OperationStatus::Failed);
  EXPECT_EQ(again.Error(), "the scene 'scenes/Harbor.scene' is not loaded");

  // A single load replaces the additive one too, and gives back what the replaced scenes held.
  auto harborAgain = Content().LoadSceneAsync("scenes/Harbor.scene", engine::SceneLoadMode::Additive);
  Await(harborAgain);
  EXPECT_EQ(Content().LoadedAssetCount(), 1u);
  // Open was activated earlier and is still loaded, and Harbor is back with its sprite. Loading
  // Open as the single scene must drop Harbor, which takes the count from 1 to 0.
  auto single = Content().LoadSceneAsync("scenes/Open.scene", engine::SceneLoadMode::Single);
  Await(single);
  EXPECT_EQ(engine::SceneManager::FindByName("Harbor"), nullptr);
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
}

TEST_F(SceneContentTest, BrokenDescriptionsFailWithoutTouchingTheLoadedScenes) {
  auto harbor = Content().LoadSceneAsync("scenes/Harbor.scene", engine::SceneLoadMode::Single);
  Await(harbor);
  struct Case {
    const char* address;
    const char* error;
  };
  // Four ways to fail at different points: an unknown component type, a field value of the wrong
  // type, an address that does not exist, and one that exists but is no scene.
  const Case cases[] = {
      {"scenes/Broken.scene", "scene Broken: object 'X' has the unknown component type 'Nope'"},
      {"scenes/BadField.scene", "scene BadField: object 'X': Hull.speed wants a number, not \"fast\""},
      {"scenes/Missing.scene", "no asset has the key 'scenes/Missing.scene'"},
      {"ui/boat.png", "no asset with the key 'ui/boat.png' can be loaded as scene"},
  };
  for (const auto& c : cases) {
    // A single load would replace Harbor if it succeeded. As each of these fails, Harbor has to
    // survive, so the old scene may not be given up before the new one is known to be good.
    auto op = Content().LoadSceneAsync(c.address, engine::SceneLoadMode::Single);
    Await(op);
    EXPECT_EQ(op.Status(), OperationStatus::Failed) << c.address;
    EXPECT_EQ(op.Error(), c.error);
    EXPECT_NE(engine::SceneManager::FindByName("Harbor"), nullptr) << c.address;
  }
  // Still the one sprite of Harbor: BadField and the others left nothing loaded behind them.
  EXPECT_EQ(Content().LoadedAssetCount(), 1u);
}

TEST_F(SceneContentTest, TemplatesThatHoldEachOtherFailTheSceneWithTheCycleNamed) {
  struct Case {
    const char* address;
    std::vector<std::string> cycles;  // either may be the one found, depending on which read ends first
  };
  const Case cases[] = {
      {"scenes/Cycle.scene",
       {"templates refer to each other in a cycle: cycle/b.template -> cycle/c.template -> cycle/b.template",
        "templates refer to each other in a cycle: cycle/c.template -> cycle/b.template -> "
        "cycle/c.template"}},
      {"scenes/Self.scene",
       {"templates refer to each other in a cycle: cycle/d.template -> cycle/d.template"}},
  };
  for (const auto& c : cases) {
    auto op = Content().LoadSceneAsync(c.address, engine::SceneLoadMode::Single);
    Await(op);
    EXPECT_EQ(op.Status(), OperationStatus::Failed) << c.address;
    // Compares with each accepted wording. The path in the message ends with the template it began
    // with, so the whole cycle can be read from it.
    EXPECT_NE(std::find(c.cycles.begin(), c.cycles.end(), op.Error()), c.cycles.end()) << op.Error();
    // Templates already read when the cycle is found must be given back as well.
    EXPECT_EQ(Content().LoadedAssetCount(), 0u) << c.address;
  }
  auto diamond = Content().LoadSceneAsync("scenes/Diamond.scene", engine::SceneLoadMode::Single);
  Await(diamond);
  EXPECT_EQ(diamond.Status(), OperationStatus::Succeeded) << diamond.Error();
  // The templates e, f and g. The last counts once although two others hold it.
  EXPECT_EQ(Content().LoadedAssetCount(), 3u);
}

// docs/scenes.md's example reads, and names no component type the host lacks.
TEST(SceneDescription, TheDocumentedExampleIsAValidScene) {
  // The text comes from the documentation, so the counts and values below follow the example
  // there: a change to one needs a change to the other.
  const std::string example = keelson::testing::DocExample("scenes.md", "scene");
  const SceneDescription scene = SceneDescription::Parse(example, "scenes.md", false);
  ASSERT_EQ(scene.roots.size(), 2u);
  EXPECT_EQ(scene.roots[0].children.size(), 2u);
  EXPECT_FLOAT_EQ(scene.roots[0].children[1].rotation.z, 15);
  EXPECT_FALSE(scene.roots[1].active);
  // Parsing does not look at component types, as the made-up type "T" in the next test shows. They
  // are checked against the registry in this separate step.
  EXPECT_NO_THROW(CheckComponents(scene, "scenes.md"));
}

TEST(SceneDescription, MalformedDescriptionsNameWhatIsWrong) {
  struct Case {
    const char* json;
    // Chooses the expected form: one "object" for a template when true, a list of "objects" for a
    // scene when false. The case with an empty list is refused for its form, as a template.
    bool singleRoot;
    const char* error;
  };
  // The messages say where the fault lies. Objects are counted from 0 and carry their name in
  // brackets once it is known, so the second object B is "object 1 ('B')", while a template has
  // just "the object".
  const Case cases[] = {
      {R"({"objects": {}})", false, "t: a scene is {\"objects\": [...]}"},
      {R"({"objects": [{"id": "a"}]})", false, "t: object 0 needs a string \"name\""},
      {R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", false,
       "t: object 1 ('B'): the id 'x' is used twice"},
      {R"({"objects": [{"name": "A", "components": [{"type": "T", "fields": {"f": {"ref": "ghost"}}}]}]})",
       false, "t: object 0 ('A') component T field f refers to the id 'ghost', which no object has"},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})", false,
       "t: object 0 ('A'): \"position\" must be an array of 3 numbers"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", false, "t: object 0 has the unknown key \"colour\""},
      {R"({"objects": []})", true, "t: an object template is {\"object\": {...}}"},
      {R"({"object": {"name": "A", "components": [{"type": "T", "fields": {"f": {"asset": 3}}}]}})", true,
       "t: the object ('A') component T field f: an asset reference is"},
  };
  for (const auto& c : cases) {
    try {
      SceneDescription::Parse(c.json, "t", c.singleRoot);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ContentError& e) {
      // rfind with position 0 can match only at the very start, so this compares a prefix. The
      // expected text may stop early, as the one about asset references does.
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace keelson::assets
