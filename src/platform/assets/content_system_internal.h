#pragma once
// The content system's state and the main-thread steps it is built from, shared by
// content_system.cpp (loads and scenes) and content_updates.cpp (catalog updates and downloads).
#include <atomic>
#include <set>
#include <unordered_map>

#include "platform/assets/asset_reader.h"
#include "platform/assets/bundle_shelf.h"
#include "platform/assets/content_cache.h"
#include "platform/assets/content_system.h"
#include "platform/assets/printable.h"
#include "platform/assets/remote_content.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/worker_pool.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/main_thread.h"

namespace keelson::assets {

class SceneRecord {
 public:
  std::string address;
  std::string name;
  engine::SceneLoadMode mode = engine::SceneLoadMode::Single;
  std::shared_ptr<const SceneDescription> description;
  ResolvedAssets assets;
  std::vector<std::string> heldKeys;  // the references the scene's assets hold
  engine::Handle<engine::Scene> scene;
  bool loaded = false;
  bool activated = false;
  bool unloaded = false;
  std::weak_ptr<ContentSystem::Impl> system;
};

// What a finished acquisition hands its waiter: the asset, or the reason it could not be loaded.
using Acquired = std::function<void(std::shared_ptr<Asset>, const std::string&)>;

struct LoadedEntry {
  std::shared_ptr<Asset> asset;
  int references = 0;
  std::vector<std::string> dependencies;  // held by this asset (a template's assets)
};

class ContentSystem::Impl : public std::enable_shared_from_this<Impl> {
 public:
  explicit Impl(ContentSettings settings)
      : settings_(std::move(settings)),
        cache_(settings_.cacheFolder.empty() ? engine::Application::PersistentDataPath() / "content"
                                             : settings_.cacheFolder,
               settings_.limits),
        shelf_(std::make_shared<BundleShelf>(settings_.limits)),
        stop_(std::make_shared<std::atomic<bool>>(false)),
        readers_("content reader", settings_.workerThreads),
        transfers_("content transfer", 1) {
    if (!settings_.trustedPublicKeyPem.empty())
      trusted_ = VerifyKey::FromPem(settings_.trustedPublicKeyPem, "the trusted public key setting");
  }

  ~Impl() { stop_->store(true); }

  ContentSettings settings_;
  ContentCache cache_;
  std::optional<VerifyKey> trusted_;
  CatalogSet catalogs_;
  std::shared_ptr<BundleShelf> shelf_;
  std::shared_ptr<std::atomic<bool>> stop_;

  std::shared_ptr<TypedOperation<void>> initOp_;
  bool initialized_ = false;
  std::string initError_;
  std::vector<std::function<void(const std::string&)>> waitingForInit_;

  std::unordered_map<std::string, LoadedEntry> loaded_;
  std::unordered_map<const Asset*, std::string> byAsset_;
  std::unordered_map<std::string, std::vector<Acquired>> pending_;
  // For each template whose own assets are being acquired, the keys it waits for.
  std::unordered_map<std::string, std::set<std::string>> waitsOn_;
  std::vector<std::weak_ptr<SceneRecord>> scenes_;

  // Declared last: destroyed first, so that no job outlives the state above.
  WorkerPool readers_;
  WorkerPool transfers_;

  // Runs `work` on the main thread if this system still exists then.
  template <class F>
  void Post(F work) {
    engine::MainThread::Post([weak = weak_from_this(), work = std::move(work)]() mutable {
      if (auto self = weak.lock()) work(*self);
    });
  }

  static void Report(const std::string& error) { engine::EngineLog::Error(error); }

  // The content server as it is set now; its transfers end when this system does.
  RemoteContent Remote() const { return RemoteContent(settings_.serverUrl, settings_.http, stop_); }

  // Stores the updates whose bundles have all arrived in the cache, then calls `then` with the error.
  void StoreSettled(std::function<void(const std::string&)> then) {
    auto settled = catalogs_.Settle(cache_);
    if (settled.empty()) return then("");
    transfers_.Submit([this, cache = cache_, settled = std::move(settled), then = std::move(then)] {
      std::string error;
      try {
        for (const auto& catalog : settled) cache.StoreCatalog(catalog);
      } catch (const std::exception& e) {
        error = std::string("the updated catalog could not be stored: ") + e.what();
      }
      Post([then, error](Impl&) { then(error); });
    });
  }

