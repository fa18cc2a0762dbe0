#pragma once
// The content system: addressable assets with labels, from a loose development folder or from built,
// signed content, with remote catalog updates and bundle downloads.
//
// One system exists at a time (Install/Current); the host makes it from its settings. Everything is
// requested on the main thread and answered there; file reading and decoding run on worker threads and
// HTTP transfers on a transfer thread of their own, each working on copies of what it needs, so that no
// state is shared with the main thread but the queues.
//
// Keys are addresses or labels. Loads are reference-counted per asset: what is loaded stays until every
// load that holds it is released (through its handle or through the asset itself); releasing more than
// was loaded is an error. A failed request completes with an empty result after its error has been
// written to the engine log.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/assets/catalog_set.h"
#include "platform/assets/http_client.h"
#include "platform/assets/object_template.h"
#include "platform/assets/operation.h"
#include "platform/engine/scene.h"

namespace keelson::assets {

struct ContentSettings {
  // A loose content folder, a built content folder, or a built folder's catalog.json; empty: no content.
  std::filesystem::path contentPath;
  // The content server's base URL (what a built folder is served under); empty: no remote updates.
  std::string serverUrl;
  // PEM text of the Ed25519 public key that remote catalogs must be signed with. Without it no remote
  // catalog is accepted; with it the built-in and cached catalogs must verify too.
  std::string trustedPublicKeyPem;
  // Where downloaded catalogs and bundles are kept; empty: "content" in the application's data folder.
  std::filesystem::path cacheFolder;
  HttpSettings http;
  ContentLimits limits;
  // The renderer's largest texture, given when its context is ready; not valid: limits.maxImageSide.
  std::shared_future<int> maxImageSide;
  // Accept a remote catalog built before the one in use. Off: a replayed old catalog (plain HTTP, a
  // stale mirror) would roll the game back for good.
  bool allowCatalogDowngrade = false;
  int workerThreads = 2;
};

// How the keys of a multi-key request combine: None and Union both take every asset of every key.
enum class MergeMode { None, Union };

class SceneRecord;

// A scene loaded from content: the engine scene once it is activated.
class SceneInstance {
 public:
  SceneInstance() = default;
  explicit SceneInstance(std::shared_ptr<SceneRecord> record) : record_(std::move(record)) {}

  bool Valid() const { return record_ != nullptr; }
  // Null until activated, and after the scene has been unloaded.
  engine::Scene* Scene() const;
  bool IsActivated() const;
  // Builds a scene that was loaded without activation. Throws ContentError when the load failed, the
  // scene is already active, or its objects cannot be built.
  void Activate();

  const std::shared_ptr<SceneRecord>& Record() const { return record_; }

 private:
  std::shared_ptr<SceneRecord> record_;
};

class ContentSystem {
 public:
  explicit ContentSystem(ContentSettings settings);
  ~ContentSystem();
  ContentSystem(const ContentSystem&) = delete;
  ContentSystem& operator=(const ContentSystem&) = delete;

  // The installed system; Current() throws ContentError when none is installed.
  static void Install(std::unique_ptr<ContentSystem> system);
  static void Uninstall();
  static ContentSystem& Current();
  static bool Exists();
  // What to do when none is installed, for the error of Current() (a host that runs without content
  // names the option that gives it some); empty by default.
  static void SetAdviceWhenMissing(std::string advice);

  const ContentSettings& Settings() const;
  // The content server's base URL; takes effect for the next check.
  void SetServerUrl(std::string url);

  // Reads the built-in and cached catalogs (or scans the loose folder). Requests made before it has
  // finished wait for it; the first request starts it. Returns the same operation every time.
  OperationHandle<void> InitializeAsync();

  // Identifiers of the loaded catalogs whose copy on the content server differs (by SHA-256). The check
  // and the update that follows it may share one deadline (CatalogDeadlineFromNow of the HTTP
  // settings); each makes its own without one.
  OperationHandle<std::vector<std::string>> CheckForCatalogUpdates(bool autoRelease = true,
                                                                   std::optional<Deadline> deadline = {});
  // Downloads the server's catalogs for these identifiers, verifies their signatures against the trusted
  // key and returns their locators. An update is all or nothing: an updated catalog is used, and stored
  // in the cache, only once every bundle it lists is here (at once when they already are); until then
  // the catalog in use stays, and the downloads below are for the update. A catalog built before the one
  // in use fails the update with a warning naming both build times, unless allowCatalogDowngrade.
  OperationHandle<std::vector<ResourceLocator>> UpdateCatalogs(std::vector<std::string> catalogIds,
                                                               bool autoRelease = true,
                                                               std::optional<Deadline> deadline = {});
  // The catalogs in use.
  std::vector<ResourceLocator> ResourceLocators() const;
  // Bytes of the bundles that the keys need and that are neither built in nor cached.
  OperationHandle<int64_t> GetDownloadSizeAsync(std::vector<std::string> keys);
  // Downloads those bundles into the cache, each checked against its SHA-256 first, and switches to an
  // update whose bundles are then all here; an interrupted bundle resumes where it stopped on the next
  // call.
  OperationHandle<void> DownloadDependenciesAsync(std::vector<std::string> keys, MergeMode mode,
                                                  bool autoRelease = false);

