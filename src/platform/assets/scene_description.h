#pragma once
// Scenes and object templates are data: a JSON description of scene objects.
//   {"objects": [ OBJECT, ... ]}     a scene: any number of root objects
//   {"object": OBJECT}               an object template: one root object
// where OBJECT is
//   {"id": "boat", "name": "Boat", "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//    "components": [{"type": "BoatController", "enabled": true, "fields": {"speed": 2.5,
//                     "hull": {"ref": "hull"}, "sails": [{"ref": "sail0"}], "icon": {"asset": "ui/boat.png",
//                     "type": "sprite"}}}],
//    "children": [ OBJECT, ... ]}
// Every key but "name" is optional. {"ref": ID} names another object of the same description by its
// "id"; {"asset": ADDRESS} names an asset of the content system, loaded before the objects are built
// (as "type", else as the type the content system stores it as).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_type.h"
#include "platform/engine/math.h"

namespace keelson::assets {

struct ComponentDescription {
  std::string type;
  bool enabled = true;
  nlohmann::json fields = nlohmann::json::object();
};

struct ObjectDescription {
  std::string id;
  std::string name;
  bool active = true;
  engine::Vector3 position;
  engine::Vector3 rotation;
  engine::Vector3 scale{1, 1, 1};
  std::vector<ComponentDescription> components;
  std::vector<ObjectDescription> children;
};

struct AssetReference {
  std::string address;
  std::optional<AssetType> type;
  friend bool operator==(const AssetReference&, const AssetReference&) = default;
};

// Limits on one description: it comes from downloaded content.
inline constexpr int kMaxObjectDepth = 64;  // levels of nested children
inline constexpr int kMaxValueDepth = 256;  // levels of arrays and objects inside one field
inline constexpr size_t kMaxDescriptionObjects = 100'000;
// Together these bound the memory one description takes while it is read to about 100 MiB.
inline constexpr size_t kMaxDescriptionBytes = size_t{16} << 20;
inline constexpr size_t kMaxDescriptionValues = 500'000;

struct SceneDescription {
  std::vector<ObjectDescription> roots;
  // Every distinct asset the fields name, in the order they first appear.
  std::vector<AssetReference> assets;

  // Throws ContentError naming `origin` and what is wrong: structure, duplicate ids, references to ids
  // that do not exist, a limit above passed, a number beyond float range in a transform. `singleRoot`:
  // the template form.
  static SceneDescription Parse(std::string_view json, std::string_view origin, bool singleRoot);
};

}  // namespace keelson::assets
