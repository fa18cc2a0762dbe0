#include "author_command.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_saver.h"
#include "platform/engine/atomic_file.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "world/authoring/area_map.h"

namespace keelson::host {
namespace {

std::string ReadScene(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

world::AreaMap* FindAreaMap(engine::SceneObject& object) {
  if (auto* map = object.GetComponent<world::AreaMap>()) return map;
  for (auto* child : object.Children())
    if (auto* map = FindAreaMap(*child)) return map;
  return nullptr;
}

engine::SceneObject& PointNamed(world::AreaMap& map, const std::string& name) {
  if (map.pointParent)
    for (auto* point : map.pointParent->Owner().Children())
      if (point->Name() == name) return *point;
  throw std::runtime_error("no point named '" + name + "' under the AreaMap's pointParent");
}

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

}  // namespace

int RunAuthor(const CommandLine& line) {
  const std::string origin = line.authorScene.string();
  try {
    const auto description = assets::SceneDescription::Parse(ReadScene(line.authorScene), origin, false);
    if (!description.assets.empty())
      throw std::runtime_error(origin + " names assets ('" + description.assets[0].address +
                               "' first); author works on scenes without assets");
    engine::Engine engine;
    const auto roots = assets::BuildObjects(description, {}, origin);
    world::AreaMap* map = nullptr;
    for (auto* root : roots)
      if (!map) map = FindAreaMap(*root);
    if (!map) throw std::runtime_error(origin + " has no AreaMap");
    for (const auto& command : line.authorCommands) Run(*map, command);
    const auto saved = assets::SaveObjects(roots, assets::IdsFromDescription(description, roots), {}, {});
    engine::WriteFileAtomically(line.authorOut.empty() ? line.authorScene : line.authorOut, assets::ToJson(saved));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keelson author: %s\n", e.what());
    return 1;
  }
}

}  // namespace keelson::host
