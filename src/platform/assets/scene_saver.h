#pragma once
// Scene objects back into descriptions, and live copies of objects, both through the component
// registry's fields. An object keeps its name, active state and local transform; of its components,
// those of a registered type, each with every registered field (an empty reference is left out, so the
// field keeps its default). Main thread only.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/component_registry.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"

namespace keelson::assets {

using ObjectIds = std::map<const engine::SceneObject*, std::string>;

// The ids a description gave the objects built from it (BuildObjects' roots, in its order).
ObjectIds IdsFromDescription(const SceneDescription& description, std::span<engine::SceneObject* const> roots);

// `ids` names the objects that have ids; an object referred to without one is given its name, made
// unique with "-2", "-3"... `loaded` pairs each asset reference with the asset it loaded (as
// BuildObjects was given them). Throws ContentError naming the object and field when a field refers to
// an object outside the roots or to an asset no reference loaded.
SceneDescription SaveObjects(std::span<engine::SceneObject* const> roots, const ObjectIds& ids,
                             const std::vector<AssetReference>& references, const ResolvedAssets& loaded,
                             const ComponentRegistry& registry = ComponentRegistry::Global());

// The description as the JSON text Parse reads: keys at their defaults are left out.
std::string ToJson(const SceneDescription& description);

// A copy of the object with its children and their registered components, beside it under the same
// parent. References to objects of the copied tree go to their copies, others stay as they are; assets
// are shared. Throws ContentError as SaveObjects does, leaving nothing behind.
engine::SceneObject& Duplicate(engine::SceneObject& source,
                               const ComponentRegistry& registry = ComponentRegistry::Global());

}  // namespace keelson::assets
