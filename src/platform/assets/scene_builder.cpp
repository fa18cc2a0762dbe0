/*
 * Turns a scene description into live engine objects. CheckComponents rejects unknown component
 * types and fields before anything is created. BuildInactive then makes three passes: the objects,
 * their components, and last the field values, which BuildContext lets refer to objects by id and
 * to loaded assets. The roots stay inactive throughout; BuildObjects gives them their described
 * state at the end, while a caller of BuildInactive does so later through ActivateRoots.
 */
#include "platform/assets/scene_builder.h"

#include <map>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

// An object with its description, which is borrowed and must outlive the build. `components` fills
// in the order of the description's list, so that equal indices match in the field pass.
struct Built {
  const ObjectDescription* description;
  engine::SceneObject* object;
  std::vector<engine::Component*> components;
};

class BuildContext final : public FieldContext {
 public:
  BuildContext(const SceneDescription& description, const ResolvedAssets& assets)
      : description_(description), assets_(assets) {}

  engine::SceneObject& Object(std::string_view id) const override {
    auto it = objects_.find(id);
    if (it == objects_.end())
      throw ContentError("refers to the id '" + std::string(id) + "', which no object has");
    return *it->second;
  }

  // The resolved assets run parallel to the description's asset list, so the position found in one
  // picks from the other. Address and type must both match: a request without a type finds just an
  // entry listed without one.
  std::shared_ptr<Asset> AssetAt(std::string_view address, std::optional<AssetType> type) const override {
    for (size_t i = 0; i < description_.assets.size() && i < assets_.size(); ++i)
      if (description_.assets[i].address == address && description_.assets[i].type == type) return assets_[i];
    throw ContentError("refers to the asset '" + std::string(address) + "', which was not loaded");
  }

  // An object without an id cannot be referred to; when an id repeats, the later object takes it.
  void Add(const std::string& id, engine::SceneObject& object) {
    if (!id.empty()) objects_[id] = &object;
  }

 private:
  const SceneDescription& description_;
  const ResolvedAssets& assets_;
  // std::less<> lets a string_view be looked up without building a string.
  std::map<std::string, engine::SceneObject*, std::less<>> objects_;
};

void CreateTree(const ObjectDescription& description, engine::SceneObject* parent, BuildContext& context,
                std::vector<Built>& built) {
  engine::SceneObject& object = engine::SceneObject::Create(description.name);
  if (!parent) object.SetActive(false);  // the root stays inactive until everything is in place
  if (parent) object.SetParent(parent, false);
  if (parent) object.SetActive(description.active);
  auto& transform = object.GetTransform();
  transform.SetLocalPosition(description.position);
  transform.SetLocalEulerAngles(description.rotation);
  transform.SetLocalScale(description.scale);
  context.Add(description.id, object);
  // Parent before children, so a root is the first entry that its tree adds.
  built.push_back({&description, &object, {}});
  for (const auto& child : description.children) CreateTree(child, &object, context, built);
}

std::string Where(std::string_view origin, const Built& item) {
  return std::string(origin) + ": object '" + item.object->Name() + "'";
}

void CheckTree(const ObjectDescription& object, std::string_view origin, const ComponentRegistry& registry) {
  std::string where = std::string(origin) + ": object '" + object.name + "'";
  for (const auto& component : object.components) {
    const ComponentType* type = registry.Find(component.type);
    if (!type) throw ContentError(where + " has the unknown component type '" + component.type + "'");
    for (const auto& [field, value] : component.fields.items())
      if (!type->HasField(field))
        throw ContentError(where + ": " + component.type + " has no field '" + field + "'");
  }
  for (const auto& child : object.children) CheckTree(child, origin, registry);
}

}  // namespace

void CheckComponents(const SceneDescription& description, std::string_view origin,
                     const ComponentRegistry& registry) {
  for (const auto& root : description.roots) CheckTree(root, origin, registry);
}

std::vector<engine::SceneObject*> BuildObjects(const SceneDescription& description,
                                               const ResolvedAssets& assets, std::string_view origin,
                                               engine::SceneObject* parent,
                                               const ComponentRegistry& registry) {
  auto roots = BuildInactive(description, assets, origin, parent, registry);
  ActivateRoots(description, roots);
  return roots;
}

// Pairs by position, so `roots` must come from the same description, in its order and no longer
// than its list.
void ActivateRoots(const SceneDescription& description, const std::vector<engine::SceneObject*>& roots) {
  for (size_t i = 0; i < roots.size(); ++i) roots[i]->SetActive(description.roots[i].active);
}

std::vector<engine::SceneObject*> BuildInactive(const SceneDescription& description,
                                                const ResolvedAssets& assets, std::string_view origin,
                                                engine::SceneObject* parent,
                                                const ComponentRegistry& registry) {
  // Must come first: the passes below use the result of registry.Find without a null test.
  CheckComponents(description, origin, registry);
  BuildContext context(description, assets);
  std::vector<Built> built;
  std::vector<engine::SceneObject*> roots;
  try {
    for (const auto& root : description.roots) {
      // Kept as an index, because `built` may reallocate while the tree is added.
      size_t first = built.size();
      CreateTree(root, nullptr, context, built);
      roots.push_back(built[first].object);
      // Attached only once its tree exists: CreateTree takes a null parent as the mark of a root
      // and leaves it inactive, which is also wanted for a root that goes under `parent`.
      if (parent) built[first].object->SetParent(parent, false);
    }
    for (auto& item : built)
      for (const auto& component : item.description->components) {
        engine::Component& added = registry.Find(component.type)->AddTo(*item.object);
        added.SetEnabled(component.enabled);
        item.components.push_back(&added);
      }
    // Starts after the last component has been added, so a field of the first object can refer to
    // the last object and find its components in place.
    for (auto& item : built)
      for (size_t i = 0; i < item.components.size(); ++i) {
        const ComponentDescription& component = item.description->components[i];
        const ComponentType* type = registry.Find(component.type);
        for (const auto& [field, value] : component.fields.items()) {
          try {
            type->SetField(*item.components[i], field, value, context);
          } catch (const ContentError& e) {
            throw ContentError(Where(origin, item) + ": " + e.what());
          }
        }
      }
  } catch (...) {
    for (auto* root : roots) root->DestroyImmediate();
    throw;
  }
  return roots;
}

}  // namespace keelson::assets
