#include "platform/ui/package_description.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/assets/content_error.h"
#include "platform/assets/json_reader.h"

namespace keelson::ui {
namespace {

using nlohmann::json;

// A description of a few thousand items is already large; nothing needs the content-wide count.
constexpr assets::JsonLimits kLimits{64, 500'000};

// Read both ways: Lookup goes from name to type, ItemTypeName from type to name. A new row also
// needs its case in ReadItem and its word in the message there.
constexpr std::array<std::pair<std::string_view, ItemType>, 5> kItemTypes{{{"component", ItemType::Component},
                                                                           {"image", ItemType::Image},
                                                                           {"atlas", ItemType::Atlas},
                                                                           {"font", ItemType::Font},
                                                                           {"sound", ItemType::Sound}}};
constexpr std::array<std::pair<std::string_view, ChildType>, 12> kChildTypes{{
    {"object", ChildType::Object},
    {"image", ChildType::Image},
    {"text", ChildType::Text},
    {"richtext", ChildType::RichText},
    {"input", ChildType::Input},
    {"button", ChildType::Button},
    {"progress", ChildType::Progress},
    {"slider", ChildType::Slider},
    {"list", ChildType::List},
    {"loader", ChildType::Loader},
    {"backdrop", ChildType::Backdrop},
    {"component", ChildType::Component},
}};
constexpr std::array<std::pair<std::string_view, TextAlign>, 3> kAligns{
    {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}}};
constexpr std::array<std::pair<std::string_view, VerticalAlign>, 3> kVerticalAligns{
    {{"top", VerticalAlign::Top}, {"middle", VerticalAlign::Middle}, {"bottom", VerticalAlign::Bottom}}};
constexpr std::array<std::pair<std::string_view, Anchor>, 8> kAnchors{{{"left", Anchor::Left},
                                                                       {"right", Anchor::Right},
                                                                       {"top", Anchor::Top},
                                                                       {"bottom", Anchor::Bottom},
                                                                       {"centerX", Anchor::CenterX},
                                                                       {"centerY", Anchor::CenterY},
                                                                       {"width", Anchor::Width},
                                                                       {"height", Anchor::Height}}};

// Compares exactly, so "centerX" matches and "centerx" does not; the callers turn an empty result
// into an error.
template <class E, size_t N>
std::optional<E> Lookup(const std::array<std::pair<std::string_view, E>, N>& table, std::string_view name) {
  for (const auto& [n, e] : table)
    if (n == name) return e;
  return std::nullopt;
}

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 may give.
bool IsId(std::string_view s, size_t length) {
  return s.size() == length &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Errors say where: "UI package ynb47g4j (Launch): item pyg64t: child okBtn: ...".
class Reader {
 public:
  // Empty parts are left out, so one function serves each depth. Being noreturn, it lets callers
  // use a value right after the check that would have failed.
  [[noreturn]] void Fail(const std::string& what) const {
    std::string where = "UI package";
    if (!packageId_.empty()) where += " " + packageId_;
    if (!packageName_.empty()) where += " (" + packageName_ + ")";
    if (!item_.empty()) where += ": item " + item_;
    if (!child_.empty()) where += ": child " + child_;
    throw PackageError(where + ": " + what);
  }

  PackageDescription Read(std::span<const uint8_t> bytes) {
    json root;
    try {
      root = assets::ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               "UI package description", kLimits);
    } catch (const assets::ContentError& e) {
      // Callers then have one exception type to catch for bad JSON and for a bad description.
      throw PackageError(e.what());
    }
    if (!root.is_object()) Fail("the description is not a JSON object");
    PackageDescription d;
    d.id = String(root, "id", true);
    if (!IsId(d.id, 8)) Fail("the package id \"" + Printable(d.id) + "\" is not 8 letters or digits");
    packageId_ = d.id;
    d.name = String(root, "name", true);
    if (d.name.empty()) Fail("the package has no name");
    packageName_ = d.name;
    const json& items = Member(root, "items", json::value_t::array, true);
    for (const json& item : items) {
      // Otherwise an item that is no object would be blamed on the one before it.
      item_.clear();
      if (!item.is_object()) Fail("an item is not a JSON object");
      ItemDescription it = ReadItem(item);
      if (d.itemIndex.contains(it.id)) Fail("the item id is used twice");
      // The size before push_back is the position the item gets: 0 for the first. Positions,
      // unlike pointers, survive the vector growing, and Package::Item uses them in its own list.
      d.itemIndex.emplace(it.id, d.items.size());
      d.items.push_back(std::move(it));
    }
    Link(d);
    return d;
  }

 private:
  static std::string Printable(std::string_view s) {
    std::string out;
    // Cuts at 40 bytes and puts '?' for each unprintable one, to keep the message on one short
    // line.
    for (char c : s.substr(0, 40)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
  }

  const json& Member(const json& o, const char* key, json::value_t kind, bool required) const {
    // Static, because the function returns a reference to it. It stands for an absent optional
    // member: callers test is_null, and a loop over it runs zero times. An explicit null in the
    // JSON is not absent and fails the kind check below.
    static const json kNull;
    auto it = o.find(key);
    if (it == o.end()) {
      if (required) Fail(std::string("\"") + key + "\" is missing");
      return kNull;
    }
    // number_float stands for any number here, as the parser stores 3 as an integer and 3.5 as a
    // float.
    const bool matches = it->type() == kind || (kind == json::value_t::number_float && it->is_number());
    if (!matches) Fail(std::string("\"") + key + "\" is not " + KindName(kind));
    return *it;
  }
  static const char* KindName(json::value_t kind) {
    switch (kind) {
      case json::value_t::string:
        return "a string";
      case json::value_t::array:
        return "an array";
      case json::value_t::object:
        return "an object";
      case json::value_t::boolean:
        return "true or false";
      default:
        return "a number";
    }
  }
  std::string String(const json& o, const char* key, bool required = false) const {
    // Required asks for presence and kind only; an empty string passes, so callers that need
    // content test for it.
    const json& v = Member(o, key, json::value_t::string, required);
    return v.is_null() ? std::string() : v.get<std::string>();
  }
  float Number(const json& o, const char* key, float fallback) const {
    const json& v = Member(o, key, json::value_t::number_float, false);
    if (v.is_null()) return fallback;
    const double d = v.get<double>();
    // Within 1e7 whole numbers keep their value as float, which is exact up to 16777216, and the
    // later casts to int fit.
    if (!std::isfinite(d) || std::fabs(d) > 1e7) Fail(std::string("\"") + key + "\" is out of range");
    return static_cast<float>(d);
  }
  bool Bool(const json& o, const char* key, bool fallback) const {
    const json& v = Member(o, key, json::value_t::boolean, false);
    return v.is_null() ? fallback : v.get<bool>();
  }
  engine::Color Colour(const json& o, const char* key, engine::Color fallback) const {
    const std::string s = String(o, key);
    if (s.empty()) return fallback;
    auto parsed = ParseHexColour(s);
    if (!parsed) Fail(std::string("\"") + key + "\" is not a colour #rrggbb or #rrggbbaa");
    return *parsed;
  }

  ItemDescription ReadItem(const json& o) {
    ItemDescription it;
    it.id = String(o, "id", true);
    if (!IsId(it.id, 6)) Fail("the item id \"" + Printable(it.id) + "\" is not 6 letters or digits");
    item_ = it.id;
    const std::string type = String(o, "type", true);
    auto t = Lookup(kItemTypes, type);
    if (!t) Fail("the type \"" + Printable(type) + "\" is none of component, image, atlas, font, sound");
    it.type = *t;
    it.name = String(o, "name", true);
    it.file = String(o, "file");
    switch (it.type) {
      case ItemType::Image: {
        it.atlas = String(o, "atlas");
        // Equal means both are given or both are missing; an image with atlas "ab12cd" and no file
        // compares false with true and passes.
        if (it.atlas.empty() == it.file.empty()) Fail("an image names either an atlas or a file");
        // An atlas image must have a rect to cut out, a loose file may do without. Whether it fits
        // is tested in PackageItem::Texture, once the texture's size is known.
        const json& r = Member(o, "rect", json::value_t::array, !it.atlas.empty());
        if (!r.is_null()) it.rect = ReadRect(r);
        const json& s9 = Member(o, "scale9", json::value_t::array, false);
        if (!s9.is_null()) it.scale9 = ReadFour(s9, "scale9");
        break;
      }
      case ItemType::Atlas:
      case ItemType::Font:
      case ItemType::Sound:
        // An absent file reads as empty, so one test covers both.
        if (it.file.empty()) Fail("the item has no file");
        break;
      case ItemType::Component:
        ReadComponent(o, it);
        break;
    }
    return it;
  }

  std::array<float, 4> ReadFour(const json& a, const char* what) const {
    if (a.size() != 4) Fail(std::string("\"") + what + "\" is not 4 numbers");
    std::array<float, 4> out{};
    for (size_t i = 0; i < 4; ++i) {
      if (!a[i].is_number()) Fail(std::string("\"") + what + "\" is not 4 numbers");
      const double d = a[i].get<double>();
      // Negatives are refused, which RectInside relies on for width and height.
      if (!std::isfinite(d) || d < 0 || d > 1e6) Fail(std::string("\"") + what + "\" is out of range");
      out[i] = static_cast<float>(d);
    }
    return out;
  }
  engine::Rect ReadRect(const json& a) const {
    auto f = ReadFour(a, "rect");
    return {f[0], f[1], f[2], f[3]};
  }

  void ReadComponent(const json& o, ItemDescription& it) {
    it.width = Number(o, "width", 0);
    it.height = Number(o, "height", 0);
    it.clip = Bool(o, "clip", false);
    it.scroll = Bool(o, "scroll", false);
    // Controllers are read before children whatever their order in the JSON, because ReadChild
    // looks up each gear's controller in it.controllers.
    for (const json& c : Member(o, "controllers", json::value_t::array, false)) {
      if (!c.is_object()) Fail("a controller is not a JSON object");
      ControllerDescription cd;
      cd.name = String(c, "name", true);
      for (const json& p : Member(c, "pages", json::value_t::array, true)) {
        if (!p.is_string()) Fail("controller " + Printable(cd.name) + ": a page name is not a string");
        cd.pages.push_back(p.get<std::string>());
      }
      const float selected = Number(c, "selected", 0);
      // With three pages 0, 1 and 2 pass, 1.5 fails the floor test and 3 the range. Without pages
      // the max leaves 0 as the one valid choice.
      if (selected < 0 || selected >= std::max<size_t>(1, cd.pages.size()) ||
          selected != std::floor(selected))
        Fail("controller " + Printable(cd.name) + ": the selected page is out of range");
      cd.selected = static_cast<int>(selected);
      for (const auto& other : it.controllers)
        if (other.name == cd.name) Fail("the controller " + Printable(cd.name) + " is declared twice");
      it.controllers.push_back(std::move(cd));
    }
    for (const json& c : Member(o, "children", json::value_t::array, false)) {
      child_.clear();
      if (!c.is_object()) Fail("a child is not a JSON object");
      it.children.push_back(ReadChild(c, it));
    }
    child_.clear();
  }

  ChildDescription ReadChild(const json& o, const ItemDescription& owner) {
    ChildDescription c;
    c.name = String(o, "name");
    // An unnamed child is called by its index: the third is "#2", since ReadComponent appends a
    // child only after reading it.
    child_ = c.name.empty() ? "#" + std::to_string(owner.children.size()) : Printable(c.name);
    const std::string type = String(o, "type", true);
    auto t = Lookup(kChildTypes, type);
    if (!t) Fail("the type \"" + Printable(type) + "\" is not a UI object type");
    c.type = *t;
    // Kept unchecked for now, since it may name an item further down; Link resolves src and item.
    c.src = String(o, "src");
    c.item = String(o, "item");
    c.x = Number(o, "x", 0);
    c.y = Number(o, "y", 0);
    c.width = Number(o, "width", 0);
    c.height = Number(o, "height", 0);
    if (c.width < 0 || c.height < 0) Fail("the size is negative");
    c.scaleX = Number(o, "scaleX", 1);
    c.scaleY = Number(o, "scaleY", 1);
    c.rotation = Number(o, "rotation", 0);
    c.pivotX = Number(o, "pivotX", 0);
    c.pivotY = Number(o, "pivotY", 0);
    // Clamped, not refused: 1.5 becomes 1. Beyond 1e7 Number still fails.
    c.alpha = std::clamp(Number(o, "alpha", 1), 0.0f, 1.0f);
    c.visible = Bool(o, "visible", true);
    c.touchable = Bool(o, "touchable", true);
    // The cast drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2.
    c.sortingOrder = static_cast<int>(Number(o, "sortingOrder", 0));
    c.text = String(o, "text");
    if (c.text.empty()) c.text = String(o, "title");
    c.color = Colour(o, "color", c.color);
    c.fontSize = Number(o, "fontSize", 12);
    // Tested by hand so that a wrong kind and an unknown word share one message, and absence keeps
    // the default.
    if (o.contains("align")) {
      auto a = o["align"].is_string() ? Lookup(kAligns, o["align"].get<std::string>()) : std::nullopt;
      if (!a) Fail("\"align\" is none of left, center, right");
      c.align = *a;
    }
    if (o.contains("verticalAlign")) {
      auto a = o["verticalAlign"].is_string() ? Lookup(kVerticalAligns, o["verticalAlign"].get<std::string>())
                                              : std::nullopt;
      if (!a) Fail("\"verticalAlign\" is none of top, middle, bottom");
      c.verticalAlign = *a;
    }
    c.min = Number(o, "min", 0);
    c.max = Number(o, "max", 100);
    // Starts at the minimum unless given: min 10 alone gives value 10.
    c.value = Number(o, "value", c.min);
    c.selected = Bool(o, "selected", false);
    c.virtualList = Bool(o, "virtual", false);
    c.url = String(o, "url");
    c.texture = o.contains("texture") ? String(o, "texture") : "_GrabBlurTexture";
    c.prompt = String(o, "prompt");
    c.password = Bool(o, "password", false);
    // Clamping comes before the cast, as converting a negative float to size_t is undefined.
    c.maxLength = static_cast<size_t>(std::clamp(Number(o, "maxLength", 0), 0.0f, 1e6f));
    for (const json& r : Member(o, "relations", json::value_t::array, false)) {
      auto a = r.is_string() ? Lookup(kAnchors, r.get<std::string>()) : std::nullopt;
      if (!a) Fail("a relation is none of left, right, top, bottom, centerX, centerY, width, height");
      c.relations.push_back(*a);
    }
    for (const json& g : Member(o, "gears", json::value_t::array, false)) {
      if (!g.is_object()) Fail("a gear is not a JSON object");
      Gear gear;
      gear.controller = String(g, "controller", true);
      if (std::none_of(owner.controllers.begin(), owner.controllers.end(),
                       [&](const ControllerDescription& cd) { return cd.name == gear.controller; }))
        Fail("a gear names the missing controller " + Printable(gear.controller));
      for (const auto& [page, props] : Member(g, "pages", json::value_t::object, true).items()) {
        if (!props.is_object()) Fail("gear page " + Printable(page) + " is not a JSON object");
        PageProperties p;
        // Only properties the page names are assigned; the fallbacks passed to the readers are not
        // reached.
        if (props.contains("visible")) p.visible = Bool(props, "visible", true);
        if (props.contains("x")) p.x = Number(props, "x", 0);
        if (props.contains("y")) p.y = Number(props, "y", 0);
        if (props.contains("text")) p.text = String(props, "text");
        gear.pages.emplace(page, std::move(p));
      }
      c.gears.push_back(std::move(gear));
    }
    return c;
  }

  // References, self-nesting and the size of what a component builds, once every item is known.
  void Link(PackageDescription& d) {
    for (auto& it : d.items) {
      item_ = it.id;
      child_.clear();
      if (it.type == ItemType::Image && !it.atlas.empty()) {
        const ItemDescription* atlas = d.Find(it.atlas);
        if (!atlas || atlas->type != ItemType::Atlas) Fail("the atlas " + it.atlas + " is not an atlas item");
      }
      for (const auto& c : it.children) {
        child_ = c.name;
        if (!c.src.empty()) {
          const ItemDescription* target = d.Find(c.src);
          if (!target) Fail("refers to the missing item " + Printable(c.src));
          // Only an image child takes an image item; each other type with a src, a button for
          // example, needs a component.
          const bool wantsImage = c.type == ChildType::Image;
          const bool fits =
              wantsImage ? target->type == ItemType::Image : target->type == ItemType::Component;
          if (!fits)
            Fail("refers to the " + std::string(ItemTypeName(target->type)) + " item " + c.src + " where " +
                 (wantsImage ? "an image" : "a component") + " item belongs");
        }
        if (!c.item.empty()) {
          const ItemDescription* row = d.Find(c.item);
          if (!row || row->type != ItemType::Component)
            Fail("the list row item " + Printable(c.item) + " is not a component item");
        }
      }
    }
    child_.clear();
    // Depth-first over component references: grey = on the current path (a cycle), black = sized.
    std::vector<int> state(d.items.size(), 0);
    // Returns how many objects building the component makes, itself included. A std::function, so
    // that the lambda can call itself.
    std::function<size_t(size_t, int)> size = [&](size_t index, int depth) -> size_t {
      ItemDescription& it = d.items[index];
      // A component used in several places is counted once and its stored total reused.
      if (state[index] == 2) return it.expandedObjects;
      item_ = it.id;
      // item_ names the component met again on the path: for A holding B holding A, that is A.
      if (state[index] == 1) Fail("the component nests itself");
      if (depth > kMaxNesting)
        Fail("components are nested deeper than " + std::to_string(kMaxNesting) + " levels");
      state[index] = 1;
      size_t total = 1;
      for (const auto& c : it.children) {
        total += 1;
        for (const std::string* ref : {&c.src, &c.item}) {
          if (ref->empty()) continue;
          // at cannot throw: the loop above has proved that each src and item exists.
          const size_t target = d.itemIndex.at(*ref);
          if (d.items[target].type != ItemType::Component) continue;
          // A list row is built once per visible row, not here; it still may not nest the list.
          const size_t n = size(target, depth + 1);
          // n counts the nested component's root, which is this child and already counted by the 1
          // above. Three children, one of them a component of 5 objects, make 1 + 3 + 4 = 8.
          if (ref == &c.src) total += n - 1;
        }
        // The recursion left item_ on the nested component, so it is set back before the check.
        item_ = it.id;
        // Checked after each child, so nested totals stay within the limit and the sum cannot
        // overflow.
        if (total > kMaxObjectsPerComponent)
          Fail("the component builds more than " + std::to_string(kMaxObjectsPerComponent) + " objects");
      }
      state[index] = 2;
      it.expandedObjects = total;
      return total;
    };
    // Starts from each component, so those nothing refers to are sized as well.
    for (size_t i = 0; i < d.items.size(); ++i)
      if (d.items[i].type == ItemType::Component) size(i, 0);
    item_.clear();
  }

 public:
  static std::optional<engine::Color> ParseHexColour(std::string_view s) {
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return std::nullopt;
    // Alpha stays 1 for #rrggbb, whose loop ends after i = 4.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      int byte = 0;
      for (char ch : s.substr(1 + i, 2)) {
        const int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                          : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
                          : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                                                                       : -1;
        if (digit < 0) return std::nullopt;
        byte = byte * 16 + digit;
      }
      // In "#ff8000" the middle pair is 8 * 16 + 0 = 128, so green is 128 / 255, about 0.502.
      v[i / 2] = byte / 255.0f;
    }
    return engine::Color{v[0], v[1], v[2], v[3]};
  }

 private:
  std::string packageId_, packageName_, item_, child_;
};

}  // namespace

std::string_view ItemTypeName(ItemType type) {
  for (const auto& [n, t] : kItemTypes)
    if (t == type) return n;
  return "unknown";
}

const ItemDescription* PackageDescription::Find(std::string_view itemId) const {
  auto it = itemIndex.find(itemId);
  return it == itemIndex.end() ? nullptr : &items[it->second];
}

const ItemDescription* PackageDescription::FindByName(std::string_view name) const {
  // Names may repeat; the first in the description's order wins.
  for (const auto& it : items)
    if (it.name == name) return &it;
  return nullptr;
}

// A fresh Reader for each call carries no place over from an earlier failure.
PackageDescription ParsePackageDescription(std::span<const uint8_t> bytes) { return Reader().Read(bytes); }

std::optional<engine::Color> ParseColour(std::string_view text) { return Reader::ParseHexColour(text); }

std::optional<UiAddress> ParseUiAddress(std::string_view address) {
  constexpr std::string_view kScheme = "ui://";
  if (!address.starts_with(kScheme)) return std::nullopt;
  address.remove_prefix(kScheme.size());
  if (!IsId(address, 14)) return std::nullopt;
  return UiAddress{std::string(address.substr(0, 8)), std::string(address.substr(8))};
}

}  // namespace keelson::ui
