#pragma once
// Annotations that the authoring editor's inspector reads off a script's fields. They carry their
// settings and do nothing at run time.
#include <optional>
#include <string>
#include <utility>

namespace Keelson {

// An integer field shown as the set of flags of the enum named `enumName` (null: the field's own).
struct EnumFlagAttribute {
  EnumFlagAttribute() = default;
  explicit EnumFlagAttribute(std::string name) : enumName(std::move(name)) {}
  std::optional<std::string> enumName;
};

// A string field that holds a key of the localized text table; the inspector shows the key itself
// beside the text when ShowKeyField is set.
struct LocalizedTextKeyAttribute {
  explicit LocalizedTextKeyAttribute(bool showKeyField) : ShowKeyField(showKeyField) {}
  bool ShowKeyField;
};

}  // namespace Keelson
