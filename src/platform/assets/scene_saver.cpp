/*
 * Turns live scene objects back into a description, turns a description into JSON text, and clones
 * a live object tree. Saving and cloning both read component fields through EachComponent, with a
 * context that puts names in place of object and asset pointers: SaveContext gives out lasting ids
 * and asset references, CopyContext gives out table indexes that it resolves itself right
 * afterwards. A save writes every tree before it fills in ids, because a reference can create one.
 * A clone builds the bare tree first, then adds components, and is activated last.
 */
#include "platform/assets/scene_saver.h"

#include <set>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

// Pairs described and live children by position and stops at the shorter list, so the live
// children have to stand in the description's order. Objects without an id in the description get
// no entry.
void CollectIds(const ObjectDescription& description, engine::SceneObject& object, ObjectIds& ids) {
  if (!description.id.empty()) ids[&object] = description.id;
  const auto& children = object.Children();
  for (size_t i = 0; i < description.children.size() && i < children.size(); ++i)
    CollectIds(description.children[i], *children[i], ids);
}

// A parent comes before its descendants, and siblings keep their order.
void CollectTree(engine::SceneObject& object, std::vector<engine::SceneObject*>& objects) {
  objects.push_back(&object);
  for (auto* child : object.Children()) CollectTree(*child, objects);
}

std::string Where(const engine::SceneObject& object) { return "object '" + object.Name() + "'"; }

// Writes the registered components of `object` through `context`, one at a time: `write` gets each
// component's type and its fields' values.
template <class Write>
void EachComponent(const engine::SceneObject& object, const ComponentRegistry& registry,
                   const FieldWriteContext& context, Write&& write) {
  for (const auto& component : object.Components()) {
    const ComponentType* type = registry.TypeOf(*component);
    // A component whose type is not registered is passed over, so it appears neither in a save nor
    // in a duplicate.
    if (!type) continue;
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& field : type->FieldNames()) {
      nlohmann::json value;
      try {
        value = type->GetField(*component, field, context);
      } catch (const ContentError& e) {
        throw ContentError(Where(object) + ": " + e.what());
      }
      // A null value means the field is left out, so whoever applies these fields later does not
      // set it at all.
      if (!value.is_null()) fields[field] = std::move(value);
    }
    write(*type, *component, std::move(fields));
  }
}

class SaveContext final : public FieldWriteContext {
 public:
  SaveContext(std::span<engine::SceneObject* const> roots, const ObjectIds& ids,
              const std::vector<AssetReference>& references, const ResolvedAssets& loaded)
      : ids_(ids) {
    for (auto* root : roots) CollectTree(*root, objects_);
    saved_.insert(objects_.begin(), objects_.end());
    // Ids handed in by the caller are reserved up front, so a generated id cannot collide with one
    // that is first met later.
    for (const auto& [object, id] : ids_) taken_.insert(id);
    // References and loaded assets match by index. When several references loaded the same asset,
    // emplace keeps the first of them.
    for (size_t i = 0; i < references.size() && i < loaded.size(); ++i)
      if (loaded[i]) assets_.emplace(loaded[i].get(), references[i]);
  }
  const std::vector<engine::SceneObject*>& Objects() const { return objects_; }
  std::vector<AssetReference>& Used() { return used_; }

  // Gives an object its id the first time something refers to it, and the same id from then on.
  // The name is tried first, then a numbered form: with "Boat" and "Boat-2" taken, another object
  // named Boat becomes "Boat-3". An object outside the saved trees that has no id cannot be
  // referred to and throws.
  std::string IdOf(const engine::SceneObject& object) const override {
    if (auto it = ids_.find(&object); it != ids_.end()) return it->second;
    if (!saved_.contains(&object))
      throw ContentError("refers to '" + object.Name() + "', which is not among the saved objects");
    std::string id = object.Name();
    for (int n = 2; taken_.contains(id); ++n) id = object.Name() + "-" + std::to_string(n);
    taken_.insert(id);
    ids_[&object] = id;
    return id;
  }
  AssetReference ReferenceOf(const std::shared_ptr<Asset>& asset) const override {
    auto it = assets_.find(asset.get());
    if (it == assets_.end())
      throw ContentError("holds the asset '" + asset->Name() + "', which no asset reference loaded");
    // Keeps each reference once, in the order of first use; this list becomes the saved
    // description's assets.
    if (std::find(used_.begin(), used_.end(), it->second) == used_.end()) used_.push_back(it->second);
    return it->second;
  }
  const ObjectIds& Ids() const { return ids_; }

