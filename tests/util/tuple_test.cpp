/*
 * Describes Tuple as a value type: its text form, equality, hash and item access, for two and
 * three items of mixed types. Tuples are mostly built through Tuple<>::Create, which takes the
 * item types from its arguments. Null items, whether nullptr, an empty optional or a null pointer,
 * are followed through text and hash, where they add nothing.
 */
#include "util/tuple.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace Keelson {
namespace {

// Stands for an item type with its own ToString, which the text form uses for a value and through
// a shared_ptr alike.
struct Named {
  std::string name;
  std::string ToString() const { return "<" + name + ">"; }
  bool operator==(const Named&) const = default;
};

TEST(Tuple, TextForm) {
  // A null item prints as nothing but keeps its comma, so the number of items can still be seen.
  EXPECT_EQ(Tuple<>::Create(1, nullptr).ToString(), "1,");
  EXPECT_EQ(Tuple<>::Create(std::optional<int>(), std::string("b")).ToString(), ",b");
  EXPECT_EQ(Tuple<>::Create(1, std::string("a"), 2.5).ToString(), "1,a,2.5");
  EXPECT_EQ(Tuple<>::Create(0.1, true).ToString(), "0.1,true");
  EXPECT_EQ(Tuple<>::Create(Named{"x"}, std::make_shared<Named>(Named{"y"})).ToString(), "<x>,<y>");
  EXPECT_EQ(Tuple<>::Create(std::shared_ptr<Named>(), "c").ToString(), ",c");
  EXPECT_EQ(Tuple<>::Create(static_cast<const char*>(nullptr), 2).ToString(), ",2");
}

TEST(Tuple, CustomFormat) {
  // Doubled braces stand for one literal brace: {{{1}}} reads as {{, {1}, }} and gives {a}. An
  // absent format falls back to the comma form, while an empty one gives empty text.
  const auto t = Tuple<>::Create(1, std::string("a"), 3);
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"{2}-{1}-{0}", "3-a-1"}, {"{0}{0}", "11"}, {"{{{1}}}", "{a}"}, {"none", "none"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(t.ToString(std::string(c.format)), c.text) << c.format;
  EXPECT_EQ(t.ToString(std::nullopt), "1,a,3");
}

TEST(Tuple, MalformedFormatIsAnError) {
  // With two items the valid indexes are 0 and 1, so {2} is refused. So are a single unpaired
  // brace and a format part as in {0:X2}.
  const auto t = Tuple<>::Create(1, 2);
  for (const char* format : {"{", "{0", "{}", "{x}", "{-1}", "{2}", "}", "a}b", "{0:X2}"})
    EXPECT_THROW(t.ToString(std::string(format)), std::invalid_argument) << format;
}

TEST(Tuple, ValueEquality) {
  EXPECT_EQ(Tuple<>::Create(1, std::string("a")), Tuple<>::Create(1, std::string("a")));
  EXPECT_NE(Tuple<>::Create(1, std::string("a")), Tuple<>::Create(1, std::string("b")));
  EXPECT_NE(Tuple<>::Create(1, 2, 3), Tuple<>::Create(1, 2, 4));
  EXPECT_EQ(Tuple<>::Create(std::optional<int>(), 2), Tuple<>::Create(std::optional<int>(), 2));
  // Pointers compare by identity, as reference types do.
  auto a = std::make_shared<int>(1), b = std::make_shared<int>(1);
  EXPECT_EQ(Tuple<>::Create(a, 0), Tuple<>::Create(a, 0));
  EXPECT_NE(Tuple<>::Create(a, 0), Tuple<>::Create(b, 0));
}

// Counts its comparisons through a pointer, because operator== is const and the tuples hold
// copies; the copies share one counter.
struct Counted {
  int value;
  int* comparisons;
  bool operator==(const Counted& other) const {
    ++*comparisons;
    return value == other.value;
  }
};

TEST(Tuple, LaterItemsComparedOnlyAfterAMatch) {
  int first = 0, second = 0;
  const auto x = Tuple<>::Create(Counted{1, &first}, Counted{5, &second});
  EXPECT_FALSE(x.Equals(Tuple<>::Create(Counted{2, &first}, Counted{5, &second})));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(Tuple, HashShiftsEarlierItemsAndSkipsNulls) {
  const std::hash<int> h;
  // The pair's hash is built first, then shifted by 6 for a third item. Where std::hash<int>
  // returns its argument, (1, 2) gives 2 ^ 8 = 10 and (1, 2, 3) gives 3 ^ 640 = 643.
  EXPECT_EQ(Tuple<>::Create(1, 2).GetHashCode(), h(2) ^ (h(1) << 3));
  EXPECT_EQ(Tuple<>::Create(1, 2, 3).GetHashCode(), h(3) ^ ((h(2) ^ (h(1) << 3)) << 6));
  EXPECT_EQ(Tuple<>::Create(std::optional<int>(), 5).GetHashCode(), h(5));
  // A null second item skips the shift as well: the result is h(7), not h(7) << 3.
  EXPECT_EQ(Tuple<>::Create(7, nullptr).GetHashCode(), h(7));
  EXPECT_NE(Tuple<>::Create(1, 2).GetHashCode(), Tuple<>::Create(2, 1).GetHashCode());

  std::unordered_set<Tuple<int, std::string>> set;
  set.insert(Tuple<>::Create(1, std::string("a")));
  EXPECT_EQ(set.count(Tuple<>::Create(1, std::string("a"))), 1u);
  EXPECT_EQ(set.count(Tuple<>::Create(1, std::string("b"))), 0u);
}

TEST(Tuple, ItemsAreTheConstructorArguments) {
  const Tuple<int, std::string, double> t(4, "four", 4.5);
  EXPECT_EQ(t.Item1(), 4);
  EXPECT_EQ(t.Item2(), "four");
  EXPECT_EQ(t.Item3(), 4.5);
}

}  // namespace
}  // namespace Keelson
