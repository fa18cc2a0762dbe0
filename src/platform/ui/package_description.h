#pragma once
// A UI package's description, our own JSON format; docs/ui-packages.md is its reference (every key,
// its default and what is refused), with an example a test parses. Packages are downloaded content,
// so the reader checks everything before anything is built from it: references, self-nesting, and
// chains of nested components at most kMaxNesting deep, so that building an object is bounded.
// Errors are PackageError and name the package and the item.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/ui/text_align.h"

namespace keelson::ui {

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ItemType : uint8_t { Component, Image, Atlas, Font, Sound };
enum class ChildType : uint8_t {
  Object,
  Image,
  Text,
  RichText,
  Input,
  Button,
  Progress,
  Slider,
  List,
  Loader,
  Backdrop,
  Component
};
enum class Anchor : uint8_t { Left, Right, Top, Bottom, CenterX, CenterY, Width, Height };

std::string_view ItemTypeName(ItemType type);

inline constexpr int kMaxNesting = 16;
// Objects that one component may expand to, nested components counted in full.
inline constexpr size_t kMaxObjectsPerComponent = 20'000;

struct PageProperties {
  std::optional<bool> visible;
  std::optional<float> x, y;
  std::optional<std::string> text;
};

struct Gear {
  std::string controller;
  std::map<std::string, PageProperties> pages;
};

struct ChildDescription {
  std::string name;
  ChildType type = ChildType::Object;
  std::string src;   // item id, or empty
  std::string item;  // lists: the row component's item id
  float x = 0, y = 0, width = 0, height = 0;
  float scaleX = 1, scaleY = 1, rotation = 0, pivotX = 0, pivotY = 0, alpha = 1;
  bool visible = true, touchable = true;
  int sortingOrder = 0;
  std::string text;
  engine::Color color{1, 1, 1, 1};
  float fontSize = 12;
  TextAlign align = TextAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
  float min = 0, max = 100, value = 0;
  bool selected = false, virtualList = false;
  std::string url;     // loaders
  std::string texture;  // backdrops: the global texture shown
  std::string prompt;  // input text
  bool password = false;
  size_t maxLength = 0;
  std::vector<Anchor> relations;
  std::vector<Gear> gears;
};

struct ControllerDescription {
  std::string name;
  std::vector<std::string> pages;
  int selected = 0;
};

struct ItemDescription {
  std::string id;
  ItemType type = ItemType::Component;
  std::string name;
  std::string file;
  // Images: the atlas item and region, or their own file; nine-slice borders (left, top, right, bottom).
  std::string atlas;
  std::optional<engine::Rect> rect;
  std::optional<std::array<float, 4>> scale9;
  // Components.
  float width = 0, height = 0;
  bool clip = false, scroll = false;
  std::vector<ControllerDescription> controllers;
  std::vector<ChildDescription> children;
  size_t expandedObjects = 0;  // objects one instance builds, itself included
};

struct PackageDescription {
  std::string id;
  std::string name;
  std::vector<ItemDescription> items;
  std::map<std::string, size_t, std::less<>> itemIndex;

  const ItemDescription* Find(std::string_view itemId) const;
  const ItemDescription* FindByName(std::string_view name) const;
};

// Throws PackageError naming the package and item and what is wrong.
PackageDescription ParsePackageDescription(std::span<const uint8_t> bytes);
// "ui://" + 8-character package id + 6-character item id.
struct UiAddress {
  std::string packageId, itemId;
};
std::optional<UiAddress> ParseUiAddress(std::string_view address);
// "#rrggbb" or "#rrggbbaa".
std::optional<engine::Color> ParseColour(std::string_view text);

}  // namespace keelson::ui
