#pragma once
// Takes a task and does nothing with it: marks a fire-and-forget call as meant. A failure of the
// task still reaches the engine log as unhandled.
#include "platform/engine/task.h"

namespace Keelson {

struct TaskExtensions {
  template <class T>
  static void UnAwait(const keelson::engine::Task<T>&) {}
};

}  // namespace Keelson
