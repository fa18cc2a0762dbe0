// Scene and template descriptions made to hurt: nested past every limit, too wide, too large, with
// numbers out of range and names that would break a log line. Each gets one clear error, and none
// costs more than a bounded amount of memory.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/peak_memory.h"
#include "platform/assets/content_error.h"
#include "platform/assets/printable.h"
#include "platform/assets/scene_description.h"

namespace keelson::assets {
namespace {

std::string Repeat(std::string_view part, size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

// A scene whose one root has `depth` levels of children in all.
std::string NestedChildren(size_t depth) {
  return R"({"objects": [)" + Repeat(R"({"name": "n", "children": [)", depth - 1) + R"({"name": "leaf"})" +
         Repeat("]}", depth - 1) + "]}";
}

// A scene whose one field holds arrays nested `depth` deep.
std::string NestedValue(size_t depth) {
  return R"({"objects": [{"name": "A", "components": [{"type": "T", "fields": {"f": )" + Repeat("[", depth) +
         Repeat("]", depth) + "}}]}]}";
}

std::string ErrorOf(const std::string& json) {
  try {
    SceneDescription::Parse(json, "t", false);
  } catch (const ContentError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(HostileDescription, EveryLimitGivesOneClearError) {
  struct Case {
    const char* what;
    std::function<std::string()> json;
    std::string error;
  };
  const std::string longId(1'000'000, 'x');
  const Case cases[] = {
      {"100 000 levels of children", [] { return NestedChildren(100'000); },
       "t: is nested deeper than 400 levels"},
      {"65 levels of children", [] { return NestedChildren(65); },
       "t: objects are nested deeper than 64 levels"},
      {"100 000 levels inside a field", [] { return NestedValue(100'000); },
       "t: is nested deeper than 400 levels"},
      {"257 levels inside a field", [] { return NestedValue(258); },
       "t: object 0 ('A') component T field f: the value is nested deeper than 256 levels"},
      {"more values than allowed",
       [] {
         return R"({"objects": [{"name": "A", "components": [{"type": "T", "fields": {"f": [)" +
                Repeat("0,", 1'000'000) + "0]}}]}]}";
       },
       "t: has more than 500000 values"},
      {"more objects than allowed",
       [] {
         return R"({"objects": [)" + Repeat(R"({"name": "n"},)", kMaxDescriptionObjects) +
                R"({"name": "n"}]})";
       },
       "t: has more than 100000 objects"},
      {"larger than allowed",
       [] { return R"({"objects": [{"name": ")" + std::string(kMaxDescriptionBytes, 'a') + R"("}]})"; },
       "t: is larger than 16777216 bytes"},
      {"a position beyond float range",
       [] { return std::string(R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})"); },
       "t: object 0 ('A'): \"position\" holds a number beyond the range of a float"},
      {"a number beyond double range",
       [] { return std::string(R"({"objects": [{"name": "A", "scale": [1e400, 1, 1]}]})"); },
       "t: is not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
      {"a NUL in a name",
       [] { return std::string(R"({"objects": [{"name": "A\u0000B", "position": [1]}]})"); },
       "t: object 0 ('A\\x00B'): \"position\" must be an array of 3 numbers"},
      {"a NUL in a repeated id",
       [] {
         return std::string(
             R"({"objects": [{"name": "A", "id": "x\u0000y"}, {"name": "B", "id": "x\u0000y"}]})");
       },
       "t: object 1 ('B'): the id 'x\\x00y' is used twice"},
      {"a name of a megabyte",
       [&] {
         return R"({"objects": [{"name": "A", "id": ")" + longId + R"("}, {"name": "B", "id": ")" + longId +
                R"("}]})";
       },
       "t: object 1 ('B'): the id '" + std::string(200, 'x') + "... (1000000 bytes)' is used twice"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.json()), c.error) << c.what;
}

TEST(Printable, EscapesControlCharactersAndCutsLongNamesBetweenCharacters) {
  EXPECT_EQ(Printable(std::string("a\0b\n\\", 5)), "a\\x00b\\x0a\\\\");
  EXPECT_EQ(Printable("\xc3\xa9\xc3\xa9", 3), "\xc3\xa9... (4 bytes)");  // not half an "é"
}

TEST(HostileDescription, TheLimitsThemselvesAreAccepted) {
  EXPECT_EQ(SceneDescription::Parse(NestedChildren(kMaxObjectDepth), "t", false).roots.size(), 1u);
  EXPECT_EQ(SceneDescription::Parse(NestedValue(kMaxValueDepth), "t", false).roots.size(), 1u);
}

TEST(HostileDescription, FiveThousandLevelsOfChildrenCostLittleMemory) {
  std::string json = NestedChildren(5000);
  if (!testing::ResetPeakMemory()) GTEST_SKIP() << "the kernel does not let the peak memory be reset";
  uint64_t before = testing::PeakMemory().value();
  EXPECT_EQ(ErrorOf(json), "t: is nested deeper than 400 levels");
  // The text is 150 KB; it once took half a gigabyte.
  EXPECT_LT(testing::PeakMemory().value() - before, uint64_t{16} << 20);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

TEST(HostileDescription, TheWidestDescriptionsStayWithinAHundredMegabytes) {
  const std::string cases[] = {
      // Objects past their count: the document is built whole before they are counted.
      R"({"objects": [)" + Repeat(R"({"name": "n"},)", 2 * kMaxDescriptionObjects) + R"({"name": "n"}]})",
      // Values up to their count, as small objects inside one field.
      R"({"objects": [{"name": "A", "components": [{"type": "T", "fields": {"f": [)" +
          Repeat(R"({"a": 0},)", kMaxDescriptionValues / 2 - 10) + "0]}}]}]}",
  };
  for (const auto& json : cases) {
    if (!testing::ResetPeakMemory()) GTEST_SKIP() << "the kernel does not let the peak memory be reset";
    uint64_t before = testing::PeakMemory().value();
    try {
      SceneDescription::Parse(json, "t", false);
    } catch (const ContentError&) {
      // the first is refused, the second accepted: either way the memory is what counts here
    }
    // AddressSanitizer's red zones and quarantine add a fifth and more to a peak this large.
    EXPECT_LT(testing::PeakMemory().value() - before, uint64_t{kUnderAddressSanitizer ? 160 : 100} << 20)
        << json.substr(0, 80);
  }
}

}  // namespace
}  // namespace keelson::assets
