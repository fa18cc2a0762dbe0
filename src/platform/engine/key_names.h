#pragma once
// The names of the keys, one list for everything that names a key: the window's keyboard, recorded
// input files, scripts (Input.GetKey) and the typings' KeyName type. The window's names are SDL's key
// names without their spaces ("Left Shift" is "LeftShift"); a key outside the list is not delivered.
#include <span>
#include <string>
#include <string_view>

namespace keelson::engine {

std::span<const std::string_view> KeyNames();

// A name from the list, for parameters that take only key names (scripts' Input.GetKey).
struct KeyName {
  std::string_view name;  // into the list
};

bool IsKeyName(std::string_view name);
// The name as the list holds it, or an empty view when it is not a key name.
std::string_view FindKeyName(std::string_view name);
// "unknown key name 'Enter'; the key names are A, B, ..., /": the message for a name outside the list.
std::string UnknownKeyNameMessage(std::string_view name);

}  // namespace keelson::engine
