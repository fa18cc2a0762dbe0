#include "platform/engine/engine.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "platform/engine/application.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/frame_pacer.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/profiler.h"
#include "platform/engine/system_order.h"
#include "platform/engine/task.h"
#include "platform/engine/time.h"

namespace keelson::engine {

namespace {
Engine* gCurrent = nullptr;
const auto gProcessStart = std::chrono::steady_clock::now();

// As a component hook's failure: logged as an exception, and the frame goes on.
void LogSystemFailure(const std::string& system, int64_t frame, const char* what) {
  EngineLog::Exception("The system \"" + system + "\" failed in frame " + std::to_string(frame) + ": " + what);
}
}  // namespace

Engine::Engine() : state_(std::make_unique<State>()) {
  // Checked before gCurrent changes, so a failed second construction leaves the first engine
  // current.
  if (gCurrent) throw std::logic_error("an engine already exists");
  gCurrent = this;
  MainThread::Adopt();
  Application::ResetQuit();
  state_->scenes.push_back(std::unique_ptr<Scene>(new Scene("Persistent", true)));
  state_->persistent = state_->scenes.back().get();
  state_->scenes.push_back(std::unique_ptr<Scene>(new Scene("Main", false)));
  state_->active = state_->scenes.back().get();
  AddBuiltinSystems(*this);
}

Engine::~Engine() {
  // Scenes go in reverse, the persistent one last. The roots are read afresh each time because a
  // destroy hook may change them, and gCurrent is still set because those hooks need the state.
  for (auto it = state_->scenes.rbegin(); it != state_->scenes.rend(); ++it)
    while (!(*it)->Roots().empty()) (*it)->Roots().back()->DestroyImmediate();
  state_->routines.Clear();
  state_->objects.clear();
  // Nothing resumes a coroutine once the engine has ended: drop posted work, free what still waits.
  MainThread::ResetContext();
  DestroyWaitingCoroutines();
  // Destroying a coroutine can run destructors that post work again, hence the second reset.
  MainThread::ResetContext();
  gCurrent = nullptr;
}

Engine& Engine::Current() {
  if (!gCurrent) throw std::logic_error("no engine is running");
  return *gCurrent;
}

bool Engine::Exists() { return gCurrent != nullptr; }

std::string_view PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Input: return "Input";
    case Phase::FixedStep: return "FixedStep";
    case Phase::Frame: return "Frame";
    case Phase::LateFrame: return "LateFrame";
    case Phase::Render: return "Render";
    case Phase::Present: return "Present";
  }
  return "Frame";
}

SystemPlace System::Place() const { return {SimpleTypeName(typeid(*this))}; }

System& Engine::AddSystem(std::unique_ptr<System> system, Phase phase) {
  if (!system) throw std::invalid_argument("AddSystem: the system is null");
  State& s = *state_;
  System& ref = *system;
  SystemPlace place = ref.Place();
  s.phases[static_cast<size_t>(phase)].push_back({std::move(system), std::move(place), s.systemsAdded++});
  s.unsorted[static_cast<size_t>(phase)] = true;
  s.anyUnsorted = true;
  s.systemsByType.clear();
  for (auto& scene : s.scenes)
    if (scene->loaded_) ref.OnSceneLoaded({*scene});
  for (auto& [index, object] : s.objects)
    for (auto& c : object->Components())
      if (c->activeAndEnabled_ && ref.Accepts(*c)) c->memberships_.push_back({&ref, ref.Join(*c)});
  return ref;
}

ScreenLayer& Engine::AddScreenLayer(std::unique_ptr<ScreenLayer> layer) {
  if (!layer) throw std::invalid_argument("AddScreenLayer: the layer is null");
  State& s = *state_;
  ScreenLayer& ref = *layer;
  ScreenLayerPlace place = ref.Place();
  // After every layer it does not go under: layers of one place keep the order they were added in.
  const auto at = std::upper_bound(s.layers.begin(), s.layers.end(), place,
                                   [](const ScreenLayerPlace& p, const AddedLayer& l) {
                                     return std::tie(p.slot, p.name) < std::tie(l.place.slot, l.place.name);
                                   });
  s.layers.insert(at, {std::move(layer), std::move(place)});
  s.layerOrder.clear();
  for (const AddedLayer& l : s.layers) s.layerOrder.push_back(l.layer.get());
  return ref;
}

const std::vector<ScreenLayer*>& Engine::ScreenLayers() const { return state_->layerOrder; }

const std::vector<System*>& SystemsFor(const Component& component) {
  auto& byType = EngineState().systemsByType;
  const std::type_index type(typeid(component));
  if (auto it = byType.find(type); it != byType.end()) return it->second;
  std::vector<System*> systems;
  for (auto& phase : EngineState().phases)
    for (auto& entry : phase)
      if (entry.system->Accepts(component)) systems.push_back(entry.system.get());
  return byType.emplace(type, std::move(systems)).first->second;
}

void NotifySceneLoaded(Scene& scene) {
  for (auto& phase : EngineState().phases)
    for (auto& entry : phase) entry.system->OnSceneLoaded({scene});
}

void NotifySceneUnloaded(Scene& scene) {
  for (auto& phase : EngineState().phases)
    for (auto& entry : phase) entry.system->OnSceneUnloaded({scene});
}

size_t Engine::ObjectCount() const { return state_->objects.size(); }

