/*
 * Fixes the two bit layouts of an id and the counting of its generator. ToLong puts the low 30
 * bits of Time at bit 34 and Value at bit 18, while the constructor from an id reads Value from
 * the low 16 bits and Time from the 32 above, so the two do not undo each other. The generator
 * tests steer it through the shared lastTime, which they set to 0 before asking for ids.
 */
#include <gtest/gtest.h>

#include "util/id_generater.h"
#include "util/id_struct.h"

namespace Keelson {
namespace {

struct LayoutCase {
  uint32_t time;
  uint16_t value;
  int64_t id;
};

TEST(IdStruct, ToLongPacksTimeAndValueAboveEighteenZeroBits) {
  // First row: 1000 << 34 is 17179869184000 and 2 << 18 is 524288, which add up to 17179869708288.
  const LayoutCase cases[] = {
      {1000, 2, 17179869708288},  // 0xFA000080000
      {0, 0, 0},
      {0x80000000u, 5, 1310720},       // the two high time bits are dropped
      {0xFFFFFFFFu, 1, -17179607040},  // 0xFFFFFFFC00040000
      {0x3FFFFFFFu, 0xFFFF, -262144},
      {1767225600, 7, -6532783520801357824},  // 2026: current dates give negative ids
  };
  for (const auto& c : cases) EXPECT_EQ(IdStruct(c.time, c.value).ToLong(), c.id) << c.time << "/" << c.value;
}

TEST(IdStruct, IdConstructorReadsTheLow48BitLayout) {
  // First row: 17179869708288 >> 16 is 262144008, and the low 16 bits are zero.
  const LayoutCase cases[] = {
      {262144008, 0, 17179869708288},  // not the Time and Value that made this id
      {0x12345678, 0x9ABC, 0x123456789ABC},   {0xFFFFFFFFu, 0xFFFF, -1}, {0xFFFFFFFFu, 0xFFFE, -2},
      {3825205276u, 0, -6532783520801357824},
  };
  for (const auto& c : cases) {
    const IdStruct id(c.id);
    EXPECT_EQ(id.Time, c.time) << c.id;
    EXPECT_EQ(id.Value, c.value) << c.id;
  }
}

TEST(IdStruct, DefaultIsAllZeros) {
  const IdStruct id;
  EXPECT_EQ(id.Time, 0u);
  EXPECT_EQ(id.Value, 0u);
  EXPECT_EQ(id.ToLong(), 0);
}

TEST(IdStruct, ToStringHasLeadingSpaceAndUnsignedFields) {
  EXPECT_EQ(IdStruct(1, 2).ToString(), " time: 1, value: 2");
  EXPECT_EQ(IdStruct(4294967295u, 65535).ToString(), " time: 4294967295, value: 65535");
}

// These two follow ToLong's layout. The unsigned cast makes the shift bring in zeros, also for a
// negative id.
uint16_t ValueOf(int64_t id) { return static_cast<uint16_t>(static_cast<uint64_t>(id) >> 18); }
uint32_t TimeOf(int64_t id) { return static_cast<uint32_t>(static_cast<uint64_t>(id) >> 34); }

TEST(IdGenerater, NewSecondStartsAtValueOne) {
  IdGenerater::lastTime = 0;  // any other second than now
  const int64_t id = IdGenerater::GenerateId();
  EXPECT_EQ(ValueOf(id), 1);
  EXPECT_EQ(TimeOf(id), static_cast<uint32_t>(IdGenerater::lastTime) & 0x3FFFFFFF);
  EXPECT_NE(id, 0);
}

// The ids of one second; retried when the clock moves on in the middle, so that no timing is assumed.
template <class Check>
void WithinOneSecond(int count, Check check) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    IdGenerater::lastTime = 0;
    std::vector<int64_t> ids;
    ids.push_back(IdGenerater::GenerateId());
    // The first call has just set this. The same value after the last call means the run did not
    // end in another second.
    const int64_t second = IdGenerater::lastTime;
    while (static_cast<int>(ids.size()) < count) ids.push_back(IdGenerater::GenerateId());
    if (IdGenerater::lastTime == second) return check(ids);
  }
  FAIL() << "the clock never stayed in one second";
}

TEST(IdGenerater, IdsOfOneSecondDifferBy2To18) {
  WithinOneSecond(3, [](const std::vector<int64_t>& ids) {
    EXPECT_EQ(ids[1] - ids[0], 262144);
    EXPECT_EQ(ids[2] - ids[1], 262144);
    EXPECT_EQ(ValueOf(ids[2]), 3);
  });
}

TEST(IdGenerater, CounterWrapsAfter65535AndRepeatsIds) {
  WithinOneSecond(65537, [](const std::vector<int64_t>& ids) {
    // ids[i] carries counter i + 1 cut to 16 bits: index 65535 gives 65536, which becomes 0, and
    // index 65536 gives 1 again.
    EXPECT_EQ(ValueOf(ids[65534]), 65535);
    EXPECT_EQ(ValueOf(ids[65535]), 0);
    EXPECT_EQ(ids[65536], ids[0]);
  });
}

}  // namespace
}  // namespace Keelson