 private:
  std::vector<engine::SceneObject*> objects_;
  std::set<const engine::SceneObject*> saved_;
  // Mutable because the context's methods are const and yet create ids while fields are written.
  // It is a copy, so the caller's map does not change; the complete set is read back through Ids.
  mutable ObjectIds ids_;
  mutable std::set<std::string> taken_;
  std::map<const Asset*, AssetReference> assets_;
  mutable std::vector<AssetReference> used_;
};

// Leaves each id empty for GiveIds to fill in, since an object saved early may be referred to only
// by a later one.
ObjectDescription SaveTree(const engine::SceneObject& object, const ComponentRegistry& registry,
                           const SaveContext& context) {
  ObjectDescription saved;
  saved.name = object.Name();
  saved.active = object.ActiveSelf();
  const auto& transform = object.GetTransform();
  saved.position = transform.LocalPosition();
  saved.rotation = transform.LocalEulerAngles();
  saved.scale = transform.LocalScale();
  EachComponent(object, registry, context,
                [&](const ComponentType& type, const engine::Component& component, nlohmann::json fields) {
                  saved.components.push_back({type.Name(), component.Enabled(), std::move(fields)});
                });
  for (const auto* child : object.Children()) saved.children.push_back(SaveTree(*child, registry, context));
  return saved;
}

// Ids are known only once every reference is written.
void GiveIds(ObjectDescription& saved, const engine::SceneObject& object, const ObjectIds& ids) {
  if (auto it = ids.find(&object); it != ids.end()) saved.id = it->second;
  // Indexing the live children relies on SaveTree having added one saved child for each of them in
  // the same order, with the hierarchy unchanged since.
  for (size_t i = 0; i < saved.children.size(); ++i) GiveIds(saved.children[i], *object.Children()[i], ids);
}

nlohmann::json Floats(engine::Vector3 v) {
  return {detail::FloatJson(v.x), detail::FloatJson(v.y), detail::FloatJson(v.z)};
}

// Leaves out whatever equals the defaults of ObjectDescription, such as a scale of 1, 1, 1 or an
// active state of true. Changing a default there without changing it here would alter what the
// omitted key means. The name is written even when empty.
nlohmann::json ObjectJson(const ObjectDescription& object) {
  nlohmann::json json = nlohmann::json::object();
  if (!object.id.empty()) json["id"] = object.id;
  json["name"] = object.name;
  if (!object.active) json["active"] = false;
  if (object.position != engine::Vector3{}) json["position"] = Floats(object.position);
  if (object.rotation != engine::Vector3{}) json["rotation"] = Floats(object.rotation);
  if (object.scale != engine::Vector3{1, 1, 1}) json["scale"] = Floats(object.scale);
  for (const auto& component : object.components) {
    nlohmann::json c = {{"type", component.type}};
    if (!component.enabled) c["enabled"] = false;
    if (!component.fields.empty()) c["fields"] = component.fields;
    // The first push_back turns the missing key into an array, so an object without components
    // gets no such key; children below work the same way.
    json["components"].push_back(std::move(c));
  }
  for (const auto& child : object.children) json["children"].push_back(ObjectJson(child));
  return json;
}

// Object ids of a live copy are indexes into a table of the objects written; assets travel as they are.
class CopyContext final : public FieldWriteContext, public FieldContext {
 public:
  explicit CopyContext(std::map<const engine::SceneObject*, engine::SceneObject*> copies)
      : copies_(std::move(copies)) {}

  // Each call appends an entry, even for an object seen before, and returns its index: the first
  // call gives "0", the second "1". The const_cast lets Object hand the same pointer back as a
  // mutable reference.
  std::string IdOf(const engine::SceneObject& object) const override {
    objects_.push_back(const_cast<engine::SceneObject*>(&object));
    return std::to_string(objects_.size() - 1);
  }
  AssetReference ReferenceOf(const std::shared_ptr<Asset>& asset) const override {
    assets_.push_back(asset);
    return {std::to_string(assets_.size() - 1), std::nullopt};
  }
  // A reference to an object inside the copied tree is redirected to its copy, while one to an
  // object outside still points at the original.
  engine::SceneObject& Object(std::string_view id) const override {
    engine::SceneObject* object = objects_.at(std::stoul(std::string(id)));
    auto copy = copies_.find(object);
    return copy == copies_.end() ? *object : *copy->second;
  }
  // The requested type is ignored because the shared pointer itself was stored, so the copy shares
  // the asset with its source.
  std::shared_ptr<Asset> AssetAt(std::string_view address, std::optional<AssetType>) const override {
    return assets_.at(std::stoul(std::string(address)));
  }

