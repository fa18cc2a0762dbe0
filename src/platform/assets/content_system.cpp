#include "platform/assets/content_system.h"

#include <algorithm>
#include <set>

#include "platform/assets/content_system_internal.h"
#include "platform/assets/printable.h"

namespace keelson::assets {
namespace {

std::unique_ptr<ContentSystem>& Installed() {
  static std::unique_ptr<ContentSystem> system;
  return system;
}

}  // namespace

// ---- SceneInstance

engine::Scene* SceneInstance::Scene() const { return record_ ? record_->scene.Get() : nullptr; }

bool SceneInstance::IsActivated() const { return record_ && record_->activated && !record_->unloaded; }

void SceneInstance::Activate() {
  if (!record_) throw ContentError("cannot activate an empty scene instance");
  auto system = record_->system.lock();
  std::string address = Printable(record_->address);
  if (!system) throw ContentError("the content system of scene '" + address + "' is gone");
  if (!record_->loaded || record_->unloaded) throw ContentError("the scene '" + address + "' is not loaded");
  if (record_->activated) throw ContentError("the scene '" + address + "' is already active");
  system->ActivateRecord(record_);
}

// ---- ContentSystem

ContentSystem::ContentSystem(ContentSettings settings) : impl_(std::make_shared<Impl>(std::move(settings))) {}

ContentSystem::~ContentSystem() = default;

void ContentSystem::Install(std::unique_ptr<ContentSystem> system) { Installed() = std::move(system); }
void ContentSystem::Uninstall() { Installed().reset(); }
bool ContentSystem::Exists() { return Installed() != nullptr; }
ContentSystem& ContentSystem::Current() {
  if (!Installed()) throw ContentError("no content system is installed");
  return *Installed();
}

const ContentSettings& ContentSystem::Settings() const { return impl_->settings_; }
void ContentSystem::SetServerUrl(std::string url) { impl_->settings_.serverUrl = std::move(url); }

OperationHandle<void> ContentSystem::InitializeAsync() {
  impl_->Initialize();
  return OperationHandle<void>(impl_->initOp_);
}

std::vector<ResourceLocator> ContentSystem::ResourceLocators() const { return impl_->catalogs_.Locators(); }

void ContentSystem::StartLoadOne(std::string key, AssetType type, int priority, OperationState& op,
                                 OneDone done) {
  impl_->WhenReady([impl = impl_.get(), key = std::move(key), type, priority, op = &op,
                    done = std::move(done)](const std::string& initError) {
    ResolvedAsset resolved;
    try {
      if (!initError.empty()) throw ContentError(initError);
      resolved = impl->ResolveKeys({key}, type).front();
    } catch (const ContentError& e) {
      Impl::Report(e.what());
      return done(nullptr, e.what());
    }
    impl->Acquire(resolved, priority,
                  [impl, op, done, locationKey = resolved.locationKey](std::shared_ptr<Asset> asset,
                                                                       const std::string& error) {
                    if (!asset) {
                      Impl::Report(error);
                      return done(nullptr, error);
                    }
                    if (op->Released()) {
                      impl->ReleaseKey(locationKey);  // released while it loaded
                    } else {
                      op->SetReleaseAction([weak = impl->weak_from_this(), locationKey] {
                        if (auto self = weak.lock()) self->ReleaseKey(locationKey);
                      });
                    }
                    done(std::move(asset), "");
                  });
  });
}

void ContentSystem::StartLoadMany(std::vector<std::string> keys, AssetType type, MergeMode,
                                  OperationState& op, std::function<void(const std::shared_ptr<Asset>&)> each,
                                  ManyDone done) {
  impl_->WhenReady([impl = impl_.get(), keys = std::move(keys), type, op = &op, each = std::move(each),
                    done = std::move(done)](const std::string& initError) {
    std::vector<ResolvedAsset> resolved;
    try {
      if (!initError.empty()) throw ContentError(initError);
      resolved = impl->ResolveKeys(keys, type);
    } catch (const ContentError& e) {
      Impl::Report(e.what());
      return done({}, e.what());
    }
    struct Gather {
      std::vector<std::shared_ptr<Asset>> assets;
      std::vector<std::string> held;
      std::string failure;
      size_t remaining;
      size_t total;
    };
    auto gather = std::make_shared<Gather>();
    gather->assets.resize(resolved.size());
    gather->remaining = gather->total = resolved.size();
    op->SetProgressSource([gather] { return 1.0f - static_cast<float>(gather->remaining) / gather->total; });
    auto keys = std::make_shared<std::vector<std::string>>();
    for (const auto& r : resolved) keys->push_back(r.locationKey);
    impl->AcquireMany(
        resolved, 0,
        [impl, op, gather, each, done, keys](size_t i, std::shared_ptr<Asset> asset,
                                             const std::string& error) {
          if (asset) {
            gather->assets[i] = asset;
            gather->held.push_back((*keys)[i]);
            if (each && gather->failure.empty()) try {
                each(asset);
              } catch (const std::exception& e) {
                engine::EngineLog::Exception(std::string("a per-asset callback failed: ") + e.what());
              }
          } else if (gather->failure.empty()) {
            gather->failure = error;
          }
          if (--gather->remaining > 0) return;
          if (!gather->failure.empty() || op->Released()) {
            impl->ReleaseKeys(gather->held);
            if (gather->failure.empty()) return done(std::move(gather->assets), "");
            Impl::Report(gather->failure);
            return done({}, gather->failure);
          }
          op->SetReleaseAction([weak = impl->weak_from_this(), held = gather->held] {
            if (auto self = weak.lock()) self->ReleaseKeys(held);
          });
          done(std::move(gather->assets), "");
        });
  });
}

OperationHandle<SceneInstance> ContentSystem::LoadSceneAsync(std::string address, engine::SceneLoadMode mode,
                                                             bool activateOnLoad, int priority) {
  auto op = std::make_shared<TypedOperation<SceneInstance>>();
  auto record = std::make_shared<SceneRecord>();
  record->address = address;
  record->mode = mode;
  record->system = impl_;
  auto fail = [op](const std::string& error) {
    Impl::Report(error);
    op->Fail(error);
  };
  impl_->WhenReady(
      [impl = impl_.get(), op, record, fail, activateOnLoad, priority](const std::string& initError) {
        ResolvedAsset resolved;
        try {
          if (!initError.empty()) throw ContentError(initError);
          resolved = impl->ResolveKeys({record->address}, AssetType::Scene).front();
        } catch (const ContentError& e) {
          return fail(e.what());
        }
        // Reading the description is the first step; each of its assets is one more.
        auto steps = std::make_shared<std::pair<int, int>>(0, 1);
        op->SetProgressSource([steps] { return 0.9f * steps->first / steps->second; });
        impl->readers_.Submit(
            [impl, resolved, shelf = impl->shelf_, op, record, fail, activateOnLoad, priority, steps] {
              auto result = std::make_shared<ReadResult>();
              std::string error;
              try {
                *result = ReadAsset(resolved, *shelf);
              } catch (const std::exception& e) {
                error = e.what();
              }
              impl->Post(
                  [resolved, result, error, op, record, fail, activateOnLoad, priority, steps](Impl& self) {
                    if (!error.empty()) return fail(error);
                    record->name = resolved.entry.name;
                    record->description = result->description;
                    steps->first = 1;
                    steps->second = 1 + static_cast<int>(result->description->assets.size());
                    self.AcquireAll(
                        *record->description, priority, "", [steps] { ++steps->first; },
                        [&self, op, record, fail, activateOnLoad](
                            ResolvedAssets assets, std::vector<std::string> held, std::string failure) {
                          if (!failure.empty()) return fail(failure);
                          record->assets = std::move(assets);
                          record->heldKeys = std::move(held);
                          record->loaded = true;
                          self.scenes_.push_back(record);
                          if (activateOnLoad) try {
                              self.ActivateRecord(record);
                            } catch (const std::exception& e) {
                              self.UnloadRecord(*record);
                              return fail(e.what());
                            }
                          op->Succeed(SceneInstance(record));
                        });
                  });
            },
            priority);
      });
  return OperationHandle<SceneInstance>(op);
}

OperationHandle<SceneInstance> ContentSystem::UnloadSceneAsync(SceneInstance scene, bool autoRelease) {
  auto op = std::make_shared<TypedOperation<SceneInstance>>();
  op->SetAutoRelease(autoRelease);
  const auto& record = scene.Record();
  std::string error;
  if (!record) {
    error = "cannot unload an empty scene instance";
  } else if (!record->loaded || record->unloaded) {
    error = "the scene '" + Printable(record->address) + "' is not loaded";
  } else {
    try {
      if (engine::Scene* loaded = record->scene.Get()) engine::SceneManager::Unload(*loaded);
      impl_->UnloadRecord(*record);
    } catch (const std::exception& e) {
      error = "unloading the scene '" + Printable(record->address) + "' failed: " + e.what();
    }
  }
  if (!error.empty()) {
    Impl::Report(error);
    op->Fail(error);
  } else {
    op->Succeed(scene);
  }
  return OperationHandle<SceneInstance>(op);
}

void ContentSystem::Release(const std::shared_ptr<Asset>& asset) {
  if (!asset) throw ContentError("cannot release a null asset");
  auto it = impl_->byAsset_.find(asset.get());
  if (it == impl_->byAsset_.end())
    throw ContentError("released more than was loaded: the asset '" + Printable(asset->Name()) +
                       "' is not held");
  impl_->ReleaseKey(std::string(it->second));
}

int ContentSystem::ReferenceCount(const std::shared_ptr<Asset>& asset) const {
  auto it = impl_->byAsset_.find(asset.get());
  return it == impl_->byAsset_.end() ? 0 : impl_->loaded_.at(it->second).references;
}

size_t ContentSystem::LoadedAssetCount() const { return impl_->loaded_.size(); }

ContentSystem::MemoryCensus ContentSystem::Census() const {
  MemoryCensus census;
  std::set<const Texture2D*> counted;  // a texture shared by sprites counts once
  auto texture = [&](const Texture2D* t) {
    if (t && counted.insert(t).second)
      census.textures.push_back({t->Name(), static_cast<int64_t>(t->Pixels().size())});
  };
  for (const auto& [key, entry] : impl_->loaded_) {
    const Asset* asset = entry.asset.get();
    if (const auto* t = dynamic_cast<const Texture2D*>(asset)) texture(t);
    if (const auto* sprite = dynamic_cast<const Sprite*>(asset)) texture(sprite->Texture().get());
    if (const auto* clip = dynamic_cast<const AudioClip*>(asset))
      census.clips.push_back({clip->Name(), clip->SampleFrames() * clip->Channels() * int64_t(sizeof(float))});
  }
  auto largestFirst = [](const AssetMemory& a, const AssetMemory& b) { return a.bytes > b.bytes; };
  std::sort(census.textures.begin(), census.textures.end(), largestFirst);
  std::sort(census.clips.begin(), census.clips.end(), largestFirst);
  return census;
}

}  // namespace keelson::assets
