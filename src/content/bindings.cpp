// Script bindings of the resource facade and of what it loads. The facade's members are bound
// through small adapters where the script's view differs from the native one: byte copies are
// ArrayBuffers, and LoadScene/UnloadScene take their defaults when a script leaves arguments out
// (a missing argument would otherwise read as false or 0).
#include "content/bindings.h"

#include <optional>

#include "content/resource_manager.h"
#include "platform/jsrt/binding.h"

namespace Keelson {
namespace {

namespace js = keelson::js;
using keelson::assets::ContentError;
using keelson::assets::SpriteRect;
using keelson::assets::Texture2D;
using keelson::engine::SceneObject;

// The slot InstalledPreloadJS reads on each call. It is null until SetPreloadJS fills it, and that
// null is what marks the preload as not installed.
PreloadJSFunction gPreloadJS = nullptr;

// Not a coroutine, since nothing here is awaited: the check and its throw run during the call
// itself, before any task exists, and not when a task is awaited.
Task<bool> InstalledPreloadJS(std::string jsLabel) {
  if (!gPreloadJS) throw ContentError("PreloadJS: the script host has not installed its preload");
  // Hands back the installed function's own task without awaiting it, so its result reaches the
  // script unchanged.
  return gPreloadJS(std::move(jsLabel));
}

// A coroutine, so the address is taken by value: a reference could outlive the caller's string
// while the load is suspended.
Task<js::ArrayBuffer> LoadTextBytes(std::string address) {
  // Awaited in a statement of its own: GCC 12 destroys a co_await result inside a braced
  // initializer twice.
  std::vector<uint8_t> bytes = co_await ResourceManager::LoadTextBytes(std::move(address));
  // Moved, so the loaded bytes become the script's buffer without a second copy.
  co_return js::ArrayBuffer{std::move(bytes)};
}

// Turns the script's plain number into the enum. A bare cast would accept any int32_t and pass on
// a value that is neither enumerator: 0 gives Single and 1 gives Additive, while 2 or -1 throws.
// The message spells out 0 and 1 as literals, so it has to change along with the enumerators.
SceneLoadMode SceneLoadModeOf(int32_t mode) {
  if (mode != static_cast<int32_t>(SceneLoadMode::Single) &&
      mode != static_cast<int32_t>(SceneLoadMode::Additive))
    throw ContentError("LoadScene: the scene load mode " + std::to_string(mode) +
                       " is neither Single (0) nor Additive (1)");
  return static_cast<SceneLoadMode>(mode);
}

// The mode is required, unlike the two optionals after it. This is no coroutine either:
// SceneLoadModeOf runs while the arguments are being built, so a bad mode throws before
// ResourceManager::LoadScene is entered.
Task<SceneInstance> LoadScene(std::string sceneName, int32_t mode, std::function<void(float)> update,
                              std::optional<bool> isActiveOnLoaded, std::optional<int32_t> priority) {
  // Only an absent argument takes the default. A script that passes false and 0 gets exactly
  // those, while one that leaves both out gets true and 100.
  return ResourceManager::LoadScene(std::move(sceneName), SceneLoadModeOf(mode), std::move(update),
                                    isActiveOnLoaded.value_or(true), priority.value_or(100));
}

// Leaving autoReleaseHandler out means true, so the scene's content is given back; only an
// explicit false keeps it. The script-facing description in BindResourceManager promises the same,
// so change both together.
Task<SceneInstance> UnloadScene(SceneInstance sceneInstance, std::optional<bool> autoReleaseHandler) {
  return ResourceManager::UnloadScene(std::move(sceneInstance), autoReleaseHandler.value_or(true));
}

// The strings are the names scripts use, so a C++ rename leaves scripts working but a changed
// string does not. Parameter names stand in the order of the C++ parameters. For LoadScene and
// UnloadScene the defaults given here are empty optionals, which leaves the real values to the
// adapters' value_or calls, in one place.
void BindResourceManager(js::ClassBuilder<ResourceManager>& c) {
  c.ctor<>()
      .method<&InstalledPreloadJS>(
          "PreloadJS", {"jsLabel"},
          "Loads every script of the label into the script cache; true when all loaded")
      .method<&ResourceManager::LoadTemplate>(
          "LoadTemplate", {"address"}, "The object template at the address, or null when it did not load")
      .method<&ResourceManager::LoadTextAsset>("LoadTextAsset", {"address"},
                                               "The text asset at the address, or null when it did not load")
      .method<&ResourceManager::LoadMusicAsset>("LoadMusicAsset", {"address"},
                                                "The audio clip at the address, or null when it did not load")
      .method<&ResourceManager::LoadSprite>("LoadSprite", {"address"},
                                            "The sprite at the address, or null when it did not load")
      .method<&LoadTextBytes>("LoadTextBytes", {"address"}, "A copy of the text asset's bytes; holds nothing")
      .method<&ResourceManager::ReleaseAddressGO>("ReleaseAddressGO", {"asset"},
                                                  "Gives back one reference that a load took")
      .method<&ResourceManager::LoadAllConfigBytes>(
          "LoadAllConfigBytes", {}, "Loads every configuration table, each under its asset name + \".json\"")
      .method<&ResourceManager::LoadConfig>("LoadConfig", {"configName"},
                                            "The configuration table under that key, or null")
      .method<&ResourceManager::LoadConfigAsset>("LoadConfigAsset", {"jsonName"},
                                                 "Loads the configuration table for LoadConfig to return")
      .method<&ResourceManager::ReleaseConfigAsset>(
          "ReleaseConfigAsset", {"jsonName"}, "Gives the configuration table back; an unknown key throws")
      .method<&ResourceManager::GetStatusSummary>("GetStatusSummary", {},
                                                  "A summary of the content system's state; empty")
      .method<&LoadScene>("LoadScene",
                          {"sceneName",
                           "mode",
                           {"update", std::function<void(float)>(), js::Params{"progress"}},
                           {"isActiveOnLoaded", std::optional<bool>()},
                           {"priority", std::optional<int32_t>()}},
                          "Loads a scene; update hears the fraction complete once a frame")
      .method<&UnloadScene>(
          "UnloadScene", {"sceneInstance", {"autoReleaseHandler", std::optional<bool>()}},
          "Unloads a scene LoadScene gave, giving its content back unless autoReleaseHandler is false")
      .method<&ResourceManager::UpdateData>(
          "UpdateData", {},
          "Checks the content server, downloads what the new catalogs need; true when it went well")
      .method<&ResourceManager::init>(
          "init", {},
          "Lets the UI give its textures back to the content system (once, however often it runs)")
      .method<&ResourceManager::LoadPanePackage>(
          "LoadPanePackage", {"address", "packageName"},
          "Registers the UI package described at address, packageName the prefix of its files")
      .method<&ResourceManager::ReleasePanePackage>(
          "ReleasePanePackage", {"packageName"},
          "Removes the UI package of that name; its textures go back to the content system")
      .doc("Loads and releases content by address or label; whoever loads gives back through it");
}

// The engine's two modes as scripts name them.
struct SceneLoadModes {};
// Binds constants and no constructor: the empty struct exists only to give them a class to hang
// on.
void BindSceneLoadModes(js::ClassBuilder<SceneLoadModes>& c) {
  // Both values are cast from the native enum, the same one SceneLoadModeOf compares against, so a
  // constant passed back to LoadScene is accepted.
  c.constant("Single", static_cast<int32_t>(SceneLoadMode::Single), "In place of the loaded scenes")
      .constant("Additive", static_cast<int32_t>(SceneLoadMode::Additive), "Beside the loaded scenes")
      .doc("How LoadScene adds a scene");
}

// The name is bound once here; the asset types below name Asset as their base and do not bind it
// again.
void BindAsset(js::ClassBuilder<Asset>& c) {
  c.property<&Asset::Name>("name", "The asset's name").doc("Content loaded by address");
}

// A copy: the script may keep or change it without touching the loaded asset.
js::ArrayBuffer TextBytes(const TextAsset& asset) { return {{asset.Bytes().begin(), asset.Bytes().end()}}; }

// The text is a property, but the bytes are a method because each call makes a new copy. TextBytes
// takes the asset as its first parameter, which is the object the script calls it on, so the list
// of script arguments is empty.
void BindTextAsset(js::ClassBuilder<TextAsset>& c) {
  c.base<Asset>()
      .property<&TextAsset::Text>("text", "The contents as UTF-8 text")
      .extensionMethod<&TextBytes>("ToArrayBuffer", {}, "A copy of the contents' bytes")
      .doc("A text or data file of the content");
}

void BindTexture(js::ClassBuilder<Texture2D>& c) {
  c.base<Asset>()
      .property<&Texture2D::Width>("width", "Pixels across")
      .property<&Texture2D::Height>("height", "Pixels up")
      .doc("An image of the content");
}

// Read-only values with no Asset base, since a rectangle is not loaded by address. As y is the
// bottom edge, the top edge is y + height: y 10 with height 20 ends at 30.
void BindSpriteRect(js::ClassBuilder<SpriteRect>& c) {
  c.readonly<&SpriteRect::x>("x", "The left edge")
      .readonly<&SpriteRect::y>("y", "The bottom edge")
      .readonly<&SpriteRect::width>("width", "The width")
      .readonly<&SpriteRect::height>("height", "The height")
      .doc("Where a sprite lies in its texture, in pixels from the bottom left");
}

// The size in world units follows from rect and pixelsPerUnit: a rect 64 pixels wide at 32 pixels
// per unit is 2 units wide.
void BindSprite(js::ClassBuilder<Sprite>& c) {
  c.base<Asset>()
      .property<&Sprite::Texture>("texture", "The texture it lies in")
      .property<&Sprite::Rect>("rect", "Where it lies in the texture")
      .property<&Sprite::Pivot>("pivot", "The point of the sprite that its position stands for")
      .property<&Sprite::PixelsPerUnit>("pixelsPerUnit", "Texture pixels per world unit")
      .doc("A region of a texture drawn as one picture");
}

void BindAudioClip(js::ClassBuilder<AudioClip>& c) {
  c.base<Asset>()
      .property<&AudioClip::Channels>("channels", "Interleaved channels: 1 mono, 2 stereo")
      .property<&AudioClip::Frequency>("frequency", "Samples per second")
      .property<&AudioClip::Length>("length", "Seconds")
      .doc("Sound of the content");
}

// The new object tree, in the active scene or under `parent`.
SceneObject& Instantiate(const ObjectTemplate& objectTemplate, SceneObject* parent) {
  // A null parent is passed on as it is, and means the active scene.
  return objectTemplate.Instantiate(parent);
}

void BindObjectTemplate(js::ClassBuilder<ObjectTemplate>& c) {
  // The cast gives the default the parameter's own pointer type; a bare nullptr would have the
  // type std::nullptr_t.
  c.base<Asset>()
      .extensionMethod<&Instantiate>("Instantiate", {{"parent", static_cast<SceneObject*>(nullptr)}},
                                     "A new copy in the active scene, or under parent")
      .doc("A tree of scene objects to make copies of");
}

// Scenes reach scripts only through what LoadScene gives them.
void BindScene(js::ClassBuilder<keelson::engine::Scene>& c) {
  // Offers no way to unload: that goes through UnloadScene, which takes the SceneInstance and not
  // the scene.
  c.property<&keelson::engine::Scene::Name>("name", "The scene's name")
      .property<&keelson::engine::Scene::IsLoaded>("isLoaded", "Whether it is loaded")
      .doc("A scene of the content");
}

// For a scene loaded with isActiveOnLoaded false the order is LoadScene, Activate, then use of
// scene, which is null before activation. Keep the instance, since UnloadScene needs it.
void BindSceneInstance(js::ClassBuilder<SceneInstance>& c) {
  c.property<&SceneInstance::Valid>("isValid", "Whether it stands for a loaded scene")
      .property<&SceneInstance::Scene>("scene", "The scene; null until activated and once unloaded")
      .property<&SceneInstance::IsActivated>("isActivated", "Whether its objects have been built")
      .method<&SceneInstance::Activate>(
          "Activate", {},
          "Builds a scene loaded without activation; throws when the load failed or it is active")
      .doc("What LoadScene gives: the loaded scene, for UnloadScene");
}

}  // namespace

// Replaces whatever was installed; passing null makes PreloadJS throw again. The binding points at
// InstalledPreloadJS and not at this function, so it may be installed before or after
// RegisterContentTypes.
void SetPreloadJS(PreloadJSFunction preload) { gPreloadJS = preload; }

// Pairs each native type with its script name and its binder. A type that a bound member returns,
// such as the SpriteRect of a Sprite, has its own entry here, so a new binder needs a line as
// well.
void RegisterContentTypes(js::TypeRegistry& registry) {
  js::AddType<ResourceManager>(registry, "Keelson.ResourceManager", &BindResourceManager);
  // The script name is singular although the C++ type is SceneLoadModes: scripts write
  // Engine.SceneLoadMode.Single.
  js::AddType<SceneLoadModes>(registry, "Engine.SceneLoadMode", &BindSceneLoadModes);
  // Added ahead of the five types whose binders name it as their base.
  js::AddType<Asset>(registry, "Engine.Asset", &BindAsset);
  js::AddType<TextAsset>(registry, "Engine.TextAsset", &BindTextAsset);
  js::AddType<Texture2D>(registry, "Engine.Texture2D", &BindTexture);
  js::AddType<SpriteRect>(registry, "Engine.SpriteRect", &BindSpriteRect);
  js::AddType<Sprite>(registry, "Engine.Sprite", &BindSprite);
  js::AddType<AudioClip>(registry, "Engine.AudioClip", &BindAudioClip);
  js::AddType<ObjectTemplate>(registry, "Engine.ObjectTemplate", &BindObjectTemplate);
  js::AddType<keelson::engine::Scene>(registry, "Engine.Scene", &BindScene);
  js::AddType<SceneInstance>(registry, "Engine.SceneInstance", &BindSceneInstance);
}

}  // namespace Keelson
