// Every component the host registers for scene descriptions is built by name with all its fields,
// and docs/scenes.md lists exactly those components and fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/component_registry.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "platform/render/text_renderer.h"
#include "platform/ui/ui_panel.h"
#include "script/auto_static_code_register.h"
#include "shell/boot/launch_page.h"
#include "support/engine_fixture.h"
#include "world/boat/boat_controller.h"
#include "world/camera/ship_follow.h"
#include "world/sprite/sprite_dir_controller.h"

namespace keelson::assets {
namespace {

using engine::SceneObject;
using nlohmann::json;

// Builds components from JSON through the registry the host itself fills, then reads the results
// back from the live objects. SampleOf turns the form of a field into a value for it, and BuildOne
// wraps one component in a scene text, parses it, supplies the assets from Loaded and builds it.
// The tests share no registry: each one asks HostRegistry for its own. The last test writes the
// same registry out as table rows and compares them with the docs, so a newly registered component
// or field fails there until it is documented.
ComponentRegistry HostRegistry() {
  ComponentRegistry registry;
  Keelson::AutoStaticCodeRegister::RegisterComponents(registry);
  return registry;
}

// A value of each form a field may take; a field of a form not here fails the test until it is added.
// A reference to an object with some component refers to "peer", which gets one (named in `peers`);
// an asset reference is given an asset of its type (SpritesFor).
std::optional<json> SampleOf(const std::string& form, std::vector<std::string>& peers) {
  // The keys are compared letter for letter with the text FieldForms gives, so rewording a form
  // there means changing its key here too. The refs name "it", the object under construction,
  // which is in every scene BuildOne makes.
  static const std::map<std::string, json> kSamples = {
      {"true or false", true},
      {"an integer", 3},
      {"a number", 0.5},
      {"a string", "spray"},
      {"[x, y]", json::array({1, 2})},
      {"an array of [x, y]", json::array({json::array({0, 0}), json::array({1, 0}), json::array({0, 1})})},
      {"[x, y, z]", json::array({1, 2, 3})},
      {"[x, y, z, w]", json::array({1, 2, 3, 4})},
      {"[r, g, b] or [r, g, b, a]", json::array({0.25, 0.5, 0.75, 1})},
      {"[x, y, z] in Euler degrees", json::array({0, 0, 30})},
      {"{\"ref\": ID}", json{{"ref", "it"}}},
      {"{\"ref\": ID} of an object, for its transform", json{{"ref", "it"}}},
      {"{\"asset\": ADDRESS} of a sprite", json{{"asset", "frame.png"}}},
      {"{\"sprite\": {\"asset\": ADDRESS}, \"color\": [r, g, b, a]}",
       json{{"sprite", {{"asset", "frame.png"}}}, {"color", json::array({1, 0.5, 0.5, 1})}}},
      {"[{\"sprite\": {\"asset\": ADDRESS}, \"color\": [r, g, b, a], \"cells\": [[x, y] or [x, y, width, height], "
       "...]}, ...]",
       json::array({{{"sprite", {{"asset", "frame.png"}}}, {"cells", json::array({json::array({0, 0}),
                                                                                   json::array({2, 0, 3, 4})})}}})},
      {"{\"yMin\": N, \"yMax\": N, \"xMin\": N, \"xMax\": N}", json{{"yMin", -1}, {"yMax", 4}, {"xMin", 0}, {"xMax", 9}}},
      {"{\"asset\": ADDRESS} of an audio", json{{"asset", "bell.wav"}, {"type", "audio"}}},
      {"{\"asset\": ADDRESS} of a text", json{{"asset", "skeleton.json"}, {"type", "text"}}},
  };
  const std::string array = "an array of ", withComponent = "{\"ref\": ID} of an object with a ";
  // Tried before the other forms, so that the rest of the text can be any of them: "an array of a
  // number" becomes [0.5, 0.5]. The item is sampled once and used twice, so an array of references
  // asks for its peer component only once.
  if (form.starts_with(array)) {
    auto item = SampleOf(form.substr(array.size()), peers);
    if (!item) return std::nullopt;
    return json::array({*item, *item});
  }
  if (form.starts_with(withComponent)) {
    // What follows the prefix is the component's type name. It is added without a look at what is
    // already there, so two fields that want the same type put two such components on the peer.
    peers.push_back(form.substr(withComponent.size()));
    return json{{"ref", "peer"}};
  }
  auto it = kSamples.find(form);
  // An unknown form comes back empty, through the array case as well, and the calling test turns
  // that into a failure naming the field.
  if (it == kSamples.end()) return std::nullopt;
  return it->second;
}

// What the content would have loaded for each asset the description names: an audio clip for an
// audio reference, a skeleton for a text one (SkeletonAnimation's is the one text field so far), else
// a sprite, each under its address.
ResolvedAssets Loaded(const SceneDescription& description) {
  auto texture = std::make_shared<Texture2D>("frame.png", 1, 1, std::vector<uint8_t>{255, 255, 255, 255});
  ResolvedAssets assets;
  // Adds one asset per reference, in the order of the description, so the result runs parallel to
  // description.assets.
  for (const AssetReference& reference : description.assets) {
    // The clip is eight silent samples at 8000 Hz, the frequency the AudioSource case reads back.
    // Types other than audio and text fall through to a sprite; those all share the one white
    // pixel as their texture.
    if (reference.type == AssetType::AudioClip)
      assets.push_back(std::make_shared<AudioClip>(reference.address, 1, 8000, std::vector<float>(8, 0.0f)));
    else if (reference.type == AssetType::Text)
      assets.push_back(std::make_shared<TextAsset>(reference.address, R"({"bones": [{"name": "root"}]})"));
    else
      assets.push_back(std::make_shared<Sprite>(reference.address, texture, SpriteRect{0, 0, 1, 1},
                                                engine::Vector2{0.5f, 0.5f}));
  }
  return assets;
}

// Returns the object "it", which is first in the list because the peer is appended behind it. With
// no peers there is no second object, and a reference to "peer" would have nothing to name. Errors
// from parsing or building pass through as exceptions, which the test of a refused value relies
// on.
SceneObject& BuildOne(const json& component, const ComponentRegistry& registry,
                      const std::vector<std::string>& peers = {}) {
  // json::array is spelt out because nlohmann reads a bare brace list of pairs that start with a
  // string as an object.
  json objects = json::array({{{"id", "it"}, {"name", "It"}, {"components", json::array({component})}}});
  if (!peers.empty()) {
    json components = json::array();
    // The peer's components get a type and no fields, so they are built with their defaults.
    for (const auto& type : peers) components.push_back({{"type", type}});
    objects.push_back({{"id", "peer"}, {"name", "Peer"}, {"components", components}});
  }
  const json scene = {{"objects", objects}};
  // The scene is dumped to text and parsed again, so the test goes through the parser and not only
  // the builder.
  const SceneDescription description = SceneDescription::Parse(scene.dump(), "test.scene", false);
  return *BuildObjects(description, Loaded(description), "test.scene", nullptr, registry).at(0);
}

using SceneComponentsTest = testing::EngineTest;

TEST_F(SceneComponentsTest, EveryRegisteredComponentIsBuiltByNameWithEveryField) {
  const ComponentRegistry registry = HostRegistry();
  // An empty registry would let the loop below pass without checking anything.
  ASSERT_FALSE(registry.Types().empty());
  for (const ComponentType* type : registry.Types()) {
    SCOPED_TRACE(type->Name());
    json fields = json::object();
    std::vector<std::string> peers;
    for (const auto& [name, form] : type->FieldForms()) {
      const auto sample = SampleOf(form, peers);
      // Ends the whole test at the first form without a sample, as the component could not be
      // given all its fields.
      ASSERT_TRUE(sample) << type->Name() << "." << name << " takes " << form << ", which has no sample here";
      fields[name] = *sample;
    }
    // Built disabled, which also shows that the description's "enabled" reaches the component.
    SceneObject& object =
        BuildOne({{"type", type->Name()}, {"enabled", false}, {"fields", fields}}, registry, peers);
    // Exactly one component: building it must not add others, and the object's transform is not in
    // this list.
    ASSERT_EQ(object.Components().size(), 1u);
    EXPECT_FALSE(object.Components()[0]->Enabled());
    object.Destroy();
    // The peer has to be gone at once, not at some later point: the next component may bring
    // another object named "Peer", and Find goes by name. Components without such references have
    // no peer, hence the null check.
    if (SceneObject* peer = SceneObject::Find("Peer")) peer->DestroyImmediate();
  }
}

// The table's builds above cannot see where a value went; these read it back.
TEST_F(SceneComponentsTest, FieldsSetTheMembersOfTheirNames) {
  const ComponentRegistry registry = HostRegistry();
  // The colour has three numbers, the form without alpha, and the green of 0.5 differs from its
  // neighbours 0 and 1, so a shifted channel would show.
  auto& camera = *BuildOne({{"type", "Camera"},
                            {"fields", {{"orthographicSize", 7.5}, {"depth", 2}, {"cullingMask", 5},
                                        {"backgroundColor", {0, 0.5, 1}}}}},
                           registry)
                      .GetComponent<engine::Camera>();
  EXPECT_FLOAT_EQ(camera.orthographicSize, 7.5f);
  EXPECT_FLOAT_EQ(camera.depth, 2);
  EXPECT_EQ(camera.cullingMask, 5u);
  EXPECT_FLOAT_EQ(camera.backgroundColor.g, 0.5f);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 60);  // not given: its default
  auto& sprite = *BuildOne({{"type", "SpriteRenderer"}, {"fields", {{"flipY", true}, {"sortingOrder", -4}}}},
                           registry)
                      .GetComponent<engine::SpriteRenderer>();
  EXPECT_TRUE(sprite.FlipY());
  // flipX was not given, so this catches a flipY that lands in the wrong member.
  EXPECT_FALSE(sprite.FlipX());
  EXPECT_EQ(sprite.SortingOrder(), -4);
}

// References to components, transforms and sprites reach the members of the world's components.
TEST_F(SceneComponentsTest, WorldComponentsTakeTheirReferencesFromTheScene) {
  const ComponentRegistry registry = HostRegistry();
  // The scene names only the object; the type of the field decides which of its components is
  // taken. The peer therefore needs a BoatController, and the owner's name shows that it is that
  // one.
  auto& ship = *BuildOne({{"type", "ShipFollow"},
                          {"fields", {{"boatControlelr", {{"ref", "peer"}}}, {"distanceBetween", 4}}}},
                         registry, {"BoatController"})
                    .GetComponent<ShipFollow>();
  ASSERT_TRUE(ship.boatControlelr);
  EXPECT_EQ(ship.boatControlelr->Owner().Name(), "Peer");
  EXPECT_FLOAT_EQ(ship.distanceBetween, 4);
  // These references stand for transforms, which every object has. The Camera is there only
  // because BuildOne adds a peer when it is given some component for it. The first entry refers to
  // the boat itself, so an object can be named while it is being built.
  SceneObject& boat = BuildOne(
      {{"type", "BoatController"}, {"fields", {{"transSail", {{{"ref", "it"}}, {{"ref", "peer"}}}}}}},
      registry, {"Camera"});
  const auto& sails = boat.GetComponent<BoatController>()->transSail;
  ASSERT_EQ(sails.size(), 2u);
  EXPECT_EQ(sails[0].Get(), &boat.GetTransform());
  EXPECT_EQ(sails[1]->Owner().Name(), "Peer");
  auto& sprite =
      *BuildOne({{"type", "SpriteDirController"},
                 {"fields", {{"upSprites", {{{"asset", "frame.png"}}}}, {"animateChangeTime", 0.25}}}},
                registry)
           .GetComponent<SpriteDirController>();
  ASSERT_EQ(sprite.upSprites.size(), 1u);
  EXPECT_EQ(static_cast<const Sprite&>(*sprite.upSprites[0]).Name(), "frame.png");
  // Not given, so it stays empty: the sprite went to the named list alone.
  EXPECT_TRUE(sprite.downSprites.empty());
  EXPECT_FLOAT_EQ(sprite.animateChangeTime, 0.25f);
}

// Fields behind a getter and a setter, and assets by reference: each case builds one component
// (disabled, so that none of them runs) and reads its value back.
TEST_F(SceneComponentsTest, AccessorAndAssetFieldsReachTheirComponents) {
  const ComponentRegistry registry = HostRegistry();
  // The check receives the built object and looks up its component itself, so one table can hold
  // unrelated types.
  struct Case {
    const char* type;
    json fields;
    std::function<void(SceneObject&)> check;
  };
  const Case cases[] = {
      {"TextRenderer",
       {{"text", "Ahoy"}, {"fontSize", 40}, {"color", {1, 0, 0}}},
       [](SceneObject& o) {
         const auto& text = *o.GetComponent<render::TextRenderer>();
         EXPECT_EQ(text.Text(), "Ahoy");
         EXPECT_EQ(text.FontSize(), 40);
         EXPECT_FLOAT_EQ(text.TextColor().g, 0);
       }},
      {"SpriteRenderer",
       {{"sortingLayerName", "Boats"}, {"sprite", {{"asset", "sail.png"}}}},
       [](SceneObject& o) {
         const auto& sprite = *o.GetComponent<engine::SpriteRenderer>();
         EXPECT_EQ(sprite.SortingLayerName(), "Boats");
         ASSERT_TRUE(sprite.GetSprite());
         // Loaded names each sprite after its address, so the name tells which asset arrived.
         EXPECT_EQ(static_cast<const Sprite&>(*sprite.GetSprite()).Name(), "sail.png");
       }},
      {"AudioSource",
       {{"clip", {{"asset", "bell.wav"}, {"type", "audio"}}}},
       [](SceneObject& o) {
         const auto& source = *o.GetComponent<engine::AudioSource>();
         ASSERT_TRUE(source.clip);
         EXPECT_EQ(source.clip->Frequency(), 8000);
       }},
      {"Camera",
       {{"isOverlay", true}},
       [](SceneObject& o) { EXPECT_TRUE(o.GetComponent<engine::Camera>()->IsOverlay()); }},
      {"UiPanel",
       {{"url", "ui://pack1item"}},
       [](SceneObject& o) { EXPECT_EQ(o.GetComponent<ui::UiPanel>()->Url(), "ui://pack1item"); }},
      {"LaunchPage",
       {{"languageStoreKey", "lang_key"}},
       [](SceneObject& o) { EXPECT_EQ(o.GetComponent<LaunchPage>()->languageStoreKey, "lang_key"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SceneObject& object = BuildOne({{"type", c.type}, {"enabled", false}, {"fields", c.fields}}, registry);
    // A fatal assertion inside a check returns from that lambda only, so the object is still
    // destroyed and the next cases still run.
    c.check(object);
    object.Destroy();
  }
}

// A setter's refusal is the description's error, naming the component and the field, as a script's
// RangeError names the property.
TEST_F(SceneComponentsTest, AValueASetterRefusesNamesTheField) {
  const ComponentRegistry registry = HostRegistry();
  try {
    // 0 is a well-formed integer, so it gets past the reading of the field and is refused by the
    // setter's range of 1 to 512.
    BuildOne({{"type", "TextRenderer"}, {"fields", {{"fontSize", 0}}}}, registry);
    // Reached only when nothing was thrown.
    ADD_FAILURE() << "a text size of 0 was taken";
  } catch (const ContentError& e) {
    // Looks for a part of the message, so it may say more around it, such as the scene's name.
    EXPECT_NE(
        std::string(e.what()).find("TextRenderer.fontSize is refused: a text size is 1 to 512 pixels, not 0"),
        std::string::npos)
        << e.what();
  }
}

// The table in docs/scenes.md after "<!-- components -->": one row per field, or a row with no field.
std::string DocumentedComponents() {
  // If the file cannot be opened, the loop does not run and the result is empty, so the comparison
  // fails and prints the full table.
  std::ifstream in(std::filesystem::path(KEELSON_DOCS_DIR) / "scenes.md");
  std::string line, rows;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line == "<!-- components -->") {
      inTable = true;
    } else if (inTable && line.starts_with("|")) {
      // The header and the rule under it are left out. Component rows cannot be mistaken for the
      // header, since their names stand in backquotes.
      if (!line.starts_with("| Component") && !line.starts_with("|---")) rows += line + "\n";
    } else if (inTable && !rows.empty()) {
      break;
    }
  }
  return rows;
}

TEST(SceneComponents, TheDocsListEveryRegisteredComponentAndField) {
  const ComponentRegistry registry = HostRegistry();
  std::string rows;
  // The rows follow the registry's own order of types and fields, and the comparison is of the
  // whole text, so the docs must keep that order and the exact wording of each form.
  for (const ComponentType* type : registry.Types()) {
    const auto forms = type->FieldForms();
    if (forms.empty()) rows += "| `" + type->Name() + "` | | |\n";
    for (const auto& [name, form] : forms)
      rows += "| `" + type->Name() + "` | `" + name + "` | " + form + " |\n";
  }
  // A failure prints the rows as they should stand, ready to be put into the document.
  EXPECT_EQ(DocumentedComponents(), rows) << "docs/scenes.md's component table, as the registry has it:\n"
                                          << rows;
}

}  // namespace
}  // namespace keelson::assets
