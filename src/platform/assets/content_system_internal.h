#pragma once
// The content system's wiring: its settings, catalogs, worker pools, asset table and scene records,
// shared by content_system.cpp (the public side), content_loads.cpp (the load flows) and
// content_updates.cpp (catalog updates and downloads).
#include <atomic>
#include <coroutine>
#include <exception>
#include <type_traits>

#include "platform/assets/asset_reader.h"
#include "platform/assets/asset_table.h"
#include "platform/assets/bundle_shelf.h"
#include "platform/assets/content_cache.h"
#include "platform/assets/content_system.h"
#include "platform/assets/printable.h"
#include "platform/assets/remote_content.h"
#include "platform/assets/scene_records.h"
#include "platform/assets/worker_pool.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/task.h"

namespace keelson::assets {

// Awaits a task for as long as `alive` lives. Once it is gone the awaiting coroutine is destroyed
// instead of resumed: what it would go on with went with it.
template <class T>
struct WhileAlive {
  engine::Task<T> task;
  std::weak_ptr<const void> alive;

  bool await_ready() const { return task.IsDone(); }
  void await_suspend(std::coroutine_handle<> frame) {
    // Owned here until resumed, so that a task that can never finish frees the frame with its callback.
    struct Suspended {
      std::coroutine_handle<> frame;
      ~Suspended() {
        if (frame) frame.destroy();
      }
    };
    auto suspended = std::make_shared<Suspended>(frame);
    task.OnDone([suspended, alive = alive] {
      if (!alive.expired()) std::exchange(suspended->frame, nullptr).resume();
    });
  }
  T await_resume() const { return task.Result(); }
};

class ContentSystem::Impl : public std::enable_shared_from_this<Impl> {
 public:
  explicit Impl(ContentSettings settings)
      : settings_(std::move(settings)),
        cache_(settings_.cacheFolder.empty() ? engine::Application::PersistentDataPath() / "content"
                                             : settings_.cacheFolder,
               settings_.limits),
        shelf_(std::make_shared<BundleShelf>(settings_.limits)),
        images_(settings_.maxImageSide.valid()
                    ? std::make_shared<ImageBudget>(settings_.maxImageSide, settings_.limits.maxDecodedImageBytes)
                    : std::make_shared<ImageBudget>(settings_.limits.maxImageSide,
                                                    settings_.limits.maxDecodedImageBytes)),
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
  std::shared_ptr<ImageBudget> images_;  // shared with the textures decoded within it
  std::shared_ptr<std::atomic<bool>> stop_;

  std::shared_ptr<TypedOperation<void>> initOp_;
  bool initialized_ = false;
  std::string initError_;
  std::vector<std::function<void(const std::string&)>> waitingForInit_;

  AssetTable table_;
  SceneRecords scenes_{table_};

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

  // ---- the load flows (content_loads.cpp)
  //
  // Coroutines on the main thread. A failure is an exception; the flow a request started writes it to
  // the engine log and passes it on, and the request fails with its text.

  template <class T>
  WhileAlive<T> Alive(engine::Task<T> task) {
    return {std::move(task), weak_from_this()};
  }

  // Runs `work` on a reader thread; the task gives its result or its failure. The answer reaches the
  // main thread through its queue, so that a read never finishes inside the request that started it,
  // however fast the reader was.
  template <class F>
  engine::Task<std::invoke_result_t<F&>> OnReaders(int priority, F work) {
    using R = std::invoke_result_t<F&>;
    auto source = std::make_shared<engine::TaskSource<R>>();
    engine::Task<R> task = source->GetTask();
    readers_.Submit(
        [source, work = std::move(work)]() mutable {
          std::function<void()> answer;
          try {
            auto result = std::make_shared<R>(work());
            answer = [source, result] { source->SetResult(std::move(*result)); };
          } catch (...) {
            answer = [source, failure = std::current_exception()] { source->SetException(failure); };
          }
          engine::MainThread::Post(std::move(answer));
        },
        priority);
    return task;
  }

  // Finishes once initialization has; throws its failure.
  engine::Task<> Ready();

  std::vector<ResolvedAsset> ResolveKeys(const std::vector<std::string>& keys, AssetType type) const;
  // The asset a description's reference names, as its "type" or else as the type it is stored as.
  ResolvedAsset ResolveReference(const AssetReference& reference) const;

  // Assets with the references taken on them, in the order asked for.
  struct Gathered {
    ResolvedAssets assets;
    std::vector<std::string> held;
  };
  using Arrived = std::function<void(const std::shared_ptr<Asset>&)>;
  // Takes one reference on each asset, reading those that are neither loaded nor on their way; `arrived`
  // runs for each as it arrives while none has failed. When one fails, the others are given back and
  // the task throws the first failure.
  engine::Task<Gathered> AcquireAll(std::vector<ResolvedAsset> list, int priority, Arrived arrived);
  // The same for every asset a description names; `owner` is the template's own key (empty for a scene).
  engine::Task<Gathered> AcquireDescribed(std::shared_ptr<const SceneDescription> description, int priority,
                                          std::string owner, Arrived arrived);
  // Reads a chunk of assets in one reader job and settles each in the table.
  engine::Task<> ReadChunk(std::shared_ptr<const std::vector<ResolvedAsset>> chunk, int priority);
  // A template is loaded once its own assets are.
  engine::Task<> LoadTemplate(ResolvedAsset resolved, std::shared_ptr<const SceneDescription> description,
                              int priority);

  engine::Task<std::shared_ptr<Asset>> LoadOne(std::string key, AssetType type, int priority,
                                               std::shared_ptr<OperationState> op);
  engine::Task<ResolvedAssets> LoadMany(std::vector<std::string> keys, AssetType type,
                                        std::shared_ptr<OperationState> op, Arrived each);
  engine::Task<SceneInstance> LoadScene(std::shared_ptr<SceneRecord> record, bool activate, int priority,
                                        std::shared_ptr<OperationState> op);
  engine::Task<ResolvedAssets> LoadDescribed(std::shared_ptr<const SceneDescription> description,
                                             std::shared_ptr<OperationState> op);
  // What a load took goes back when its operation is released: now, if it was released while loading.
  void HoldUntilReleased(OperationState& op, std::vector<std::string> held);
};

}  // namespace keelson::assets
