#pragma once
// The content system's loaded assets, by location key: how many loads hold each one, the loads under
// way (one read per asset, however many ask for it), what a loaded asset holds in turn (a template's
// own assets), and which templates wait for which while they load. Main thread only and synchronous:
// reading the bytes is the caller's business, and the caller tells the table how it ended.
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/assets.h"

namespace keelson::assets {

class AssetTable {
 public:
  // Told once the asset is settled: the asset (one reference taken for this waiter), or the failure.
  using Waiter = std::function<void(const std::shared_ptr<Asset>&, const std::exception_ptr&)>;

  // Takes one reference for `waiter`: at once when the asset is loaded, else once the load under way
  // ends. True when no load was under way: the caller reads the asset and reports with Loaded or Failed.
  bool Acquire(const std::string& key, Waiter waiter);
  // The load of `key` ended: every waiter gets the asset and holds one reference; the asset holds
  // `dependencies` until it goes. Nothing happens for a key no load waits for.
  void Loaded(const std::string& key, std::shared_ptr<Asset> asset, std::vector<std::string> dependencies);
  void Failed(const std::string& key, const std::exception_ptr& failure);

  // Gives back one reference; the last one drops the asset and gives back what it holds. Throws
  // ContentError when none is held.
  void Release(const std::string& key);
  // Gives back every reference, then throws ContentError for the first that was not held.
  void Release(const std::vector<std::string>& keys);
  // One reference of an asset this table holds. Throws ContentError when it holds none.
  void Release(const Asset& asset);

  // 0 when the asset is not loaded.
  int References(const Asset& asset) const;
  size_t LoadedCount() const { return loaded_.size(); }
  void ForEachLoaded(const std::function<void(const Asset&)>& visit) const;

  // Records that the template `owner` waits for `key` (nothing when `key` is loaded). Throws
  // ContentError naming the templates when `key` already waits for `owner`, through any load under way.
  void AddWait(const std::string& owner, const std::string& key);
  // The template `owner` waits for nothing any more.
  void EndWaits(const std::string& owner) { waitsOn_.erase(owner); }

  // "path as type", from a location key "kind\nwhere\npath\ntype".
  static std::string Describe(const std::string& locationKey);
  static std::string PathOf(const std::string& locationKey);

 private:
  struct Entry {
    std::shared_ptr<Asset> asset;
    int references = 0;
    std::vector<std::string> dependencies;
  };
  // The templates by which `from` waits for `to`, both included; empty when it does not.
  std::vector<std::string> WaitChain(const std::string& from, const std::string& to) const;

  std::unordered_map<std::string, Entry> loaded_;
  std::unordered_map<const Asset*, const std::string*> byAsset_;  // the key in loaded_
  std::unordered_map<std::string, std::vector<Waiter>> pending_;
  std::unordered_map<std::string, std::set<std::string>> waitsOn_;
};

}  // namespace keelson::assets