  // ---- initialization

  void Initialize() {
    if (initOp_) return;
    initOp_ = std::make_shared<TypedOperation<void>>();
    readers_.Submit(
        [path = settings_.contentPath, cache = cache_, trusted = trusted_, weak = weak_from_this()] {
          std::shared_ptr<OpenedContent> opened;
          std::string error;
          try {
            opened = std::make_shared<OpenedContent>(OpenContent(path, cache, trusted));
          } catch (const std::exception& e) {
            error = e.what();
          }
          engine::MainThread::Post([weak, opened, error] {
            if (auto self = weak.lock()) self->Initialized(opened, error);
          });
        });
  }

  void Initialized(const std::shared_ptr<OpenedContent>& opened, const std::string& error) {
    initialized_ = true;
    if (opened) {
      for (const auto& warning : opened->warnings) engine::EngineLog::Warning(warning);
      catalogs_.Set(std::move(opened->slots));
      initOp_->Succeed();
    } else {
      initError_ = "the content system failed to initialize: " + error;
      Report(initError_);
      initOp_->Fail(initError_);
    }
    auto waiting = std::move(waitingForInit_);
    for (auto& start : waiting) start(initError_);
  }

  // Runs `start` once initialization has finished, with its error (empty when it succeeded).
  void WhenReady(std::function<void(const std::string&)> start) {
    if (initialized_) return start(initError_);
    waitingForInit_.push_back(std::move(start));
    Initialize();
  }

  // ---- reference counts

  void Acquire(const ResolvedAsset& resolved, int priority, Acquired done) {
    AcquireMany({resolved}, priority,
                [done = std::move(done)](size_t, std::shared_ptr<Asset> asset, const std::string& error) {
                  done(std::move(asset), error);
                });
  }

  // Takes one reference on each asset, loading those that are neither loaded nor on their way. The
  // reads go to the workers in chunks, and each chunk comes back to the main thread in one piece:
  // a label of thousands of small assets costs a few hundred jobs, not thousands.
  using AcquiredAt = std::function<void(size_t, std::shared_ptr<Asset>, const std::string&)>;
  void AcquireMany(const std::vector<ResolvedAsset>& list, int priority, const AcquiredAt& done) {
    static constexpr size_t kReadsPerJob = 64;
    auto shared = std::make_shared<const AcquiredAt>(done);  // one copy, however many waiters
    std::vector<ResolvedAsset> toRead;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string& key = list[i].locationKey;
      Acquired waiter = [shared, i](std::shared_ptr<Asset> asset, const std::string& error) {
        (*shared)(i, std::move(asset), error);
      };
      if (auto it = loaded_.find(key); it != loaded_.end()) {
        ++it->second.references;
        waiter(it->second.asset, "");
        continue;
      }
      auto [waiters, first] = pending_.try_emplace(key);
      waiters->second.push_back(std::move(waiter));
      if (first) toRead.push_back(list[i]);
    }
    for (size_t begin = 0; begin < toRead.size(); begin += kReadsPerJob) {
      auto chunk = std::make_shared<std::vector<ResolvedAsset>>(
          toRead.begin() + static_cast<std::ptrdiff_t>(begin),
          toRead.begin() + static_cast<std::ptrdiff_t>(std::min(toRead.size(), begin + kReadsPerJob)));
      readers_.Submit(
          [chunk, shelf = shelf_, weak = weak_from_this(), priority] {
            auto results = std::make_shared<std::vector<std::pair<ReadResult, std::string>>>(chunk->size());
            for (size_t i = 0; i < chunk->size(); ++i) try {
                (*results)[i].first = ReadAsset((*chunk)[i], *shelf);
              } catch (const std::exception& e) {
                (*results)[i].second = e.what();
              }
            engine::MainThread::Post([weak, chunk, results, priority] {
              if (auto self = weak.lock())
                for (size_t i = 0; i < chunk->size(); ++i)
                  self->Read((*chunk)[i], (*results)[i].first, (*results)[i].second, priority);
            });
          },
          priority);
    }
  }

