#include "platform/assets/json_reader.h"

#include <string>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

using nlohmann::json;

// Thrown from the parser's callback to end the parse at once; turned into a ContentError below.
struct Refused {
  std::string what;
};

}  // namespace

json ParseJson(std::string_view text, std::string_view origin, const JsonLimits& limits) {
  size_t values = 0;
  auto check = [&](int depth, json::parse_event_t event, json&) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (depth >= limits.maxDepth)
          throw Refused{"is nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
        [[fallthrough]];
      case json::parse_event_t::value:
        if (++values > limits.maxValues)
          throw Refused{"has more than " + std::to_string(limits.maxValues) + " values"};
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(text, check);
  } catch (const Refused& refused) {
    throw ContentError(std::string(origin) + ": " + refused.what);
  } catch (const json::exception& e) {
    throw ContentError(std::string(origin) + ": is not valid JSON: " + e.what());
  }
}

}  // namespace keelson::assets
