/*
 * Turns the names in each system's after and before lists into edges between indices, then
 * repeatedly places a system that waits for nothing until every one is placed. The edges and the
 * waitingFor counts are built together, so the placing loop only has to lower counts as it goes.
 * Ties fall back to the index, so equal input gives equal order.
 */
#include "platform/engine/system_order.h"

#include <stdexcept>
#include <string>
#include <tuple>

namespace keelson::engine {

std::vector<size_t> SystemRunOrder(const std::vector<const SystemPlace*>& places, std::string_view phase) {
  const size_t n = places.size();
  std::vector<std::vector<size_t>> later(n);  // edges: i runs before each of later[i]
  std::vector<size_t> waitingFor(n, 0);
  // Returns every index bearing the name, so one entry may add several edges. A system naming
  // itself gets an edge to itself, never becomes free and ends in the cycle error.
  auto named = [&](size_t from, const std::string& name, const char* relation) {
    std::vector<size_t> found;
    for (size_t i = 0; i < n; ++i)
      if (places[i]->name == name) found.push_back(i);
    if (found.empty())
      throw std::logic_error("the system \"" + places[from]->name + "\" runs " + relation + " \"" + name +
                             "\", which is no system of the " + std::string(phase) + " phase");
    return found;
  };
  auto order = [&](size_t first, size_t second) {
    later[first].push_back(second);
    // A pair stated twice, by A's before and B's after, counts 2 here and sits twice in later[A],
    // so placing A still brings B to 0.
    ++waitingFor[second];
  };
  for (size_t i = 0; i < n; ++i) {
    for (const std::string& name : places[i]->after)
      for (size_t j : named(i, name, "after")) order(j, i);
    for (const std::string& name : places[i]->before)
      for (size_t j : named(i, name, "before")) order(i, j);
  }
  // Of the systems free to go, the lowest (slot, name, order added) goes next.
  std::vector<bool> done(n, false);
  std::vector<size_t> result;
  result.reserve(n);
  auto goesFirst = [&](size_t a, size_t b) {
    return std::tie(places[a]->slot, places[a]->name) < std::tie(places[b]->slot, places[b]->name) ||
           (std::tie(places[a]->slot, places[a]->name) == std::tie(places[b]->slot, places[b]->name) && a < b);
  };
  while (result.size() < n) {
    size_t next = n;
    for (size_t i = 0; i < n; ++i)
      if (!done[i] && waitingFor[i] == 0 && (next == n || goesFirst(i, next))) next = i;
    // Still n means that no unplaced system has a zero count. The names listed include systems
    // that merely run after the cycle.
    if (next == n) {
      std::string names;
      for (size_t i = 0; i < n; ++i)
        if (!done[i]) names += (names.empty() ? "\"" : ", \"") + places[i]->name + "\"";
      throw std::logic_error("the places of the systems " + names + " of the " + std::string(phase) +
                             " phase order them in a cycle");
    }
    done[next] = true;
    result.push_back(next);
    for (size_t j : later[next]) --waitingFor[j];
  }
  return result;
}

}  // namespace keelson::engine
