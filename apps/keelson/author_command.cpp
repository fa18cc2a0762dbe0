/*
 * Carries out keelson author: reads a scene description, builds its objects in an engine, changes
 * them by the requested commands, saves them, and draws pictures on request. RunAuthor holds the
 * sequence and owns the screen, content system and engine. The helpers find objects in the built
 * tree or do one step, and report failure by throwing, which RunAuthor turns into a message and
 * exit code 1. The commands work on the same AreaMap one after another, so points made by one are
 * there for the next. The scene file is written once, after the last command.
 */
#include "author_command.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "content/content_host.h"
#include "platform/assets/content_system.h"
#include "platform/display/display.h"
#include "platform/engine/application.h"
#include "platform/render/png_file.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_saver.h"
#include "platform/engine/atomic_file.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/tilemap/tile_layer.h"
#include "platform/tilemap/tile_map_group.h"
#include "world/authoring/area_map.h"
#include "world/authoring/export_map_png.h"
#include "world/authoring/gizmos.h"

namespace keelson::host {
namespace {

std::string ReadScene(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Depth first: an object is tried before its children, and its whole subtree before the next
// sibling. With several matches the first in that order wins; with none the result is null.
template <class T>
T* FindComponent(std::span<engine::SceneObject* const> objects) {
  for (auto* object : objects) {
    if (auto* found = object->GetComponent<T>()) return found;
    if (auto* found = FindComponent<T>(object->Children())) return found;
  }
  return nullptr;
}

// Searches in the same order as FindComponent, so of two objects with one name the earlier is
// found and the later cannot be reached by name.
engine::SceneObject* FindNamed(std::span<engine::SceneObject* const> objects, const std::string& name) {
  for (auto* object : objects) {
    if (object->Name() == name) return object;
    if (auto* found = FindNamed(object->Children(), name)) return found;
  }
  return nullptr;
}

// Settles on the first object of that name: if it lacks the component this throws, even when
// another object of the same name has it. The string in type serves only the message.
template <class T>
T& ComponentOfNamed(std::span<engine::SceneObject* const> roots, const std::string& name, const char* type,
                    const std::string& origin) {
  engine::SceneObject* object = FindNamed(roots, name);
  if (!object) throw std::runtime_error("no object named '" + name + "' in " + origin);
  T* component = object->GetComponent<T>();
  if (!component) throw std::runtime_error("the object '" + name + "' has no " + type);
  return *component;
}

// Looks only at the direct children of pointParent's owner. An unset pointParent ends in the same
// error as an unknown name.
engine::SceneObject& PointNamed(world::AreaMap& map, const std::string& name) {
  if (map.pointParent)
    for (auto* point : map.pointParent->Owner().Children())
      if (point->Name() == name) return *point;
  throw std::runtime_error("no point named '" + name + "' under the AreaMap's pointParent");
}

// Expects command lists as ParseAuthor makes them: a known first word, and for move-point three
// more. The last branch takes any other word for move-point, so a new command needs its own branch
// before it.
void Run(world::AreaMap& map, const std::vector<std::string>& command) {
  if (command[0] == "copy-area") {
    map.CopyArea();
  } else if (command[0] == "area-to-point") {
    map.Area2Point();
  } else if (command[0] == "point-to-area") {
    map.point2Area();
  } else {  // move-point NAME X Y, checked by the command line
    PointNamed(map, command[1]).GetTransform().SetPosition({std::stof(command[2]), std::stof(command[3]), 0});
  }
}

// Local content answers in well under this; a load still out after it is stuck, not slow.
constexpr auto kAssetLoadLimit = std::chrono::seconds(120);

// The assets the scene names, from the content as keelson run --content reads it: frames run until
// they are here. Held until the handle is released.
assets::OperationHandle<assets::ResolvedAssets> LoadAssets(const CommandLine& line,
                                                           const assets::SceneDescription& description,
                                                           engine::Engine& engine) {
  std::error_code ec;
  if (!std::filesystem::exists(line.content, ec))
    throw std::runtime_error("the content folder or catalog '" + line.content.string() + "' does not exist");
  Keelson::ContentOptions options;
  options.content = line.content;
  Keelson::StartContentSystem(options);
  auto loading = assets::ContentSystem::Current().LoadDescribedAssetsAsync(
      std::make_shared<const assets::SceneDescription>(description));
  const auto deadline = std::chrono::steady_clock::now() + kAssetLoadLimit;
  // RunAuthor loads before it builds the scene, so these frames run without the scene's objects
  // and cannot move them.
  while (!loading.State()->IsDone()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the scene's assets did not load from " + line.content.string());
    engine.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  engine.Step(1.0 / 60);  // the load's continuations
  if (loading.Status() != assets::OperationStatus::Succeeded)
    throw std::runtime_error("the scene's assets cannot be loaded from " + line.content.string() + ": " +
                             loading.Error());
  return loading;
}

// A scene that names no assets never starts the content system, and an exception may come before
// it starts, so the destructor asks first.
struct ContentEnd {
  ~ContentEnd() {
    if (assets::ContentSystem::Exists()) assets::ContentSystem::Uninstall();
  }
};

// One frame of the scene as the game would show it, its gizmos over it, read back as PNG.
void DrawGizmos(display::Display& screen, engine::Engine& engine, const std::filesystem::path& path) {
  render::GlRenderer& renderer = screen.GetGraphics().Renderer();
  engine.Step(1.0 / 60);
  render::WritePng(path, renderer.ScreenWidth(), renderer.ScreenHeight(), renderer.ReadScreen());
}

// The tile map's preview, by the scene's ExportMapPng or one made for the export.
void ExportMap(std::span<engine::SceneObject* const> roots, const CommandLine::MapExport& request,
               display::Display& screen, engine::Engine& engine, const std::string& origin) {
  const auto& layer = ComponentOfNamed<tilemap::TileLayer>(roots, request.tilemap, "TileLayer", origin);
  // An empty group means that the command line named none, and becomes null here.
  const tilemap::TileMapGroup* group =
      request.group.empty() ? nullptr
                            : &ComponentOfNamed<tilemap::TileMapGroup>(roots, request.group, "TileMapGroup", origin);
  world::ExportMapPng* exporter = FindComponent<world::ExportMapPng>(roots);
  // The scene is already saved when this runs, so an exporter added here stays out of the written
  // file.
  if (!exporter) exporter = &engine::SceneObject::Create("ExportMapPng").AddComponent<world::ExportMapPng>();
  render::GlRenderer& renderer = screen.GetGraphics().Renderer();
  // The callback gets the target to fill: one frame is stepped to draw it, and only then are its
  // pixels read.
  const engine::Image picture =
      exporter->CreateTilemapGroupPreviewTexture(layer, group, [&](const engine::RenderTexture& target) {
        engine.Step(1.0 / 60);
        return renderer.ReadPixels(target);
      });
  render::WritePng(request.out, picture.width, picture.height, picture.rgba);
}

}  // namespace

int RunAuthor(const CommandLine& line) {
  const std::string origin = line.authorScene.string();
  try {
    const auto description = assets::SceneDescription::Parse(ReadScene(line.authorScene), origin, false);
    // Set before BuildObjects, so the scene's components are created with editor mode already on.
    engine::Application::SetEditor(true);
    // The screen outlives the engine, whose render systems draw through it.
    std::unique_ptr<display::Display> screen;
    // Only pictures need a screen; commands alone run without opening one.
    if (!line.authorGizmos.empty() || line.authorMapExport)
      screen = display::Display::OpenHeadless({line.width, line.height, 96, std::nullopt});
    const ContentEnd contentEnd;  // after the engine, whose objects hold the assets
    engine::Engine engine;
    if (screen) {
      screen->Install(engine);
      world::AddGizmos(engine);
    }
    assets::ResolvedAssets loaded;
    if (!description.assets.empty()) loaded = LoadAssets(line, description, engine).Result();
    const auto roots = assets::BuildObjects(description, loaded, origin);
    if (!line.authorCommands.empty()) {
      world::AreaMap* map = FindComponent<world::AreaMap>(roots);
      if (!map) throw std::runtime_error(origin + " has no AreaMap");
      // A command that throws skips the write below, so a run of commands is saved whole or not at
      // all.
      for (const auto& command : line.authorCommands) Run(*map, command);
    }
    // A picture alone changes nothing to write. The scene is saved before its frame is drawn: that
    // frame starts its components, which move what they steer.
    if (!line.authorCommands.empty()) {
      const auto saved = assets::SaveObjects(roots, assets::IdsFromDescription(description, roots),
                                             description.assets, loaded);
      engine::WriteFileAtomically(line.authorOut.empty() ? line.authorScene : line.authorOut,
                                  assets::ToJson(saved));
    }
    // A picture that fails from here on still makes the result 1, with the changed scene already
    // written.
    if (!line.authorGizmos.empty()) DrawGizmos(*screen, engine, line.authorGizmos);
    if (line.authorMapExport) ExportMap(roots, *line.authorMapExport, *screen, engine, origin);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keelson author: %s\n", e.what());
    return 1;
  }
}

}  // namespace keelson::host
