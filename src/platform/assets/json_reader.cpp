/*
 * Parses JSON through nlohmann's event interface and stops at the first value that passes a limit.
 * Each value goes to LimitedBuilder, which counts it and then hands it to the library's document
 * builder, so the tree grows only from values already admitted. A passed limit and a syntax error
 * both leave the parser as exceptions, and ParseJson turns them into a ContentError that starts
 * with the origin.
 */
#include "platform/assets/json_reader.h"

#include <string>

#include "platform/assets/content_error.h"

namespace keelson::assets {
namespace {

using nlohmann::json;

// Thrown to end the parse at once; turned into a ContentError below.
struct Refused {
  std::string what;
};

// The library's own document builder, with the limits checked at each event. (Its callback parser
// would do the same, but it slows to quadratic time on long arrays of objects.)
class LimitedBuilder {
 public:
  // `true` makes the library's builder throw on a parse error. ParseJson relies on that, as it
  // does not look at the result of sax_parse.
  LimitedBuilder(json& root, const JsonLimits& limits) : dom_(root, true), limits_(limits) {}

  bool null() { return Count() && dom_.null(); }
  bool boolean(bool value) { return Count() && dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return Count() && dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return Count() && dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const std::string& text) {
    return Count() && dom_.number_float(value, text);
  }
  bool string(std::string& value) { return Count() && dom_.string(value); }
  bool binary(json::binary_t& value) { return Count() && dom_.binary(value); }
  bool start_object(std::size_t size) { return Enter() && dom_.start_object(size); }
  // Names are not counted, only what they name: {"a":[1,2]} makes four values, the object, the
  // array and two numbers, at depth 2.
  bool key(std::string& value) { return dom_.key(value); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return Enter() && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    return dom_.parse_error(position, token, e);  // throws
  }

 private:
  bool Count() {
    if (++values_ > limits_.maxValues)
      throw Refused{"has more than " + std::to_string(limits_.maxValues) + " values"};
    return true;
  }
  // The end events lower the depth again, so it is the number of containers open now, and siblings
  // do not add up.
  bool Enter() {
    if (++depth_ > limits_.maxDepth)
      throw Refused{"is nested deeper than " + std::to_string(limits_.maxDepth) + " levels"};
    return Count();
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const JsonLimits& limits_;
  int depth_ = 0;
  size_t values_ = 0;
};

}  // namespace

json ParseJson(std::string_view text, std::string_view origin, const JsonLimits& limits) {
  json root;
  LimitedBuilder builder(root, limits);
  try {
    json::sax_parse(text, &builder);
  } catch (const Refused& refused) {
    throw ContentError(std::string(origin) + ": " + refused.what);
  } catch (const json::exception& e) {
    throw ContentError(std::string(origin) + ": is not valid JSON: " + e.what());
  }
  return root;
}

}  // namespace keelson::assets