  void Read(const ResolvedAsset& resolved, const ReadResult& result, const std::string& error, int priority) {
    if (!error.empty()) return Finish(resolved.locationKey, nullptr, {}, error);
    if (result.asset) return Finish(resolved.locationKey, result.asset, {}, "");
    // A template: its own assets first.
    auto description = result.description;
    AcquireAll(*description, priority, resolved.locationKey, nullptr,
               [this, resolved, description](ResolvedAssets assets, std::vector<std::string> held,
                                             std::string failure) {
                 if (!failure.empty()) return Finish(resolved.locationKey, nullptr, {}, failure);
                 auto asset =
                     std::make_shared<ObjectTemplate>(resolved.entry.name, description, std::move(assets));
                 Finish(resolved.locationKey, asset, std::move(held), "");
               });
  }

  void Finish(const std::string& key, std::shared_ptr<Asset> asset, std::vector<std::string> dependencies,
              const std::string& error) {
    auto node = pending_.extract(key);
    if (node.empty()) return;
    auto& waiters = node.mapped();
    if (asset) {
      loaded_[key] = {asset, static_cast<int>(waiters.size()), std::move(dependencies)};
      byAsset_[asset.get()] = key;
    }
    for (auto& waiter : waiters) waiter(asset, error);
  }

  // Gives back one reference; throws ContentError when none is held.
  void ReleaseKey(const std::string& key) {
    auto it = loaded_.find(key);
    if (it == loaded_.end()) throw ContentError("released more than was loaded: " + Describe(key));
    if (--it->second.references > 0) return;
    auto dependencies = std::move(it->second.dependencies);
    byAsset_.erase(it->second.asset.get());
    loaded_.erase(it);
    ReleaseKeys(dependencies);
  }

  // Gives back every reference, then reports the first that was not held.
  void ReleaseKeys(const std::vector<std::string>& keys) {
    std::string failure;
    for (const auto& key : keys) try {
        ReleaseKey(key);
      } catch (const ContentError& e) {
        if (failure.empty()) failure = e.what();
      }
    if (!failure.empty()) throw ContentError(failure);
  }

  static std::string Describe(const std::string& locationKey) {
    // "kind\nwhere\npath\ntype": the path and type are what a reader recognises.
    size_t typeAt = locationKey.rfind('\n');
    return PathOf(locationKey) + " as " + locationKey.substr(typeAt + 1);
  }
  static std::string PathOf(const std::string& locationKey) {
    size_t typeAt = locationKey.rfind('\n');
    size_t pathAt = locationKey.rfind('\n', typeAt - 1);
    return Printable(locationKey.substr(pathAt + 1, typeAt - pathAt - 1));
  }

  // ---- templates waiting on each other

  // The templates by which `from` waits for `to`, both included; empty when it does not. A cycle can
  // close through any of the loads under way, not only along one template's own references.
  std::vector<std::string> WaitChain(const std::string& from, const std::string& to) const {
    std::unordered_map<std::string, std::string> cameFrom{{from, ""}};
    std::vector<std::string> stack{from};
    while (!stack.empty()) {
      std::string key = std::move(stack.back());
      stack.pop_back();
      if (key == to) {
        std::vector<std::string> chain;
        for (std::string at = key; !at.empty(); at = cameFrom.at(at)) chain.push_back(at);
        return {chain.rbegin(), chain.rend()};
      }
      if (auto it = waitsOn_.find(key); it != waitsOn_.end())
        for (const auto& next : it->second)
          if (cameFrom.try_emplace(next, key).second) stack.push_back(next);
    }
    return {};
  }

  // Records that the template `owner` waits for `key`; throws ContentError naming the cycle when `key`
  // already waits for `owner`.
  void AddWait(const std::string& owner, const std::string& key) {
    if (loaded_.contains(key)) return;
    if (auto chain = WaitChain(key, owner); !chain.empty()) {
      std::string cycle = PathOf(owner);
      for (const auto& at : chain) cycle += " -> " + PathOf(at);
      throw ContentError("templates refer to each other in a cycle: " + cycle);
    }
    waitsOn_[owner].insert(key);
  }

  // ---- resolving keys

  std::vector<ResolvedAsset> ResolveKeys(const std::vector<std::string>& keys, AssetType type) const {
    std::vector<ResolvedAsset> resolved;
    for (const auto& [slot, entry] : catalogs_.Lookup(keys, type))
      resolved.push_back(catalogs_.Resolve(*slot, *entry, type, cache_));
    return resolved;
  }

