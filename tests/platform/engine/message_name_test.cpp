// MessageName: long names are cut to a readable length on a character boundary.
#include "platform/engine/message_name.h"

#include <gtest/gtest.h>

namespace keelson::engine {
namespace {

TEST(MessageName, CutsLongNamesOnACharacterBoundary) {
  const std::string a199(199, 'a'), a200(200, 'a'), a197(197, 'a');
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"lib/航海.js", "lib/航海.js"},
      {a200, a200},                                                // at the length: whole
      {a200 + "b", a200 + "…"},                                    // one past: cut
      {a199 + "航海", a199 + "…"},                                 // 航 would end past the length
      {a197 + "航海", a197 + "航…"},                               // 航 ends at the length
      {a197 + "\xf0\x9f\x9a\xa2" + "x", a197 + "…"},               // four bytes from 197: left out whole
      {std::string(300, '\x80'), std::string(200, '\x80') + "…"},  // not UTF-8: cut at the length
  };
  for (const auto& c : cases) EXPECT_EQ(MessageName(c.name), c.shown) << c.name.size();
  EXPECT_EQ(MessageName(std::string(100 << 20, 'x')).size(), kMessageNameBytes + 3);
}

}  // namespace
}  // namespace keelson::engine
