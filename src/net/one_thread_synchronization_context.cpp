#include "net/one_thread_synchronization_context.h"

namespace Keelson {

const std::shared_ptr<OneThreadSynchronizationContext>& OneThreadSynchronizationContext::SharedInstance() {
  static const std::shared_ptr<OneThreadSynchronizationContext> instance(new OneThreadSynchronizationContext);
  return instance;
}

OneThreadSynchronizationContext& OneThreadSynchronizationContext::Instance() { return *SharedInstance(); }

void OneThreadSynchronizationContext::Post(std::function<void()> work) {
  if (std::this_thread::get_id() == mainThreadId) {
    work();
    return;
  }
  queue.enqueue(std::move(work));
}

void OneThreadSynchronizationContext::Update() {
  // A local action: work may drain the queue again from inside (a script calling TService.Update).
  std::function<void()> action;
  while (queue.try_dequeue(action)) {
    std::function<void()> running = std::move(action);
    running();
  }
}

}  // namespace Keelson