void Engine::SortPhases() {
  State& s = *state_;
  if (!s.anyUnsorted) return;
  for (size_t p = 0; p < kPhaseCount; ++p) {
    if (!s.unsorted[p]) continue;
    auto& systems = s.phases[p];
    std::vector<const SystemPlace*> places;
    for (const AddedSystem& entry : systems) places.push_back(&entry.place);
    const std::vector<size_t> order = SystemRunOrder(places, PhaseName(static_cast<Phase>(p)));
    std::vector<AddedSystem> sorted;
    sorted.reserve(systems.size());
    for (size_t i : order) sorted.push_back(std::move(systems[i]));
    systems = std::move(sorted);
    s.unsorted[p] = false;
  }
  s.anyUnsorted = false;
}

void Engine::RunPhase(Phase phase) {
  State& s = *state_;
  const auto& systems = s.phases[static_cast<size_t>(phase)];
  if (systems.empty()) return;
  PhaseStep step{phase, s.frameCount, s.deltaTime, s.fixedDeltaTime};
  int runs = 1;
  if (phase == Phase::FixedStep) {
    // Steps cover the game time owed; beyond the catch-up cap the rest is let go, not carried.
    s.fixedTimeOwed += s.deltaTime;
    runs = static_cast<int>(std::min<double>(s.fixedTimeOwed / s.fixedDeltaTime, s.maxFixedSteps));
    s.fixedTimeOwed = runs == s.maxFixedSteps ? 0 : s.fixedTimeOwed - runs * double(s.fixedDeltaTime);
    step.deltaTime = s.fixedDeltaTime;
  }
  ProfileSpan span("phase", PhaseName(phase));
  for (int run = 0; run < runs; ++run)
    for (size_t i = 0; i < systems.size(); ++i) {
      // By index: a system may add others to this phase while it runs.
      ProfileSpan systemSpan("system", systems[i].place.name);
      try {
        systems[i].system->Run(step);
      } catch (const std::exception& e) {
        LogSystemFailure(systems[i].place.name, s.frameCount, e.what());
      } catch (...) {
        LogSystemFailure(systems[i].place.name, s.frameCount, "an unknown error");
      }
    }
}

void Engine::Step(double deltaSeconds) {
  State& s = *state_;
  SortPhases();
  ProfileSpan span("frame", [&] { return "frame " + std::to_string(s.frameCount); });
  s.unscaledDeltaTime = static_cast<float>(deltaSeconds);
  s.deltaTime = s.unscaledDeltaTime * s.timeScale;
  s.gameTime += s.deltaTime;

  try {
    ProfileSpan drain("frame", "posted work");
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

  for (size_t phase = 0; phase < kPhaseCount; ++phase) RunPhase(static_cast<Phase>(phase));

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

  for (auto& phase : s.phases)
    for (auto& entry : phase) entry.system->Compact();
  ++s.frameCount;
}

int Engine::Run(const RunOptions& options) {
  FramePacer pacer(options.framesPerSecond);
  // The request is checked between frames, so a frame in progress completes. A limit of 0 runs
  // none but still reaches Quit.
  for (int64_t frames = 0; !Application::QuitRequested(); ++frames) {
    if (options.maxFrames && frames >= *options.maxFrames) break;
    pacer.Step(*this);
  }
  Quit();
  return Application::ExitCode();
}

void Engine::Quit() {
  if (state_->quitDone) return;
  // Set first, so a listener or hook that calls Quit again returns at once.
  state_->quitDone = true;
  const QuitInfo info{Application::ExitCode()};
  Application::Quitting().Invoke(info);
  // Handles are gathered before any hook runs, since a hook may create or destroy objects and so
  // change the map being walked.
  std::vector<Handle<Component>> components;
  for (auto& [index, object] : state_->objects)
    for (auto& c : object->Components()) components.push_back(c->GetHandle());
  for (auto& h : components)
    if (Component* c = h.Get(); c && c->created_)
      c->Guard("OnApplicationQuit", [&] { c->OnApplicationQuit(info); });
}

// Without an engine the getters return the same defaults State starts with, whereas the setters
// throw through Engine::Current.
int64_t Time::FrameCount() { return Engine::Exists() ? EngineState().frameCount : 0; }
float Time::DeltaTime() { return Engine::Exists() ? EngineState().deltaTime : 0; }
float Time::UnscaledDeltaTime() { return Engine::Exists() ? EngineState().unscaledDeltaTime : 0; }
float Time::TimeScale() { return Engine::Exists() ? EngineState().timeScale : 1; }
void Time::SetTimeScale(float scale) {
  // The negated test also refuses NaN, which fails every comparison.
  if (!(scale >= 0)) throw std::invalid_argument("the time scale must be 0 or more");
  EngineState().timeScale = scale;
}
float Time::FixedDeltaTime() { return Engine::Exists() ? EngineState().fixedDeltaTime : 0.02f; }
void Time::SetFixedDeltaTime(float seconds) {
  // RunPhase divides by this value, so zero must be refused along with negatives and NaN.
  if (!(seconds > 0)) throw std::invalid_argument("the fixed time step must be more than 0 seconds");
  EngineState().fixedDeltaTime = seconds;
}
int32_t Time::MaxFixedStepsPerFrame() { return Engine::Exists() ? EngineState().maxFixedSteps : 8; }
void Time::SetMaxFixedStepsPerFrame(int32_t steps) {
  if (steps < 1) throw std::invalid_argument("a frame needs room for at least 1 fixed step");
  EngineState().maxFixedSteps = steps;
}
double Time::GameTime() { return Engine::Exists() ? EngineState().gameTime : 0; }
double Time::RealtimeSinceStartup() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - gProcessStart).count();
}

}  // namespace keelson::engine
