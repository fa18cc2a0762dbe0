// Keelson.ResourceManager and the loaded assets as scripts see them, on a loose content folder.
#include "content/resource_manager.h"
#include "content_bindings_fixture.h"
#include "core/global_scene_behavior.h"
#include "fixtures/media_files.h"
#include "platform/assets/component_registry.h"
#include "platform/jsrt/engine_bindings.h"

namespace Keelson {
namespace {

using keelson::engine::LogType;
using keelson::testing::TinyPng;
using keelson::testing::Wav;
namespace js = keelson::js;

// Has no behaviour of its own; it exists so that the component type named in sloop.template can be
// found in the registry.
class Marker : public keelson::engine::Component {};

void RegisterTypes(js::TypeRegistry& registry) {
  js::RegisterEngineTypes(registry);
  RegisterContentTypes(registry);
}

bool IsNativeFailure(const std::string& message, const std::string& native) {
  return message == std::string(js::kNativeErrorPrefix) + native;
}

class ResourceManagerBindings : public testing::ContentBindingsTest {
 protected:
  // The files are written before StartContent, and the environment is started before RM is set,
  // because RM is a global variable inside that environment.
  void SetUp() override {
    keelson::assets::ComponentRegistry::Global().Register<Marker>("Marker");
    // The accented letter takes two bytes in UTF-8, so these five characters make the six bytes
    // that the text asset test counts.
    Write("src/greeting.txt", "h\xC3\xA9llo");
    Write("src/config/item.json", R"({"sword": 1})");
    Write("src/config/ship.json", R"({"sloop": 2})");
    Write("src/ui/boat.png", TinyPng(4, 2));
    // Two channels at 8000 Hz with 4000 frames last 4000 / 8000 = 0.5 s, the clip length expected
    // later.
    Write("src/sfx/bell.wav", Wav(2, 8000, 4000));
    Write("src/boats/sloop.template", R"({"object": {"name": "Sloop", "components": [{"type": "Marker"}]}})");
    Write("src/scenes/Harbor.scene", R"({"objects": [{"name": "Dock"}]})");
    // Gives scenes/Harbor.scene the address 'Harbor', its stem, which is how the tests load it;
    // greeting.txt does not match the rule and goes by its path.
    Write("src/content.json", R"({"rules": [{"glob": "scenes/*.scene", "address": "{stem}"}]})");
    StartContent(temp_ / "src");
    Start(&RegisterTypes);
    Eval("var RM = native.Keelson.ResourceManager;");
  }
};

TEST_F(ResourceManagerBindings, TextAssetLoadsAsOneSharedHostObjectAndIsGivenBackByReference) {
  EXPECT_EQ(Resolve("globalThis.a = await RM.LoadTextAsset('greeting.txt');"
                    "globalThis.b = await RM.LoadTextAsset('greeting.txt');"
                    "return [a === b, a instanceof native.Engine.TextAsset, a instanceof native.Engine.Asset,"
                    "        a.name, a.text, new Uint8Array(a.ToArrayBuffer()).length];"),
            "true,true,true,greeting,h\xC3\xA9llo,6");
  auto* asset = Unwrap<keelson::assets::TextAsset>("a");
  ASSERT_NE(asset, nullptr);
  // Both loads share one asset, so the count of assets is 1 while two references are held; each
  // load needs a release of its own.
  EXPECT_EQ(Content().LoadedAssetCount(), 1u);

  Eval("RM.ReleaseAddressGO(a);");
  EXPECT_EQ(Content().LoadedAssetCount(), 1u);  // the second load still holds it
  Eval("RM.ReleaseAddressGO(b);");
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
  const std::string overRelease = ErrorOf("RM.ReleaseAddressGO(a)");
  EXPECT_TRUE(overRelease.ends_with(": released more than was loaded: the asset 'greeting' is not held"))
      << overRelease;
  EXPECT_NE(ErrorOf("RM.ReleaseAddressGO(null)").find("cannot release a null asset"), std::string::npos);
  EXPECT_EQ(Eval("a.text"), "h\xC3\xA9llo");  // the script's object outlives the content system's reference
}

TEST_F(ResourceManagerBindings, TextBytesArriveAsACopiedArrayBufferAndHoldNothing) {
  EXPECT_EQ(Resolve("const bytes = await RM.LoadTextBytes('Config_item.json');"
                    "return [bytes instanceof ArrayBuffer, String.fromCharCode(...new Uint8Array(bytes))];"),
            "true,{\"sword\": 1}");
  // The script got plain bytes and has nothing to release, so no reference may remain once the
  // promise has resolved.
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
  // A text asset's own copy can be changed without touching the asset.
  Resolve("globalThis.t = await RM.LoadTextAsset('greeting.txt'); new Uint8Array(t.ToArrayBuffer())[0] = 0;");
  // 104 is 'h', the first byte of greeting.txt. The 0 went into an earlier buffer, and each
  // ToArrayBuffer call makes a new one.
  EXPECT_EQ(Eval("new Uint8Array(t.ToArrayBuffer())[0]"), "104");
  Eval("RM.ReleaseAddressGO(t)");
}

TEST_F(ResourceManagerBindings, AFailedLoadReachesTheScript) {
  // Single loaders complete with null after the content system's report; LoadTextBytes rejects.
  EXPECT_EQ(Resolve("return await RM.LoadTextAsset('missing.txt');"), "null");
  bool reported = false;
  for (const auto& line : Lines(LogType::Error)) reported |= line.find("'missing.txt'") != std::string::npos;
  EXPECT_TRUE(reported) << "the content system did not name the address";

  const std::string message = Reject("await RM.LoadTextBytes('missing.txt');");
  EXPECT_TRUE(IsNativeFailure(message, "LoadTextBytes: no text asset was loaded from 'missing.txt'"))
      << message;
  // A sprite asked of a text: the wrong type is a failed load too.
  EXPECT_EQ(Resolve("return await RM.LoadSprite('greeting.txt');"), "null");
}

TEST_F(ResourceManagerBindings, WithoutAContentSystemEveryLoadRejects) {
  // TearDown calls Uninstall again after this, so a second call with nothing installed has to be
  // harmless.
  keelson::assets::ContentSystem::Uninstall();
  for (const char* call : {"RM.LoadTextAsset('greeting.txt')", "RM.LoadTextBytes('greeting.txt')",
                           "RM.LoadAllConfigBytes()", "RM.UpdateData()", "RM.LoadScene('Harbor', 0)"}) {
    // The body runs inside an async function, so an exception thrown by the call itself counts as
    // a rejection just as a rejected promise does.
    const std::string message = Reject(std::string("await ") + call + ";");
    EXPECT_TRUE(IsNativeFailure(message, "no content system is installed")) << call << ": " << message;
  }
}

TEST_F(ResourceManagerBindings, ConfigTablesFromScriptFollowTheirKeySchemes) {
  // Tables are looked up by file name with the extension, so 'item' finds nothing. A null in a
  // joined array prints as empty text, which leaves the two commas in a row.
  EXPECT_EQ(Resolve("await RM.LoadAllConfigBytes(); globalThis.item = RM.LoadConfig('item.json');"
                    "return [item instanceof native.Engine.TextAsset, item.text, RM.LoadConfig('item'),"
                    "        RM.LoadConfig('ship.json').name];"),
            "true,{\"sword\": 1},,ship");
  // The single load stores under the name it was given, the same asset the bulk load holds.
  EXPECT_EQ(Resolve("await RM.LoadConfigAsset('item.json'); return RM.LoadConfig('item.json') === item;"),
            "true");
  // One reference comes from the bulk load and one from LoadConfigAsset. LoadConfig only looks up:
  // the calls above and the one in this line add none.
  EXPECT_EQ(Content().ReferenceCount(ResourceManager::LoadConfig("item.json")), 2);

  const std::string missing = ErrorOf("RM.ReleaseConfigAsset('nothing.json')");
  EXPECT_NE(missing.find("ReleaseConfigAsset: the config dictionary has no key 'nothing.json'"),
            std::string::npos)
      << missing;
  // Each release removes the key and gives back one reference: ship.json drops from 1 to 0 and is
  // unloaded, item.json from 2 to 1.
  Eval("RM.ReleaseConfigAsset('item.json'); RM.ReleaseConfigAsset('ship.json');");
  EXPECT_EQ(Eval("RM.LoadConfig('item.json') + ' ' + RM.LoadConfig('ship.json')"), "null null");
  EXPECT_EQ(Content().LoadedAssetCount(), 1u);  // item: loaded twice, one entry released once
  Eval("RM.ReleaseAddressGO(item)");
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
  EXPECT_EQ(Eval("JSON.stringify(RM.GetStatusSummary())"), "\"\"");
}

TEST_F(ResourceManagerBindings, SpritesAudioAndTemplatesShowWhatTheyHold) {
  // The rect spans the whole 4 by 2 image and the pivot is its middle. The values are read into
  // result before the release, so the check does not lean on the sprite outliving it.
  EXPECT_EQ(
      Resolve("const s = await RM.LoadSprite('ui/boat.png');"
              "const r = s.rect; const result = [s instanceof native.Engine.Sprite, s.name, s.texture.width,"
              "  s.texture.height, r.x, r.y, r.width, r.height, s.pivot.x, s.pivot.y, s.pixelsPerUnit];"
              "RM.ReleaseAddressGO(s); return result;"),
      "true,boat,4,2,0,0,4,2,0.5,0.5,100");
  EXPECT_EQ(Resolve("const clip = await RM.LoadMusicAsset('sfx/bell.wav');"
                    "const result = [clip instanceof native.Engine.AudioClip, clip.name, clip.channels,"
                    "  clip.frequency, clip.length];"
                    "RM.ReleaseAddressGO(clip); return result;"),
            "true,bell,2,8000,0.5");
  // The template is named after its file, sloop, and the instances after the object inside it,
  // Sloop.
  EXPECT_EQ(Resolve("const t = await RM.LoadTemplate('boats/sloop.template');"
                    "const first = t.Instantiate(), second = t.Instantiate(first);"
                    "const result = [t.name, first.name, second.parent === first, first === second];"
                    "RM.ReleaseAddressGO(t); return result;"),
            "sloop,Sloop,true,false");
  // Both objects are called Sloop; one child means that Find returned the outer one, since the
  // second was created under the first. They also outlast the template's release.
  EXPECT_EQ(keelson::engine::SceneObject::Find("Sloop")->Children().size(), 1u);
  EXPECT_EQ(Content().LoadedAssetCount(), 0u);
  EXPECT_EQ(ErrorOf("new native.Engine.TextAsset()"),
            "Error: invalid arguments to Engine.TextAsset constructor");
}

TEST_F(ResourceManagerBindings, LoadSceneFromScriptReportsProgressAndTakesItsDefaults) {
  auto* hook = GlobalSceneBehavior::Inst();
  const size_t callbacks = hook->CallbackCount();
  EXPECT_EQ(Resolve("globalThis.progress = [];"
                    "globalThis.scene = await RM.LoadScene('Harbor', native.Engine.SceneLoadMode.Single,"
                    "                                      p => progress.push(p));"
                    "return [scene instanceof native.Engine.SceneInstance, scene.isValid, scene.isActivated,"
                    "        scene.scene.name];"),
            "true,true,true,Harbor");
  EXPECT_EQ(Lines(LogType::Log).front(), "load :Harbor");
  EXPECT_EQ(hook->CallbackCount(), callbacks);
  EXPECT_EQ(Eval("progress.every(p => typeof p === 'number' && p >= 0 && p <= 1)"), "true");
  const std::string calls = Eval("progress.length");
  Frame();
  Frame();
  EXPECT_EQ(Eval("progress.length"), calls);  // never called after the load has completed
  ASSERT_NE(keelson::engine::SceneObject::Find("Dock"), nullptr);

  // The returned instance is inactive and the old one has lost its scene, which joins as empty
  // text after the comma.
  EXPECT_EQ(Resolve("const after = await RM.UnloadScene(scene); return [after.isActivated, scene.scene];"),
            "false,");
  EXPECT_EQ(keelson::engine::SceneObject::Find("Dock"), nullptr);
}

TEST_F(ResourceManagerBindings, ASceneLoadedInactiveWaitsForTheScript) {
  // The fourth argument, false, holds back activation: the load completes with a valid instance,
  // but it has no scene yet and Dock does not exist.
  EXPECT_EQ(
      Resolve("globalThis.scene = await RM.LoadScene('Harbor', native.Engine.SceneLoadMode.Additive, null,"
              "                                      false, 5);"
              "return [scene.isValid, scene.isActivated, scene.scene];"),
      "true,false,");
  EXPECT_EQ(keelson::engine::SceneObject::Find("Dock"), nullptr);
  // No frame is run between this and the checks, so the objects must exist when Activate returns.
  Eval("scene.Activate()");
  EXPECT_EQ(Eval("scene.isActivated + ' ' + scene.scene.name"), "true Harbor");
  EXPECT_NE(keelson::engine::SceneObject::Find("Dock"), nullptr);
  EXPECT_NE(ErrorOf("scene.Activate()").find("the scene 'Harbor' is already active"), std::string::npos);
  Resolve("await RM.UnloadScene(scene, false);");
}

TEST_F(ResourceManagerBindings, LoadSceneRefusesBadArgumentsAndAMissingScene) {
  const size_t callbacks = GlobalSceneBehavior::Inst()->CallbackCount();
  // ErrorOf is used without await: a bad mode has to fail in the call itself, not through the
  // promise.
  const std::string badMode = ErrorOf("RM.LoadScene('Harbor', 2)");
  EXPECT_NE(badMode.find("LoadScene: the scene load mode 2 is neither Single (0) nor Additive (1)"),
            std::string::npos)
      << badMode;
  EXPECT_NE(ErrorOf("RM.UnloadScene(null)").find("expected a Engine.SceneInstance, got null"),
            std::string::npos);
  // A scene that is not there completes with an instance that is not valid, and the hook is left clean.
  EXPECT_EQ(
      Resolve("const s = await RM.LoadScene('Nowhere', 0, p => {}); return [s.isValid, s.isActivated];"),
      "false,false");
  EXPECT_EQ(GlobalSceneBehavior::Inst()->CallbackCount(), callbacks);
  EXPECT_EQ(Eval("native.Engine.SceneLoadMode.Single + ' ' + native.Engine.SceneLoadMode.Additive"), "0 1");
}

TEST_F(ResourceManagerBindings, ASceneLoadOutlivesTheEnvironmentThatStartedIt) {
  auto* hook = GlobalSceneBehavior::Inst();
  const size_t callbacks = hook->CallbackCount();
  // Not awaited through Resolve, which would run frames until the load had finished; here it must
  // still be under way when the environment goes.
  Eval("RM.LoadScene('Harbor', 0, p => {});");
  env->Dispose();  // the progress callback fails from now on; the load must not
  // Steps the engine alone, since Frame would also tick the script side. The load counts as
  // finished once its callback has left the hook.
  keelson::testing::FramesUntil([&] { engine_.Step(1.0 / 60); }, [&] { return hook->CallbackCount() == callbacks; });
  EXPECT_EQ(hook->CallbackCount(), callbacks);
  EXPECT_NE(keelson::engine::SceneObject::Find("Dock"), nullptr);
}

// Collects the labels of every call in the process, so the result is true just for a single call
// with 'JS'; a second one would give 'JS;JS;' and false.
Task<bool> RecordingPreload(std::string label) {
  static std::string seen;
  seen += label + ";";
  return Task<bool>::FromResult(seen == "JS;");
}

TEST_F(ResourceManagerBindings, PreloadJSIsTheScriptHostsPreload) {
  // The installed preload outlives a test, so it is cleared here to get the error and again at the
  // end for the tests that follow.
  SetPreloadJS(nullptr);
  EXPECT_TRUE(ErrorOf("RM.PreloadJS('JS')").ends_with("PreloadJS: the script host has not installed its preload"));
  SetPreloadJS(&RecordingPreload);
  EXPECT_EQ(Resolve("return await RM.PreloadJS('JS');"), "true");
  SetPreloadJS(nullptr);
}

}  // namespace
}  // namespace Keelson