  // One asset of type T for the key (the first that has it).
  template <class T>
  OperationHandle<std::shared_ptr<T>> LoadAssetAsync(std::string key, int priority = 0) {
    auto op = std::make_shared<TypedOperation<std::shared_ptr<T>>>();
    Answer(op, LoadOne(std::move(key), T::kType, priority, op),
           [](std::shared_ptr<Asset> asset) { return std::static_pointer_cast<T>(std::move(asset)); });
    return OperationHandle<std::shared_ptr<T>>(op);
  }

  // Every asset of type T for the keys, in content order; `each` runs on the main thread for every
  // asset as it arrives.
  template <class T>
  OperationHandle<std::vector<std::shared_ptr<T>>> LoadAssetsAsync(
      std::vector<std::string> keys, std::function<void(const std::shared_ptr<T>&)> each,
      MergeMode mode = MergeMode::Union) {
    using Result = std::vector<std::shared_ptr<T>>;
    auto op = std::make_shared<TypedOperation<Result>>();
    std::function<void(const std::shared_ptr<Asset>&)> perAsset;
    if (each)
      perAsset = [each = std::move(each)](const std::shared_ptr<Asset>& a) {
        each(std::static_pointer_cast<T>(a));
      };
    Answer(op, LoadMany(std::move(keys), T::kType, mode, op, std::move(perAsset)),
           [](std::vector<std::shared_ptr<Asset>> assets) {
             Result typed;
             typed.reserve(assets.size());
             for (auto& a : assets) typed.push_back(std::static_pointer_cast<T>(std::move(a)));
             return typed;
           });
    return OperationHandle<Result>(op);
  }

  // A scene by address. Without activation the scene is loaded and its assets held, but its objects are
  // built only by SceneInstance::Activate. Higher priorities are read first.
  OperationHandle<SceneInstance> LoadSceneAsync(std::string address, engine::SceneLoadMode mode,
                                                bool activateOnLoad = true, int priority = 100);
  OperationHandle<SceneInstance> UnloadSceneAsync(SceneInstance scene, bool autoRelease = true);
  // Every asset a description read from outside the content names (a scene file keelson author edits),
  // in the order of its references, held until the handle is released.
  OperationHandle<ResolvedAssets> LoadDescribedAssetsAsync(std::shared_ptr<const SceneDescription> description);

  // Gives back what a request holds; the handle becomes invalid. Throws ContentError for an empty
  // handle or one already released.
  template <class T>
  void Release(const OperationHandle<T>& handle) {
    if (!handle.State()) throw ContentError("cannot release an empty operation handle");
    handle.State()->Release();
  }
  // Gives back one reference of an asset obtained from a load. Throws ContentError when no load holds it.
  void Release(const std::shared_ptr<Asset>& asset);
  // References the loads hold on this asset; 0 when it is not loaded.
  int ReferenceCount(const std::shared_ptr<Asset>& asset) const;
  // Assets loaded now (each counted once).
  size_t LoadedAssetCount() const;
  // The textures (those of sprites included) and audio clips loaded now with the bytes they hold,
  // largest first.
  struct AssetMemory {
    std::string name;
    int64_t bytes;
  };
  struct MemoryCensus {
    std::vector<AssetMemory> textures;
    std::vector<AssetMemory> clips;
  };
  MemoryCensus Census() const;

 private:
  friend class SceneInstance;
  friend class SceneRecord;
  // Each fails with an exception, once it has been written to the engine log.
  engine::Task<std::shared_ptr<Asset>> LoadOne(std::string key, AssetType type, int priority,
                                               std::shared_ptr<OperationState> op);
  engine::Task<std::vector<std::shared_ptr<Asset>>> LoadMany(
      std::vector<std::string> keys, AssetType type, MergeMode mode, std::shared_ptr<OperationState> op,
      std::function<void(const std::shared_ptr<Asset>&)> each);
  // Completes `op` with what the load gives, converted, or fails it with the load's failure.
  template <class R, class Loaded, class Convert>
  static engine::Task<> Answer(std::shared_ptr<TypedOperation<R>> op, engine::Task<Loaded> load,
                               Convert convert) {
    try {
      Loaded loaded = co_await load;
      op->Succeed(convert(std::move(loaded)));
    } catch (const std::exception& e) {
      op->Fail(e.what());
    }
  }

  class Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace keelson::assets
