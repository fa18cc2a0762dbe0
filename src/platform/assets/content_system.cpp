/*
 * Puts the public calls on top of the shared Impl and keeps the one installed system in a
 * process-wide slot. A load makes an operation, starts an Impl coroutine with it and returns a
 * handle straight away; Answer completes that operation when the coroutine ends. A scene's record
 * points back to Impl weakly, so an instance can outlive the system but can no longer be activated
 * then. Unloading, releasing and counting work directly on the scene records and the asset table
 * without a lock, so they belong on the main thread like the loads.
 */
#include "platform/assets/content_system.h"

#include <algorithm>
#include <functional>
#include <set>

#include "platform/assets/content_system_internal.h"
#include "platform/assets/printable.h"

namespace keelson::assets {
namespace {

// Built on first use, so the slot is ready however early in start-up it is asked for.
std::unique_ptr<ContentSystem>& Installed() {
  static std::unique_ptr<ContentSystem> system;
  return system;
}

std::string& AdviceWhenMissing() {
  static std::string advice;
  return advice;
}

}  // namespace

// ---- SceneInstance

engine::Scene* SceneInstance::Scene() const { return record_ ? record_->scene.Get() : nullptr; }

bool SceneInstance::IsActivated() const { return record_ && record_->activated && !record_->unloaded; }

void SceneInstance::Activate() {
  if (!record_) throw ContentError("cannot activate an empty scene instance");
  // The lock also keeps Impl alive until the activation below has returned.
  auto system = record_->system.lock();
  std::string address = Printable(record_->address);
  if (!system) throw ContentError("the content system of scene '" + address + "' is gone");
  // Tested before the activated flag, so that a scene that was active and then unloaded is
  // reported as not loaded.
  if (!record_->loaded || record_->unloaded) throw ContentError("the scene '" + address + "' is not loaded");
  if (record_->activated) throw ContentError("the scene '" + address + "' is already active");
  system->scenes_.Activate(record_);
}

// ---- ContentSystem

ContentSystem::ContentSystem(ContentSettings settings) : impl_(std::make_shared<Impl>(std::move(settings))) {}

ContentSystem::~ContentSystem() = default;

// Replacing or removing the system destroys the old one, so a reference from Current() must not be
// kept across either call.
void ContentSystem::Install(std::unique_ptr<ContentSystem> system) { Installed() = std::move(system); }
void ContentSystem::Uninstall() { Installed().reset(); }
bool ContentSystem::Exists() { return Installed() != nullptr; }
void ContentSystem::SetAdviceWhenMissing(std::string advice) { AdviceWhenMissing() = std::move(advice); }
ContentSystem& ContentSystem::Current() {
  if (!Installed()) {
    const std::string& advice = AdviceWhenMissing();
    throw ContentError("no content system is installed" + (advice.empty() ? "" : ": " + advice));
  }
  return *Installed();
}

const ContentSettings& ContentSystem::Settings() const { return impl_->settings_; }
void ContentSystem::SetServerUrl(std::string url) { impl_->settings_.serverUrl = std::move(url); }

OperationHandle<void> ContentSystem::InitializeAsync() {
  impl_->Initialize();
  return OperationHandle<void>(impl_->initOp_);
}

std::vector<ResourceLocator> ContentSystem::ResourceLocators() const { return impl_->catalogs_.Locators(); }

engine::Task<std::shared_ptr<Asset>> ContentSystem::LoadOne(std::string key, AssetType type, int priority,
                                                            std::shared_ptr<OperationState> op) {
  return impl_->LoadOne(std::move(key), type, priority, std::move(op));
}

engine::Task<std::vector<std::shared_ptr<Asset>>> ContentSystem::LoadMany(
    std::vector<std::string> keys, AssetType type, MergeMode, std::shared_ptr<OperationState> op,
    std::function<void(const std::shared_ptr<Asset>&)> each) {
  return impl_->LoadMany(std::move(keys), type, std::move(op), std::move(each));
}

OperationHandle<SceneInstance> ContentSystem::LoadSceneAsync(std::string address, engine::SceneLoadMode mode,
                                                             bool activateOnLoad, int priority) {
  auto op = std::make_shared<TypedOperation<SceneInstance>>();
  auto record = std::make_shared<SceneRecord>();
  record->address = std::move(address);
  record->mode = mode;
  // Set before the load starts, because Activate reaches the system only through the record.
  record->system = impl_;
  // The load already gives a SceneInstance, so the conversion is the identity. A failed load
  // reaches the operation as the text of its exception.
  Answer(op, impl_->LoadScene(std::move(record), activateOnLoad, priority, op), std::identity());
  return OperationHandle<SceneInstance>(op);
}

OperationHandle<ResolvedAssets> ContentSystem::LoadDescribedAssetsAsync(
    std::shared_ptr<const SceneDescription> description) {
  auto op = std::make_shared<TypedOperation<ResolvedAssets>>();
  Answer(op, impl_->LoadDescribed(std::move(description), op), std::identity());
  return OperationHandle<ResolvedAssets>(op);
}

// Does its work before it returns, so the operation has already succeeded or failed by then.
// Problems are logged and put into the operation, whereas Activate throws them.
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
      // A scene that was never activated has no engine scene, so only its record is unloaded. If
      // the engine throws, the record's own unload is skipped.
      if (engine::Scene* loaded = record->scene.Get()) engine::SceneManager::Unload(*loaded);
      impl_->scenes_.Unload(*record);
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
  impl_->table_.Release(*asset);
}

// Null counts as not loaded here, while Release treats it as an error.
int ContentSystem::ReferenceCount(const std::shared_ptr<Asset>& asset) const {
  return asset ? impl_->table_.References(*asset) : 0;
}

size_t ContentSystem::LoadedAssetCount() const { return impl_->table_.LoadedCount(); }

ContentSystem::MemoryCensus ContentSystem::Census() const {
  MemoryCensus census;
  std::set<const Texture2D*> counted;  // a texture shared by sprites counts once
  // Told apart by object, not by name: two sprites on one texture give one entry, but two textures
  // with the same name give two.
  auto texture = [&](const Texture2D* t) {
    if (t && counted.insert(t).second)
      census.textures.push_back({t->Name(), static_cast<int64_t>(t->Pixels().size())});
  };
  impl_->table_.ForEachLoaded([&](const Asset& asset) {
    if (const auto* t = dynamic_cast<const Texture2D*>(&asset)) texture(t);
    if (const auto* sprite = dynamic_cast<const Sprite*>(&asset)) texture(sprite->Texture().get());
    // Samples are counted as floats: 48000 frames in 2 channels at 4 bytes each make 384000 bytes.
    if (const auto* clip = dynamic_cast<const AudioClip*>(&asset))
      census.clips.push_back(
          {clip->Name(), clip->SampleFrames() * clip->Channels() * int64_t(sizeof(float))});
  });
  // Entries of equal size come out in no fixed order, since std::sort is not stable.
  auto largestFirst = [](const AssetMemory& a, const AssetMemory& b) { return a.bytes > b.bytes; };
  std::sort(census.textures.begin(), census.textures.end(), largestFirst);
  std::sort(census.clips.begin(), census.clips.end(), largestFirst);
  return census;
}

}  // namespace keelson::assets