  // The asset a description's reference names, as its "type" or else as the type it is stored as.
  ResolvedAsset ResolveReference(const AssetReference& reference) const {
    AssetType type =
        reference.type.value_or(catalogs_.Lookup({reference.address}, AssetType::Bytes).front().second->type);
    if (type == AssetType::Scene)
      throw ContentError("'" + Printable(reference.address) + "' is a scene, not an asset a field can hold");
    return ResolveKeys({reference.address}, type).front();
  }

  // Acquires every asset a description names; `owner` is the template's own key (empty for a scene).
  // `done` gets them in the description's order with the keys they hold, or the first failure (having
  // given back what it got).
  using AllDone = std::function<void(ResolvedAssets, std::vector<std::string>, std::string)>;
  void AcquireAll(const SceneDescription& description, int priority, const std::string& owner,
                  std::function<void()> onEach, AllDone done) {
    struct Gather {
      ResolvedAssets assets;
      std::vector<std::string> held;
      std::string failure;
      size_t remaining;
    };
    auto gather = std::make_shared<Gather>();
    gather->assets.resize(description.assets.size());
    gather->remaining = description.assets.size();
    auto complete = [this, gather, done, owner] {
      waitsOn_.erase(owner);
      if (gather->failure.empty()) return done(std::move(gather->assets), std::move(gather->held), "");
      try {
        ReleaseKeys(gather->held);
      } catch (const ContentError&) {
        // Only references taken here are given back; none can be missing.
      }
      done({}, {}, gather->failure);
    };
    if (gather->remaining == 0) return complete();
    for (size_t i = 0; i < description.assets.size(); ++i) {
      ResolvedAsset resolved;
      try {
        resolved = ResolveReference(description.assets[i]);
        if (!owner.empty()) AddWait(owner, resolved.locationKey);
      } catch (const ContentError& e) {
        if (gather->failure.empty()) gather->failure = e.what();
        if (--gather->remaining == 0) complete();
        continue;
      }
      Acquire(resolved, priority,
              [gather, i, key = resolved.locationKey, onEach, complete](std::shared_ptr<Asset> asset,
                                                                        const std::string& error) {
                if (asset) {
                  gather->assets[i] = std::move(asset);
                  gather->held.push_back(key);
                } else if (gather->failure.empty()) {
                  gather->failure = error;
                }
                if (onEach) onEach();
                if (--gather->remaining == 0) complete();
              });
    }
  }

  // ---- scenes

  // Builds the scene's objects into a new engine scene, inactive, beside the loaded ones: a description
  // that cannot be built leaves every loaded scene as it was. Only then does a single load unload the
  // others, and the new objects come to life.
  void ActivateRecord(const std::shared_ptr<SceneRecord>& record) {
    std::string origin = "scene " + record->name;
    engine::Scene* built = nullptr;
    std::vector<engine::SceneObject*> roots;
    try {
      engine::Scene& scene =
          engine::SceneManager::Load(record->name, engine::SceneLoadMode::Additive, [&](engine::Scene& s) {
            built = &s;
            roots = BuildInactive(*record->description, record->assets, origin);
          });
      record->scene = scene.GetHandle();
    } catch (...) {
      if (built) engine::SceneManager::Unload(*built);
      throw;
    }
    if (record->mode == engine::SceneLoadMode::Single) {
      for (engine::Scene* other : engine::SceneManager::Loaded())
        if (other != built && !other->IsPersistent()) engine::SceneManager::Unload(*other);
      engine::SceneManager::SetActive(*built);
    }
    record->activated = true;
    ActivateRoots(*record->description, roots);
    ReleaseVanishedScenes();
  }

  // Scenes that a single load destroyed give their assets back.
  void ReleaseVanishedScenes() {
    std::erase_if(scenes_, [](const std::weak_ptr<SceneRecord>& weak) { return weak.expired(); });
    for (auto& weak : scenes_)
      if (auto other = weak.lock(); other && other->activated && !other->unloaded && !other->scene)
        UnloadRecord(*other);
  }

  void UnloadRecord(SceneRecord& record) {
    record.unloaded = true;
    auto held = std::move(record.heldKeys);
    record.assets.clear();
    ReleaseKeys(held);
  }
};

}  // namespace keelson::assets
