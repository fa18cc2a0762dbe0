// The content system's load flows: assets one by one or by label, templates with their own assets, and
// scenes. Each runs on the main thread as a coroutine; the reads run on the reader threads in chunks.
//
// Every awaited task is made in a statement of its own before the co_await: GCC 12 destroys the
// captures of a lambda that is a temporary of a co_await expression twice.
#include "platform/assets/content_system_internal.h"
#include "platform/assets/object_template.h"
#include "platform/assets/printable.h"

namespace keelson::assets {

// Each load flow awaits this before it touches the catalogs. Initialize runs on every call, so it
// has to tolerate repeats, and initError_ is looked at only once the shared initialization has
// finished.
engine::Task<> ContentSystem::Impl::Ready() {
  Initialize();
  engine::Task<> initialized = initOp_->GetTask();
  co_await Alive(std::move(initialized));
  if (!initError_.empty()) throw ContentError(initError_);
}

// Keeps the order of Lookup. Several callers take front() of the result unchecked, so a key
// without a match has to end in an exception from Lookup, not in an empty list.
std::vector<ResolvedAsset> ContentSystem::Impl::ResolveKeys(const std::vector<std::string>& keys,
                                                            AssetType type) const {
  std::vector<ResolvedAsset> resolved;
  for (const auto& [slot, entry] : catalogs_.Lookup(keys, type))
    resolved.push_back(catalogs_.Resolve(*slot, *entry, type, cache_));
  return resolved;
}

ResolvedAsset ContentSystem::Impl::ResolveReference(const AssetReference& reference) const {
  // The reference's own type wins; otherwise the type of the first catalog entry at the address is
  // used. value_or evaluates its argument either way, so the lookup runs even when the reference
  // names a type.
  AssetType type =
      reference.type.value_or(catalogs_.Lookup({reference.address}, AssetType::Bytes).front().second->type);
  if (type == AssetType::Scene)
    throw ContentError("'" + Printable(reference.address) + "' is a scene, not an asset a field can hold");
  return ResolveKeys({reference.address}, type).front();
}

// Takes one table reference per list item and finishes when every item has reported. Assets come
// back in list order, with the keys whose references the caller now owns. If an item fails, the
// rest are still waited for, the references gained are released, and the first failure is thrown,
// so a caller that gets an exception has nothing to give back.
engine::Task<ContentSystem::Impl::Gathered> ContentSystem::Impl::AcquireAll(std::vector<ResolvedAsset> list,
                                                                            int priority, Arrived arrived) {
  // Counted down by the table's waiters, on the main thread.
  struct Gather {
    ResolvedAssets assets;
    std::vector<std::string> keys;
    // Parallel to `keys` and `assets`: true where a reference was really gained, and so must be
    // released later.
    std::vector<bool> holds;
    std::exception_ptr failure;
    size_t remaining = 0;
    Arrived arrived;
    engine::TaskSource<Gathered> done;
  };
  auto gather = std::make_shared<Gather>();
  gather->assets.resize(list.size());
  gather->holds.resize(list.size());
  // Set to the full count before the first Acquire, so a callback that runs while the loop is
  // still going cannot bring it to zero early.
  gather->remaining = list.size();
  gather->arrived = std::move(arrived);
  for (const auto& resolved : list) gather->keys.push_back(resolved.locationKey);
  engine::Task<Gathered> task = gather->done.GetTask();
  auto complete = [this](Gather& g) {
    std::vector<std::string> held;
    for (size_t i = 0; i < g.keys.size(); ++i)
      if (g.holds[i]) held.push_back(std::move(g.keys[i]));
    if (!g.failure) return g.done.SetResult(Gathered{std::move(g.assets), std::move(held)});
    try {
      table_.Release(held);
    } catch (const ContentError&) {
      // Only references taken here are given back; none can be missing.
    }
    g.done.SetException(g.failure);
  };
  if (list.empty()) {
    // With no items there is no callback to count down, and the task would never finish.
    complete(*gather);
    return task;
  }

  // The reads go to the workers in chunks, and each chunk comes back to the main thread in one piece: a
  // label of thousands of small assets costs a few hundred jobs, not thousands.
  static constexpr size_t kReadsPerJob = 64;
  auto chunk = std::make_shared<std::vector<ResolvedAsset>>();
  for (size_t i = 0; i < list.size(); ++i) {
    // The result tells whether this call has to start the read. When it is false the item joins no
    // chunk, and only its callback is awaited.
    bool first = table_.Acquire(
        list[i].locationKey,
        [gather, i, complete](const std::shared_ptr<Asset>& asset, const std::exception_ptr& failure) {
          Gather& g = *gather;
          if (asset) {
            g.assets[i] = asset;
            g.holds[i] = true;
            if (!g.failure && g.arrived) g.arrived(asset);
          } else if (!g.failure) {
            g.failure = failure;
          }
          if (--g.remaining == 0) complete(g);
        });
    if (first) chunk->push_back(std::move(list[i]));
    // Tested for each item, also one that needs no read, so a part-filled chunk still goes out at
    // the end of the list. With 150 assets to read, the jobs hold 64, 64 and 22.
    if (chunk->size() == kReadsPerJob || (i + 1 == list.size() && !chunk->empty())) {
      ReadChunk(std::move(chunk), priority);
      chunk = std::make_shared<std::vector<ResolvedAsset>>();
    }
  }
  return task;
}

// Reads one chunk on a reader thread, then reports each item to the table on the main thread.
// Nobody awaits this task, so results and errors reach the waiters through Loaded and Failed
// alone. A read that yields a description instead of an asset is a template, which is reported
// later by LoadTemplate.
engine::Task<> ContentSystem::Impl::ReadChunk(std::shared_ptr<const std::vector<ResolvedAsset>> chunk,
                                              int priority) {
  using Read = std::pair<ReadResult, std::exception_ptr>;
  // Captures copies of what it needs instead of `this`, so the reader thread touches no member of
  // the content system. Each item has its own exception slot: one bad file does not fail the other
  // 63.
  auto job = [chunk, shelf = shelf_, images = images_] {
    std::vector<Read> reads(chunk->size());
    for (size_t i = 0; i < chunk->size(); ++i) try {
        reads[i].first = ReadAsset((*chunk)[i], *shelf, *images);
      } catch (...) {
        reads[i].second = std::current_exception();
      }
    return reads;
  };
  auto reading = OnReaders(priority, std::move(job));
  std::vector<Read> reads = co_await Alive(std::move(reading));
  auto keep = shared_from_this();  // a waiter's callback may end the content system
  for (size_t i = 0; i < chunk->size(); ++i) {
    const ResolvedAsset& resolved = (*chunk)[i];
    auto& [read, failure] = reads[i];
    if (failure)
      table_.Failed(resolved.locationKey, failure);
    else if (read.asset)
      table_.Loaded(resolved.locationKey, std::move(read.asset), {});
    else
      LoadTemplate(resolved, std::move(read.description), priority);
  }
}

// `resolved` is taken by value because this coroutine can outlive the chunk it came from. On
// success the keys of the template's own assets go to the table together with the template; on
// failure AcquireDescribed has already released them.
engine::Task<> ContentSystem::Impl::LoadTemplate(ResolvedAsset resolved,
                                                 std::shared_ptr<const SceneDescription> description,
                                                 int priority) {
  std::shared_ptr<Asset> asset;
  Gathered got;
  std::exception_ptr failure;
  try {
    auto acquiring = AcquireDescribed(description, priority, resolved.locationKey, nullptr);
    got = co_await Alive(std::move(acquiring));
    asset =
        std::make_shared<ObjectTemplate>(resolved.entry.name, std::move(description), std::move(got.assets));
  } catch (...) {
    failure = std::current_exception();
  }
  auto keep = shared_from_this();  // a waiter's callback may end the content system
  if (failure)
    table_.Failed(resolved.locationKey, failure);
  else
    table_.Loaded(resolved.locationKey, std::move(asset), std::move(got.held));
}

// Acquires everything a description refers to, for templates (with their key as `owner`) and for
// scenes and loose descriptions (with an empty one). A reference that does not resolve is noted
// and the others are still loaded; the first error is thrown at the end.
engine::Task<ContentSystem::Impl::Gathered> ContentSystem::Impl::AcquireDescribed(
    std::shared_ptr<const SceneDescription> description, int priority, std::string owner, Arrived arrived) {
  std::vector<ResolvedAsset> list;
  std::vector<size_t> at;  // each of `list` in the description's order
  std::exception_ptr failure;
  for (size_t i = 0; i < description->assets.size(); ++i) try {
      ResolvedAsset resolved = ResolveReference(description->assets[i]);
      // Comes before push_back, so a reference that AddWait refuses with a ContentError is not
      // acquired.
      if (!owner.empty()) table_.AddWait(owner, resolved.locationKey);
      list.push_back(std::move(resolved));
      at.push_back(i);
    } catch (const ContentError&) {
      if (!failure) failure = std::current_exception();
    }
  Gathered got;
  try {
    auto acquiring = AcquireAll(std::move(list), priority, std::move(arrived));
    got = co_await Alive(std::move(acquiring));
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  // Reached after success and failure alike, so the waits added above do not outlast the load.
  table_.EndWaits(owner);
  if (failure) {
    // Holds keys only when the loading worked but some reference did not resolve; a failed
    // AcquireAll has released its own and left `got` empty.
    table_.Release(got.held);
    std::rethrow_exception(failure);
  }
  Gathered ordered{ResolvedAssets(description->assets.size()), std::move(got.held)};
  for (size_t k = 0; k < at.size(); ++k) ordered.assets[at[k]] = std::move(got.assets[k]);
  co_return ordered;
}

engine::Task<std::shared_ptr<Asset>> ContentSystem::Impl::LoadOne(std::string key, AssetType type,
                                                                  int priority,
                                                                  std::shared_ptr<OperationState> op) {
  try {
    auto ready = Ready();
    co_await Alive(std::move(ready));
    std::vector<ResolvedAsset> resolved = ResolveKeys({key}, type);
    // Copied now because the list is moved away on the next line.
    std::string held = resolved.front().locationKey;
    auto acquiring = AcquireAll(std::move(resolved), priority, nullptr);
    Gathered got = co_await Alive(std::move(acquiring));
    HoldUntilReleased(*op, {std::move(held)});
    co_return std::move(got.assets.front());
  } catch (const std::exception& e) {
    Report(e.what());
    throw;
  }
}

engine::Task<ResolvedAssets> ContentSystem::Impl::LoadMany(std::vector<std::string> keys, AssetType type,
                                                           std::shared_ptr<OperationState> op, Arrived each) {
  try {
    auto ready = Ready();
    co_await Alive(std::move(ready));
    std::vector<ResolvedAsset> resolved = ResolveKeys(keys, type);
    // Arrived count and total, shared by the progress source and the arrival callback: 3 of 12
    // assets reads as 0.25.
    auto arrivals = std::make_shared<std::pair<size_t, size_t>>(0, resolved.size());
    op->SetProgressSource([arrivals] { return static_cast<float>(arrivals->first) / arrivals->second; });
    Arrived arrived = [arrivals, each = std::move(each)](const std::shared_ptr<Asset>& asset) {
      ++arrivals->first;
      // A throwing user callback is logged and the load goes on; otherwise the exception would
      // escape into the table's waiter and skip the countdown there.
      if (each) try {
          each(asset);
        } catch (const std::exception& e) {
          engine::EngineLog::Exception(std::string("a per-asset callback failed: ") + e.what());
        }
    };
    auto acquiring = AcquireAll(std::move(resolved), 0, std::move(arrived));
    Gathered got = co_await Alive(std::move(acquiring));
    HoldUntilReleased(*op, std::move(got.held));
    co_return std::move(got.assets);
  } catch (const std::exception& e) {
    Report(e.what());
    throw;
  }
}

// Reads the scene description directly, without a table reference for the scene itself, then
// acquires its assets. Unlike the other loads, the references are kept in the record, not tied to
// the operation's release.
engine::Task<SceneInstance> ContentSystem::Impl::LoadScene(std::shared_ptr<SceneRecord> record, bool activate,
                                                           int priority, std::shared_ptr<OperationState> op) {
  try {
    auto ready = Ready();
    co_await Alive(std::move(ready));
    ResolvedAsset resolved = ResolveKeys({record->address}, AssetType::Scene).front();
    // Reading the description is the first step; each of its assets is one more.
    auto steps = std::make_shared<std::pair<int, int>>(0, 1);
    // Tops out at 0.9. A scene with 4 assets has 5 steps, so it shows 0.18 once the description is
    // read and 0.9 when the last asset is in.
    op->SetProgressSource([steps] { return 0.9f * steps->first / steps->second; });
    auto reading = OnReaders(priority, [resolved, shelf = shelf_, images = images_] {
      return ReadAsset(resolved, *shelf, *images);
    });
    ReadResult read = co_await Alive(std::move(reading));
    record->name = resolved.entry.name;
    record->description = read.description;
    steps->first = 1;
    steps->second = 1 + static_cast<int>(read.description->assets.size());
    auto acquiring = AcquireDescribed(record->description, priority, "",
                                      [steps](const std::shared_ptr<Asset>&) { ++steps->first; });
    Gathered got = co_await Alive(std::move(acquiring));
    record->assets = std::move(got.assets);
    record->heldKeys = std::move(got.held);
    // The record has to be complete by now, since activation follows at once when asked for. If
    // that fails, the scene is unloaded again before the error goes on to the caller.
    scenes_.Add(record);
    if (activate) try {
        scenes_.Activate(record);
      } catch (const std::exception&) {
        scenes_.Unload(*record);
        throw;
      }
    co_return SceneInstance(record);
  } catch (const std::exception& e) {
    Report(e.what());
    throw;
  }
}

// For a description the caller already has, so no key is resolved for it; its assets stay
// referenced until the operation is released.
engine::Task<ResolvedAssets> ContentSystem::Impl::LoadDescribed(std::shared_ptr<const SceneDescription> description,
                                                                std::shared_ptr<OperationState> op) {
  try {
    auto ready = Ready();
    co_await Alive(std::move(ready));
    auto acquiring = AcquireDescribed(std::move(description), 0, "", nullptr);
    Gathered got = co_await Alive(std::move(acquiring));
    HoldUntilReleased(*op, std::move(got.held));
    co_return std::move(got.assets);
  } catch (const std::exception& e) {
    Report(e.what());
    throw;
  }
}

// Ties the references to the operation. If it was released while the load was still running, they
// are given back at once.
void ContentSystem::Impl::HoldUntilReleased(OperationState& op, std::vector<std::string> held) {
  if (op.Released()) {
    table_.Release(held);
    return;
  }
  // A weak pointer keeps an operation from prolonging the content system's life; once the system
  // is gone, releasing does nothing.
  op.SetReleaseAction([weak = weak_from_this(), held = std::move(held)] {
    if (auto self = weak.lock()) self->table_.Release(held);
  });
}

}  // namespace keelson::assets
