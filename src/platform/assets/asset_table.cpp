/*
 * Counts references to loaded assets and gathers callers that want the same asset behind one read.
 * A key moves from pending_ to loaded_ when its load succeeds and just leaves pending_ when it
 * fails; dropping the last reference erases the entry and releases its dependencies in turn.
 * byAsset_ mirrors loaded_, so that an asset can be released without its key. waitsOn_ is a
 * separate graph that AddWait searches before it adds an edge.
 */
#include "platform/assets/asset_table.h"

#include "platform/assets/content_error.h"
#include "platform/assets/printable.h"

namespace keelson::assets {

bool AssetTable::Acquire(const std::string& key, Waiter waiter) {
  if (auto it = loaded_.find(key); it != loaded_.end()) {
    // Counted before the waiter runs, so a waiter that releases at once gives back its own
    // reference.
    ++it->second.references;
    waiter(it->second.asset, nullptr);
    return false;
  }
  auto [waiters, first] = pending_.try_emplace(key);
  waiters->second.push_back(std::move(waiter));
  return first;
}

void AssetTable::Loaded(const std::string& key, std::shared_ptr<Asset> asset,
                        std::vector<std::string> dependencies) {
  // The waiters are taken out first: one that calls back into the table finds the key settled and
  // cannot change the list being walked.
  auto node = pending_.extract(key);
  if (node.empty()) return;
  auto waiters = std::move(node.mapped());
  auto entry = loaded_.try_emplace(std::move(node.key())).first;
  entry->second = {asset, static_cast<int>(waiters.size()), std::move(dependencies)};
  // Points at the key inside the map's node, which stays put when the map rehashes. Release erases
  // this pointer before the node.
  byAsset_[asset.get()] = &entry->first;
  for (auto& waiter : waiters) waiter(asset, nullptr);
}

void AssetTable::Failed(const std::string& key, const std::exception_ptr& failure) {
  auto node = pending_.extract(key);
  if (node.empty()) return;
  for (auto& waiter : node.mapped()) waiter(nullptr, failure);
}

void AssetTable::Release(const std::string& key) {
  auto it = loaded_.find(key);
  if (it == loaded_.end()) throw ContentError("released more than was loaded: " + Describe(key));
  if (--it->second.references > 0) return;
  // Moved out because erasing the entry would destroy the list while its keys are still to be
  // released.
  auto dependencies = std::move(it->second.dependencies);
  byAsset_.erase(it->second.asset.get());
  loaded_.erase(it);
  Release(dependencies);
}

void AssetTable::Release(const std::vector<std::string>& keys) {
  std::string failure;
  for (const auto& key : keys) try {
      Release(key);
    } catch (const ContentError& e) {
      if (failure.empty()) failure = e.what();
    }
  if (!failure.empty()) throw ContentError(failure);
}

void AssetTable::Release(const Asset& asset) {
  auto it = byAsset_.find(&asset);
  if (it == byAsset_.end())
    throw ContentError("released more than was loaded: the asset '" + Printable(asset.Name()) +
                       "' is not held");
  Release(std::string(*it->second));  // a copy: the entry goes with the last reference
}

int AssetTable::References(const Asset& asset) const {
  auto it = byAsset_.find(&asset);
  return it == byAsset_.end() ? 0 : loaded_.at(*it->second).references;
}

void AssetTable::ForEachLoaded(const std::function<void(const Asset&)>& visit) const {
  for (const auto& [key, entry] : loaded_) visit(*entry.asset);
}

std::vector<std::string> AssetTable::WaitChain(const std::string& from, const std::string& to) const {
  // A cycle can close through any of the loads under way, not only along one template's own references.
  std::unordered_map<std::string, std::string> cameFrom{{from, ""}};
  std::vector<std::string> stack{from};
  while (!stack.empty()) {
    std::string key = std::move(stack.back());
    stack.pop_back();
    if (key == to) {
      std::vector<std::string> chain;
      // Follows the links back from `to` until the empty one stored for `from`, then returns them
      // in forward order.
      for (std::string at = key; !at.empty(); at = cameFrom.at(at)) chain.push_back(at);
      return {chain.rbegin(), chain.rend()};
    }
    if (auto it = waitsOn_.find(key); it != waitsOn_.end())
      for (const auto& next : it->second)
        if (cameFrom.try_emplace(next, key).second) stack.push_back(next);
  }
  return {};
}

void AssetTable::AddWait(const std::string& owner, const std::string& key) {
  if (loaded_.contains(key)) return;
  // If A already waits for B, AddWait(B, A) finds the chain A, B and reports B -> A -> B. A
  // template that waits for itself gives A -> A.
  if (auto chain = WaitChain(key, owner); !chain.empty()) {
    std::string cycle = PathOf(owner);
    for (const auto& at : chain) cycle += " -> " + PathOf(at);
    throw ContentError("templates refer to each other in a cycle: " + cycle);
  }
  waitsOn_[owner].insert(key);
}

std::string AssetTable::Describe(const std::string& locationKey) {
  // The path and type are what a reader recognises.
  size_t typeAt = locationKey.rfind('\n');
  return PathOf(locationKey) + " as " + locationKey.substr(typeAt + 1);
}

std::string AssetTable::PathOf(const std::string& locationKey) {
  // In "k\nw\nui/a.png\ntexture" the path lies between the last two newlines, giving "ui/a.png".
  size_t typeAt = locationKey.rfind('\n');
  size_t pathAt = locationKey.rfind('\n', typeAt - 1);
  return Printable(locationKey.substr(pathAt + 1, typeAt - pathAt - 1));
}

}  // namespace keelson::assets
