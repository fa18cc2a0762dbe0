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

PreloadJSFunction gPreloadJS = nullptr;

Task<bool> InstalledPreloadJS(std::string jsLabel) {
  if (!gPreloadJS) throw ContentError("PreloadJS: the script host has not installed its preload");
  return gPreloadJS(std::move(jsLabel));
}

Task<js::ArrayBuffer> LoadTextBytes(std::string address) {
  // Awaited in a statement of its own: GCC 12 destroys a co_await result inside a braced
  // initializer twice.
  std::vector<uint8_t> bytes = co_await ResourceManager::LoadTextBytes(std::move(address));
  co_return js::ArrayBuffer{std::move(bytes)};
}

SceneLoadMode SceneLoadModeOf(int32_t mode) {
  if (mode != static_cast<int32_t>(SceneLoadMode::Single) &&
      mode != static_cast<int32_t>(SceneLoadMode::Additive))
    throw ContentError("LoadScene: the scene load mode " + std::to_string(mode) +
                       " is neither Single (0) nor Additive (1)");
  return static_cast<SceneLoadMode>(mode);
}

Task<SceneInstance> LoadScene(std::string sceneName, int32_t mode, std::function<void(float)> update,
                              std::optional<bool> isActiveOnLoaded, std::optional<int32_t> priority) {
  return ResourceManager::LoadScene(std::move(sceneName), SceneLoadModeOf(mode), std::move(update),
                                    isActiveOnLoaded.value_or(true), priority.value_or(100));
}

Task<SceneInstance> UnloadScene(SceneInstance sceneInstance, std::optional<bool> autoReleaseHandler) {
  return ResourceManager::UnloadScene(std::move(sceneInstance), autoReleaseHandler.value_or(true));
}

void BindResourceManager(js::ClassBuilder<ResourceManager>& c) {
  c.ctor<>()
      .method<&InstalledPreloadJS>("PreloadJS", {"jsLabel"})
      .method<&ResourceManager::LoadTemplate>("LoadTemplate", {"address"})
      .method<&ResourceManager::LoadTextAsset>("LoadTextAsset", {"address"})
      .method<&ResourceManager::LoadMusicAsset>("LoadMusicAsset", {"address"})
      .method<&ResourceManager::LoadSprite>("LoadSprite", {"address"})
      .method<&LoadTextBytes>("LoadTextBytes", {"address"})
      .method<&ResourceManager::ReleaseAddressGO>("ReleaseAddressGO", {"asset"})
      .method<&ResourceManager::LoadAllConfigBytes>("LoadAllConfigBytes")
      .method<&ResourceManager::LoadConfig>("LoadConfig", {"configName"})
      .method<&ResourceManager::LoadConfigAsset>("LoadConfigAsset", {"jsonName"})
      .method<&ResourceManager::ReleaseConfigAsset>("ReleaseConfigAsset", {"jsonName"})
      .method<&ResourceManager::GetStatusSummary>("GetStatusSummary")
      .method<&LoadScene>("LoadScene", {"sceneName",
                                        "mode",
                                        {"update", std::function<void(float)>(), js::Params{"progress"}},
                                        {"isActiveOnLoaded", std::optional<bool>()},
                                        {"priority", std::optional<int32_t>()}})
      .method<&UnloadScene>("UnloadScene", {"sceneInstance", {"autoReleaseHandler", std::optional<bool>()}})
      .method<&ResourceManager::UpdateData>("UpdateData")
      .method<&ResourceManager::init>("init")
      .method<&ResourceManager::LoadPanePackage>("LoadPanePackage", {"address", "packageName"})
      .method<&ResourceManager::ReleasePanePackage>("ReleasePanePackage", {"packageName"})
      .doc("", "Loads and releases content by address or label; whoever loads gives back through it")
      .doc("LoadTextAsset", "The text asset at the address, or null when it did not load")
      .doc("LoadTextBytes", "A copy of the text asset's bytes; holds nothing")
      .doc("ReleaseAddressGO", "Gives back one reference that a load took")
      .doc("LoadConfigAsset", "Loads the configuration table for LoadConfig to return")
      .doc("LoadScene", "Loads a scene; update hears the fraction complete once a frame")
      .doc("UpdateData",
           "Checks the content server, downloads what the new catalogs need; true when it went well")
      .doc("init", "Lets the UI give its textures back to the content system (once, however often it runs)")
      .doc("LoadPanePackage",
           "Registers the UI package described at address, packageName the prefix of its files")
      .doc("ReleasePanePackage",
           "Removes the UI package of that name; its textures go back to the content system")
      .doc("PreloadJS", "Loads every script of the label into the script cache; true when all loaded")
      .doc("LoadTemplate", "The object template at the address, or null when it did not load")
      .doc("LoadMusicAsset", "The audio clip at the address, or null when it did not load")
      .doc("LoadSprite", "The sprite at the address, or null when it did not load")
      .doc("LoadAllConfigBytes", "Loads every configuration table, each under its asset name + \".json\"")
      .doc("LoadConfig", "The configuration table under that key, or null")
      .doc("ReleaseConfigAsset", "Gives the configuration table back; an unknown key throws")
      .doc("GetStatusSummary", "A summary of the content system's state; empty")
      .doc("UnloadScene",
           "Unloads a scene LoadScene gave, giving its content back unless autoReleaseHandler is false");
}

