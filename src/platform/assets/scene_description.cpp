/*
 * Turns the JSON text of a scene or object template into a SceneDescription, checking the
 * structure as it goes. SceneDescription::Parse applies the size limit and ParseJson, then hands
 * each root to one Parser, which recurses through the children and moves their field values out of
 * the JSON. On the way the parser gathers ids, references and assets across the roots. References
 * are checked only after the last root, since one may name an object that comes later. Component
 * types and field names are not looked up here.
 */
#include "platform/assets/scene_description.h"

#include <cmath>
#include <set>

#include "platform/assets/content_error.h"
#include "platform/assets/json_reader.h"
#include "platform/assets/printable.h"

namespace keelson::assets {
namespace {

using nlohmann::json;

// One instance serves one description: the object count, the ids and the seen assets run across
// its roots, so a fresh Parser is needed for each.
class Parser {
 public:
  explicit Parser(std::string_view origin) : origin_(origin) {}

  [[noreturn]] void Fail(const std::string& what) const { throw ContentError(origin_ + ": " + what); }

  // `value` is taken apart: its fields move into the description rather than being copied.
  ObjectDescription Object(json& value, const std::string& where, int depth) {
    if (!value.is_object()) Fail(where + " is not an object");
    // Roots are parsed at depth 1, so a root with 63 levels of descendants is accepted and a 64th
    // is refused; this also bounds the recursion.
    if (depth > kMaxObjectDepth)
      Fail("objects are nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    if (++objects_ > kMaxDescriptionObjects)
      Fail("has more than " + std::to_string(kMaxDescriptionObjects) + " objects");
    // Unknown keys are refused rather than skipped, so a misspelling such as "postion" is reported
    // instead of leaving the default in place.
    for (const auto& [key, v] : value.items())
      if (key != "id" && key != "name" && key != "active" && key != "position" && key != "rotation" &&
          key != "scale" && key != "components" && key != "children")
        Fail(where + " has the unknown key \"" + Printable(key) + "\"");
    ObjectDescription object;
    // contains comes first because operator[] on a non-const json would insert a null for a
    // missing key.
    if (!value.contains("name") || !value["name"].is_string()) Fail(where + " needs a string \"name\"");
    object.name = value["name"].get<std::string>();
    std::string named = where + " ('" + Printable(object.name) + "')";
    if (value.contains("id")) {
      // An empty id is refused because object.id stays empty when the key is absent.
      if (!value["id"].is_string() || value["id"].get<std::string>().empty())
        Fail(named + ": \"id\" must be a non-empty string");
      object.id = value["id"].get<std::string>();
      if (!ids_.insert(object.id).second)
        Fail(named + ": the id '" + Printable(object.id) + "' is used twice");
    }
    if (value.contains("active")) {
      if (!value["active"].is_boolean()) Fail(named + ": \"active\" must be true or false");
      object.active = value["active"].get<bool>();
    }
    // Each default comes from the member's own initialiser, so a missing "scale" stays 1, 1, 1.
    object.position = Vector(value, "position", named, object.position);
    object.rotation = Vector(value, "rotation", named, object.rotation);
    object.scale = Vector(value, "scale", named, object.scale);
    if (value.contains("components")) {
      if (!value["components"].is_array()) Fail(named + ": \"components\" must be an array");
      for (json& c : value["components"]) object.components.push_back(Component(c, named));
    }
    if (value.contains("children")) {
      if (!value["children"].is_array()) Fail(named + ": \"children\" must be an array");
      size_t i = 0;
      for (json& child : value["children"])
        object.children.push_back(Object(child, named + " child " + std::to_string(i++), depth + 1));
    }
    return object;
  }

  void CheckReferences() const {
    for (const auto& [id, where] : references_)
      if (!ids_.contains(id)) Fail(where + " refers to the id '" + Printable(id) + "', which no object has");
  }

  std::vector<AssetReference> assets;

 private:
  engine::Vector3 Vector(const json& value, const char* key, const std::string& where,
                         engine::Vector3 fallback) const {
    if (!value.contains(key)) return fallback;
    const json& v = value[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      Fail(where + ": \"" + key + "\" must be an array of 3 numbers");
    engine::Vector3 vector{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    // The check follows the conversion: 1e39 is finite as a double but becomes infinity as a
    // float.
    if (!std::isfinite(vector.x) || !std::isfinite(vector.y) || !std::isfinite(vector.z))
      Fail(where + ": \"" + key + "\" holds a number beyond the range of a float");
    return vector;
  }

  ComponentDescription Component(json& value, const std::string& where) {
    if (!value.is_object() || !value.contains("type") || !value["type"].is_string())
      Fail(where + " has a component without a string \"type\"");
    ComponentDescription component;
    component.type = value["type"].get<std::string>();
    std::string named = where + " component " + Printable(component.type);
    for (const auto& [key, v] : value.items())
      if (key != "type" && key != "enabled" && key != "fields")
        Fail(named + " has the unknown key \"" + Printable(key) + "\"");
    if (value.contains("enabled")) {
      if (!value["enabled"].is_boolean()) Fail(named + ": \"enabled\" must be true or false");
      component.enabled = value["enabled"].get<bool>();
    }
    if (value.contains("fields")) {
      if (!value["fields"].is_object()) Fail(named + ": \"fields\" must be an object");
      component.fields = std::move(value["fields"]);
      for (const auto& [field, v] : component.fields.items()) Scan(v, named + " field " + Printable(field));
    }
    return component;
  }

  // Collects the references inside one field value, walking it with a stack of its own.
  void Scan(const json& field, const std::string& where) {
    std::vector<std::pair<const json*, int>> stack{{&field, 0}};
    while (!stack.empty()) {
      auto [value, depth] = stack.back();
      stack.pop_back();
      // The field value itself has depth 0, so in [{"ref": "sail0"}] the reference is at depth 1;
      // anything at depth 257 fails, scalars too.
      if (depth > kMaxValueDepth)
        Fail(where + ": the value is nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
      if (!value->is_structured() || (value->is_object() && Reference(*value, where))) continue;
      // Pushed last first, so that assets are listed in the order they appear.
      for (auto item = value->rbegin(); item != value->rend(); ++item) stack.emplace_back(&*item, depth + 1);
    }
  }

  // Records {"ref": ID} or {"asset": ADDRESS}; false for any other object.
  bool Reference(const json& value, const std::string& where) {
    if (value.contains("ref")) {
      // Any object with the key "ref" counts as a reference, so field data cannot use that key for
      // something else; an extra key beside it fails.
      if (!value["ref"].is_string() || value.size() != 1) Fail(where + ": a reference is {\"ref\": ID}");
      references_.emplace_back(value["ref"].get<std::string>(), where);
      return true;
    }
    if (!value.contains("asset")) return false;
    bool typeOk = !value.contains("type") || value["type"].is_string();
    // With two keys the second has to be "type": {"asset": "a", "kind": "b"} passes the size test
    // but fails the last one.
    if (!value["asset"].is_string() || !typeOk || value.size() > 2 ||
        (value.size() == 2 && !value.contains("type")))
      Fail(where + ": an asset reference is {\"asset\": ADDRESS, \"type\": TYPE}");
    AssetReference reference{value["asset"].get<std::string>(), std::nullopt};
    if (value.contains("type")) {
      reference.type = ParseAssetType(value["type"].get<std::string>());
      if (!reference.type)
        Fail(where + ": unknown asset type '" + Printable(value["type"].get<std::string>()) + "'");
    }
    // The type is part of the identity, with -1 for none given: "ui/boat.png" named twice as a
    // sprite is listed once, and named without a type it is listed again. The address is copied
    // into the set, so `reference` is still whole when it is moved.
    if (seenAssets_.emplace(reference.address, reference.type ? static_cast<int>(*reference.type) : -1)
            .second)
      assets.push_back(std::move(reference));
    return true;
  }

  std::string origin_;
  size_t objects_ = 0;
  std::set<std::string> ids_;
  std::set<std::pair<std::string, int>> seenAssets_;
  // Pairs of the id wanted and the place that wants it, kept so that a late failure can still name
  // the field.
  std::vector<std::pair<std::string, std::string>> references_;
};

}  // namespace

SceneDescription SceneDescription::Parse(std::string_view text, std::string_view origin, bool singleRoot) {
  Parser parser(origin);
  if (text.size() > kMaxDescriptionBytes)
    parser.Fail("is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes");
  // Deep enough for objects nested to their limit, a component's field and a value nested to its own.
  constexpr int kMaxJsonDepth = 2 * kMaxObjectDepth + kMaxValueDepth + 16;
  // Each object level costs two JSON levels, the object and its "children" array, which gives 2 *
  // 64 + 256 + 16 = 400.
  json root = ParseJson(text, origin, {kMaxJsonDepth, kMaxDescriptionValues});
  SceneDescription description;
  if (singleRoot) {
    if (!root.is_object() || !root.contains("object") || root.size() != 1)
      parser.Fail("an object template is {\"object\": {...}}");
    description.roots.push_back(parser.Object(root["object"], "the object", 1));
  } else {
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array() || root.size() != 1)
      parser.Fail("a scene is {\"objects\": [...]}");
    size_t i = 0;
    for (json& object : root["objects"])
      description.roots.push_back(parser.Object(object, "object " + std::to_string(i++), 1));
  }
  parser.CheckReferences();
  description.assets = std::move(parser.assets);
  return description;
}

}  // namespace keelson::assets
