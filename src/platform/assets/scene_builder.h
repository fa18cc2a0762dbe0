#pragma once
// Builds the scene objects of a description through the engine, all or nothing: objects and their
// hierarchy first (inactive), then components, then field values (so references reach every object of
// the description), and only then each root is given its own active state, so that components run
// their creation hooks with their fields already set. A failure destroys what was built.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/assets/component_registry.h"
#include "platform/assets/scene_description.h"
#include "platform/engine/scene_object.h"

namespace keelson::assets {

// The assets loaded for a description, one for each of its asset references, in the same order.
using ResolvedAssets = std::vector<std::shared_ptr<Asset>>;

// Creates the roots in the active scene, under `parent` when it is given. Throws ContentError naming
// `origin`, the object and the component or field at fault.
std::vector<engine::SceneObject*> BuildObjects(
    const SceneDescription& description, const ResolvedAssets& assets, std::string_view origin,
    engine::SceneObject* parent = nullptr, const ComponentRegistry& registry = ComponentRegistry::Global());

// The same, but every root is left inactive; ActivateRoots then gives each its own active state.
std::vector<engine::SceneObject*> BuildInactive(
    const SceneDescription& description, const ResolvedAssets& assets, std::string_view origin,
    engine::SceneObject* parent = nullptr, const ComponentRegistry& registry = ComponentRegistry::Global());
void ActivateRoots(const SceneDescription& description, const std::vector<engine::SceneObject*>& roots);

// Checks, without building anything, that every component type and field of the description is
// registered. Throws ContentError naming `origin`, the object and what is unknown.
void CheckComponents(const SceneDescription& description, std::string_view origin,
                     const ComponentRegistry& registry = ComponentRegistry::Global());

}  // namespace keelson::assets