// The engine's two modes as scripts name them.
struct SceneLoadModes {};
void BindSceneLoadModes(js::ClassBuilder<SceneLoadModes>& c) {
  c.constant("Single", static_cast<int32_t>(SceneLoadMode::Single))
      .constant("Additive", static_cast<int32_t>(SceneLoadMode::Additive))
      .doc("", "How LoadScene adds a scene")
      .doc("Single", "In place of the loaded scenes")
      .doc("Additive", "Beside the loaded scenes");
}

void BindAsset(js::ClassBuilder<Asset>& c) {
  c.property<&Asset::Name>("name").doc("", "Content loaded by address").doc("name", "The asset's name");
}

// A copy: the script may keep or change it without touching the loaded asset.
js::ArrayBuffer TextBytes(const TextAsset& asset) { return {{asset.Bytes().begin(), asset.Bytes().end()}}; }

void BindTextAsset(js::ClassBuilder<TextAsset>& c) {
  c.base<Asset>()
      .property<&TextAsset::Text>("text")
      .extensionMethod<&TextBytes>("ToArrayBuffer")
      .doc("", "A text or data file of the content")
      .doc("text", "The contents as UTF-8 text")
      .doc("ToArrayBuffer", "A copy of the contents' bytes");
}

void BindTexture(js::ClassBuilder<Texture2D>& c) {
  c.base<Asset>()
      .property<&Texture2D::Width>("width")
      .property<&Texture2D::Height>("height")
      .doc("", "An image of the content")
      .doc("width", "Pixels across")
      .doc("height", "Pixels up");
}

void BindSpriteRect(js::ClassBuilder<SpriteRect>& c) {
  c.readonly<&SpriteRect::x>("x")
      .readonly<&SpriteRect::y>("y")
      .readonly<&SpriteRect::width>("width")
      .readonly<&SpriteRect::height>("height")
      .doc("", "Where a sprite lies in its texture, in pixels from the bottom left")
      .doc("x", "The left edge")
      .doc("y", "The bottom edge")
      .doc("width", "The width")
      .doc("height", "The height");
}

void BindSprite(js::ClassBuilder<Sprite>& c) {
  c.base<Asset>()
      .property<&Sprite::Texture>("texture")
      .property<&Sprite::Rect>("rect")
      .property<&Sprite::Pivot>("pivot")
      .property<&Sprite::PixelsPerUnit>("pixelsPerUnit")
      .doc("", "A region of a texture drawn as one picture")
      .doc("texture", "The texture it lies in")
      .doc("rect", "Where it lies in the texture")
      .doc("pivot", "The point of the sprite that its position stands for")
      .doc("pixelsPerUnit", "Texture pixels per world unit");
}

void BindAudioClip(js::ClassBuilder<AudioClip>& c) {
  c.base<Asset>()
      .property<&AudioClip::Channels>("channels")
      .property<&AudioClip::Frequency>("frequency")
      .property<&AudioClip::Length>("length")
      .doc("", "Sound of the content")
      .doc("channels", "Interleaved channels: 1 mono, 2 stereo")
      .doc("frequency", "Samples per second")
      .doc("length", "Seconds");
}

// The new object tree, in the active scene or under `parent`.
SceneObject& Instantiate(const ObjectTemplate& objectTemplate, SceneObject* parent) {
  return objectTemplate.Instantiate(parent);
}

void BindObjectTemplate(js::ClassBuilder<ObjectTemplate>& c) {
  c.base<Asset>()
      .extensionMethod<&Instantiate>("Instantiate", {{"parent", static_cast<SceneObject*>(nullptr)}})
      .doc("", "A tree of scene objects to make copies of")
      .doc("Instantiate", "A new copy in the active scene, or under parent");
}

// Scenes reach scripts only through what LoadScene gives them.
void BindScene(js::ClassBuilder<keelson::engine::Scene>& c) {
  c.property<&keelson::engine::Scene::Name>("name")
      .property<&keelson::engine::Scene::IsLoaded>("isLoaded")
      .doc("", "A scene of the content")
      .doc("name", "The scene's name")
      .doc("isLoaded", "Whether it is loaded");
}

void BindSceneInstance(js::ClassBuilder<SceneInstance>& c) {
  c.property<&SceneInstance::Valid>("isValid")
      .property<&SceneInstance::Scene>("scene")
      .property<&SceneInstance::IsActivated>("isActivated")
      .method<&SceneInstance::Activate>("Activate")
      .doc("", "What LoadScene gives: the loaded scene, for UnloadScene")
      .doc("isValid", "Whether it stands for a loaded scene")
      .doc("scene", "The scene; null until activated and once unloaded")
      .doc("isActivated", "Whether its objects have been built")
      .doc("Activate",
           "Builds a scene loaded without activation; throws when the load failed or it is active");
}

}  // namespace

void SetPreloadJS(PreloadJSFunction preload) { gPreloadJS = preload; }

void RegisterContentTypes(js::TypeRegistry& registry) {
  js::AddType<ResourceManager>(registry, "Keelson.ResourceManager", &BindResourceManager);
  js::AddType<SceneLoadModes>(registry, "Engine.SceneLoadMode", &BindSceneLoadModes);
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
