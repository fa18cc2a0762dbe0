// ResourceManager.LoadScene and UnloadScene.
#include "content/resource_manager.h"
#include "core/global_scene_behavior.h"
#include "platform/engine/engine_log.h"

namespace Keelson {
namespace {

using keelson::assets::ContentSystem;

// Takes the progress callback out of the hook however the load's wait ends.
class HookRegistration {
 public:
  // AddUpdate hands back the very pointer it stored, and RemoveUpdate later matches by that
  // identity.
  explicit HookRegistration(OnUpdate callback)
      : callback_(GlobalSceneBehavior::Inst()->AddUpdate(std::move(callback))) {}
  ~HookRegistration() { GlobalSceneBehavior::Inst()->RemoveUpdate(callback_); }
  // A copy would run the removal a second time for one registration.
  HookRegistration(const HookRegistration&) = delete;
  HookRegistration& operator=(const HookRegistration&) = delete;

 private:
  OnUpdate callback_;
};

using SceneLoad = keelson::assets::OperationHandle<SceneInstance>;

// The wait itself, with the hook entry held for exactly its length.
Task<SceneInstance> AwaitWithProgress(SceneLoad load, std::shared_ptr<HookRegistration> progress) {
  SceneInstance scene = co_await load;
  // LoadScene moved its only pointer in, so this reset removes the callback before the result is
  // handed on. If the wait throws instead, destroying the coroutine's parameter removes it.
  progress.reset();
  co_return scene;
}

}  // namespace

// Not a coroutine itself: the log line, the load request and the hook entry are made during the
// call, and only the wait is left to the returned task.
Task<SceneInstance> ResourceManager::LoadScene(std::string sceneName, SceneLoadMode mode,
                                               std::function<void(float)> update, bool isActiveOnLoaded,
                                               int priority) {
  keelson::engine::EngineLog::Info("load :" + sceneName);
  SceneLoad load = ContentSystem::Current().LoadSceneAsync(sceneName, mode, isActiveOnLoaded, priority);
  auto progress = std::make_shared<HookRegistration>(MakeOnUpdate([load, update] {
    // OnFrame walks a copy of the chain, so this can still be called in the frame that removed it.
    if (update && load.IsValid()) update(load.PercentComplete());
  }));
  return AwaitWithProgress(std::move(load), std::move(progress));
}

Task<SceneInstance> ResourceManager::UnloadScene(SceneInstance sceneInstance, bool autoReleaseHandler) {
  co_return co_await ContentSystem::Current().UnloadSceneAsync(std::move(sceneInstance), autoReleaseHandler);
}

}  // namespace Keelson
