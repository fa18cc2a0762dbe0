#include "platform/engine/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/application.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/frame_pacer.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/task.h"
#include "platform/engine/time.h"

namespace keelson::engine {

namespace {
Engine* gCurrent = nullptr;
const auto gProcessStart = std::chrono::steady_clock::now();
}  // namespace

Engine::Engine() : state_(std::make_unique<State>()) {
  if (gCurrent) throw std::logic_error("an engine already exists");
  gCurrent = this;
  MainThread::Adopt();
  Application::ResetQuit();
  state_->scenes.push_back(std::unique_ptr<Scene>(new Scene("Persistent", true)));
  state_->persistent = state_->scenes.back().get();
  state_->scenes.push_back(std::unique_ptr<Scene>(new Scene("Main", false)));
  state_->active = state_->scenes.back().get();
}

Engine::~Engine() {
  for (auto it = state_->scenes.rbegin(); it != state_->scenes.rend(); ++it)
    while (!(*it)->Roots().empty()) (*it)->Roots().back()->DestroyImmediate();
  state_->routines.Clear();
  objects_.clear();
  // Nothing resumes a coroutine once the engine has ended: drop posted work, free what still waits.
  MainThread::ResetContext();
  DestroyWaitingCoroutines();
  MainThread::ResetContext();
  gCurrent = nullptr;
}

Engine& Engine::Current() {
  if (!gCurrent) throw std::logic_error("no engine is running");
  return *gCurrent;
}

bool Engine::Exists() { return gCurrent != nullptr; }

void Engine::Step(double deltaSeconds) {
  State& s = *state_;
  s.inFrame = true;
  s.unscaledDeltaTime = static_cast<float>(deltaSeconds);
  s.deltaTime = s.unscaledDeltaTime * s.timeScale;
  s.gameTime += s.deltaTime;

  try {
    MainThread::DrainAll();
  } catch (const std::exception& e) {
    EngineLog::Exception(std::string("Posted work failed: ") + e.what());
  } catch (...) {
    EngineLog::Exception("Posted work failed with an unknown error");
  }

  auto starting = std::move(s.startQueue);
  s.startQueue.clear();
  for (auto& handle : starting) {
    Component* c = handle.Get();
    if (c && c->activeAndEnabled_ && !c->started_) {
      c->started_ = true;
      c->Guard("OnStart", [&] { c->OnStart(); });
    }
  }

  const FrameStep step{s.frameCount, s.deltaTime};
  const size_t updating = s.updateList.size();  // components enabled during the loop start next frame
  for (size_t i = 0; i < updating; ++i) {
    Component* c = s.updateList[i];
    if (c && c->started_) c->Guard("OnFrame", [&] { c->OnFrame(step); });
  }

  s.routines.Resume(s.frameCount, s.gameTime);

  for (size_t i = 0; i < s.updateList.size(); ++i) {
    Component* c = s.updateList[i];
    if (c && c->started_) c->Guard("OnLateFrame", [&] { c->OnLateFrame(step); });
  }

  // Deferred destructions; a destroy hook may ask for more.
  while (!s.pendingComponentDestroys.empty() || !s.pendingObjectDestroys.empty()) {
    auto components = std::move(s.pendingComponentDestroys);
    s.pendingComponentDestroys.clear();
    for (auto& h : components)
      if (Component* c = h.Get()) c->Owner().DestroyComponent(*c);
    auto objects = std::move(s.pendingObjectDestroys);
    s.pendingObjectDestroys.clear();
    for (auto& h : objects)
      if (SceneObject* o = h.Get()) o->DestroyImmediate();
  }

  if (s.updateHoles > 0) {
    std::erase(s.updateList, nullptr);
    for (size_t i = 0; i < s.updateList.size(); ++i) s.updateList[i]->updateSlot_ = static_cast<int32_t>(i);
    s.updateHoles = 0;
  }
  ++s.frameCount;
  s.inFrame = false;
}

int Engine::Run(const RunOptions& options) {
  FramePacer pacer(options.framesPerSecond);
  for (int64_t frames = 0; !Application::QuitRequested(); ++frames) {
    if (options.maxFrames && frames >= *options.maxFrames) break;
    pacer.Step(*this);
  }
  Quit();
  return Application::ExitCode();
}

void Engine::Quit() {
  if (state_->quitDone) return;
  state_->quitDone = true;
  const QuitInfo info{Application::ExitCode()};
  Application::Quitting().Invoke(info);
  std::vector<Handle<Component>> components;
  for (auto& [index, object] : objects_)
    for (auto& c : object->Components()) components.push_back(c->GetHandle());
  for (auto& h : components)
    if (Component* c = h.Get(); c && c->created_)
      c->Guard("OnApplicationQuit", [&] { c->OnApplicationQuit(info); });
}

int64_t Time::FrameCount() { return Engine::Exists() ? EngineState().frameCount : 0; }
float Time::DeltaTime() { return Engine::Exists() ? EngineState().deltaTime : 0; }
float Time::UnscaledDeltaTime() { return Engine::Exists() ? EngineState().unscaledDeltaTime : 0; }
float Time::TimeScale() { return Engine::Exists() ? EngineState().timeScale : 1; }
void Time::SetTimeScale(float scale) {
  if (!(scale >= 0)) throw std::invalid_argument("the time scale must be 0 or more");
  EngineState().timeScale = scale;
}
double Time::GameTime() { return Engine::Exists() ? EngineState().gameTime : 0; }
double Time::RealtimeSinceStartup() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - gProcessStart).count();
}

}  // namespace keelson::engine
