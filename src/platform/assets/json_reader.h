#pragma once
// Every JSON text that arrives with content (descriptions, catalogs, manifests) is read through here.
// Nesting and size are checked while the text is parsed, before the values are built, so a hostile
// file can exhaust neither the stack of the code that walks the result nor the memory it is built in.
// Numbers that do not fit a double (1e400) are refused by the parser itself.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace keelson::assets {

struct JsonLimits {
  int maxDepth = 64;             // nested arrays and objects
  size_t maxValues = 2'000'000;  // every value, array and object counted once
};

// Throws ContentError naming `origin` and what is wrong: invalid JSON, the depth or the count passed.
nlohmann::json ParseJson(std::string_view text, std::string_view origin, const JsonLimits& limits);

}  // namespace keelson::assets