 private:
  std::map<const engine::SceneObject*, engine::SceneObject*> copies_;
  mutable std::vector<engine::SceneObject*> objects_;
  mutable std::vector<std::shared_ptr<Asset>> assets_;
};

engine::SceneObject& CopyTree(const engine::SceneObject& source, engine::SceneObject* parent,
                              std::map<const engine::SceneObject*, engine::SceneObject*>& copies) {
  engine::SceneObject& copy = engine::SceneObject::Create(source.Name());
  if (!parent) copy.SetActive(false);  // until its fields are set, as a built scene is
  if (parent) copy.SetParent(parent, false);
  // A child can take its own state at once, since the root above it stays inactive until Duplicate
  // has finished.
  if (parent) copy.SetActive(source.ActiveSelf());
  copy.SetLayer(source.Layer());
  const auto& from = source.GetTransform();
  auto& to = copy.GetTransform();
  to.SetLocalPosition(from.LocalPosition());
  to.SetLocalRotation(from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  copies[&source] = &copy;
  for (const auto* child : source.Children()) CopyTree(*child, &copy, copies);
  return copy;
}

}  // namespace

ObjectIds IdsFromDescription(const SceneDescription& description, std::span<engine::SceneObject* const> roots) {
  ObjectIds ids;
  for (size_t i = 0; i < description.roots.size() && i < roots.size(); ++i)
    CollectIds(description.roots[i], *roots[i], ids);
  return ids;
}

SceneDescription SaveObjects(std::span<engine::SceneObject* const> roots, const ObjectIds& ids,
                             const std::vector<AssetReference>& references, const ResolvedAssets& loaded,
                             const ComponentRegistry& registry) {
  SaveContext context(roots, ids, references, loaded);
  SceneDescription saved;
  for (const auto* root : roots) saved.roots.push_back(SaveTree(*root, registry, context));
  // A separate pass after all roots are written: the second root may refer to an object in the
  // first, which gets its id only then.
  for (size_t i = 0; i < roots.size(); ++i) GiveIds(saved.roots[i], *roots[i], context.Ids());
  saved.assets = context.Used();
  return saved;
}

std::string ToJson(const SceneDescription& description) {
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& root : description.roots) objects.push_back(ObjectJson(root));
  return nlohmann::json{{"objects", std::move(objects)}}.dump(2) + "\n";
}

engine::SceneObject& Duplicate(engine::SceneObject& source, const ComponentRegistry& registry) {
  std::map<const engine::SceneObject*, engine::SceneObject*> copies;
  // The whole tree is copied before any component is added, so a field that refers to an object
  // further down already finds its copy in the map.
  engine::SceneObject& copy = CopyTree(source, nullptr, copies);
  try {
    if (source.Parent()) copy.SetParent(source.Parent(), false);
    // The context takes its own copy of the map, so it has to be made after CopyTree has filled
    // it; the loop below still looks up targets in the original.
    CopyContext context(copies);
    std::vector<engine::SceneObject*> sources;
    CollectTree(source, sources);
    for (auto* from : sources) {
      engine::SceneObject& to = *copies.at(from);
      EachComponent(*from, registry, context,
                    [&](const ComponentType& type, const engine::Component& component, nlohmann::json fields) {
                      engine::Component& added = type.AddTo(to);
                      added.SetEnabled(component.Enabled());
                      for (const auto& [field, value] : fields.items()) {
                        try {
                          type.SetField(added, field, value, context);
                        } catch (const ContentError& e) {
                          throw ContentError(Where(*from) + ": " + e.what());
                        }
                      }
                    });
    }
  } catch (...) {
    // Destroying the root of the copy removes the partly built tree before the error reaches the
    // caller.
    copy.DestroyImmediate();
    throw;
  }
  // Comes last so that components come to life with their fields already set.
  copy.SetActive(source.ActiveSelf());
  return copy;
}

}  // namespace keelson::assets
