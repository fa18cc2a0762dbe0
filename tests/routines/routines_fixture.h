#pragma once
// Routines that note what they do, with the frame it happened in, and a host component for them.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"
#include "routines/coroutine_controller.h"
#include "support/engine_fixture.h"

namespace Keelson::testing {

using keelson::engine::Routine;
using keelson::engine::YieldValue;

struct Host : keelson::engine::Component {};

// Entries read "what@frame".
class Journal {
 public:
  void Note(const std::string& what) {
    entries.push_back(what + "@" + std::to_string(keelson::engine::Time::FrameCount()));
  }
  std::vector<std::string> entries;
};

// Resumption i runs steps[i] and yields its result; the one after the last step runs `end` and finishes.
inline std::shared_ptr<Routine> Sequence(std::string name, std::vector<std::function<YieldValue()>> steps,
                                         std::function<void()> end = {}) {
  size_t next = 0;
  return keelson::engine::MakeRoutine(
      std::move(name), [steps = std::move(steps), end = std::move(end), next](YieldValue& current) mutable {
        if (next == steps.size()) {
          if (end) end();
          return false;
        }
        current = steps[next++]();
        return true;
      });
}

// Yields `values` one per resumption, noting "name#i" at each and "name end" when it finishes.
inline std::shared_ptr<Routine> Steps(Journal& journal, const std::string& name,
                                      std::vector<YieldValue> values) {
  std::vector<std::function<YieldValue()>> steps;
  for (size_t i = 0; i < values.size(); ++i)
    steps.push_back([&journal, name, i, value = values[i]] {
      journal.Note(name + "#" + std::to_string(i));
      return value;
    });
  return Sequence(name, std::move(steps), [&journal, name] { journal.Note(name + " end"); });
}

class RoutinesTest : public keelson::testing::EngineTest {
 protected:
  std::shared_ptr<CoroutineController> Start(std::shared_ptr<Routine> routine) {
    return CoroutineControllerExtensions::StartCoroutineController(host_, std::move(routine));
  }

  // A fresh engine, so that each case of a table counts from frame 0; answers a host in it (host_
  // belongs to the engine it replaced).
  Host& FreshEngine() {
    engine_ = nullptr;
    engine_ = std::make_unique<keelson::engine::Engine>();
    return keelson::engine::SceneObject::Create("host").AddComponent<Host>();
  }

  Host& host_ = keelson::engine::SceneObject::Create("host").AddComponent<Host>();
  Journal journal_;
};

}  // namespace Keelson::testing
