/*
 * Keeps an entry for each started routine and steps it when its wait is over. Launch lists the
 * entry and takes the first step through Advance, which runs MoveNext and records what was
 * yielded; Resume then asks Ready on later frames and advances again. End marks a routine as over
 * and wakes a parent waiting for it, but the entry stays listed until Resume sweeps it or Clear
 * empties the list.
 */
#include "platform/engine/routine_runner.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/time.h"

namespace keelson::engine {

std::shared_ptr<RoutineHandle> RoutineRunner::Start(Component& owner, std::shared_ptr<Routine> routine) {
  return Launch(owner, std::move(routine), {});
}

std::shared_ptr<RoutineHandle> RoutineRunner::Launch(Component& owner, std::shared_ptr<Routine> routine,
                                                     std::weak_ptr<Entry> parent) {
  auto entry = std::make_shared<Entry>();
  entry->routine = std::move(routine);
  entry->owner = owner.GetHandle();
  entry->handle = std::make_shared<RoutineHandle>();
  entry->parent = std::move(parent);
  auto handle = entry->handle;
  // Listed before its first step, so a StopAll called from inside that step finds it.
  entries_.push_back(entry);
  Advance(entry);  // the first step runs at once
  return handle;
}

// Only lowers the flag. The Advance in progress or the next Resume ends the entry, and a waiting
// parent goes on then.
void RoutineRunner::Stop(const std::shared_ptr<RoutineHandle>& handle) {
  if (handle) handle->running_ = false;
}

void RoutineRunner::StopAll(const Component& owner) {
  const auto id = owner.GetHandle();
  for (auto& e : entries_)
    if (e->owner == id) e->handle->running_ = false;
}

void RoutineRunner::Clear() {
  for (auto& e : entries_) e->handle->running_ = false;
  entries_.clear();
}

bool RoutineRunner::Ready(const Entry& entry, int64_t frame, double gameTime) const {
  // This holds for every kind of wait: a routine that yields on frame 10 resumes on frame 11 at
  // the earliest, even after a wait of zero seconds.
  if (frame < entry.resumeFrame) return false;
  const auto& wait = entry.wait;
  if (!wait) return true;
  switch (wait->Kind()) {
    case YieldKind::WaitForSeconds: return gameTime >= entry.resumeAt;
    case YieldKind::CustomWait: return !static_cast<CustomWait&>(*wait).KeepWaiting();
    case YieldKind::AsyncOperation: return static_cast<AsyncOperation&>(*wait).IsDone();
    case YieldKind::RoutineHandle: return !static_cast<RoutineHandle&>(*wait).IsRunning();
    default: return true;
  }
}

bool RoutineRunner::Advance(const std::shared_ptr<Entry>& entry) {
  if (!entry->handle->running_ || !entry->owner) {
    End(entry);
    return false;
  }
  bool moved = false;
  try {
    // An exception leaves moved false, so a failed routine ends like a finished one and its parent
    // still goes on.
    moved = entry->routine->MoveNext();
  } catch (const std::exception& e) {
    EngineLog::Exception("Routine " + entry->routine->TypeName() + " failed: " + e.what());
  } catch (...) {
    EngineLog::Exception("Routine " + entry->routine->TypeName() + " failed with an unknown error");
  }
  if (!moved || !entry->handle->running_) {
    End(entry);
    return false;
  }
  entry->wait = entry->routine->Current();
  entry->resumeFrame = Time::FrameCount() + 1;
  if (entry->wait) {
    switch (entry->wait->Kind()) {
      case YieldKind::WaitForSeconds:
        entry->resumeAt = Time::GameTime() + static_cast<WaitForSeconds&>(*entry->wait).Seconds();
        break;
      case YieldKind::Routine: {
        // A nested routine: it runs on the same component and this one waits for its handle.
        auto* owner = entry->owner.Get();
        auto child = std::static_pointer_cast<Routine>(entry->wait);
        // The wait becomes the child's handle only after Launch returns. If the child finishes in
        // its first step, End does not yet see this entry waiting for that handle, so it does not
        // re-enter the parent here; Ready finds the handle stopped on the next frame.
        entry->wait = Launch(*owner, std::move(child), entry);
        break;
      }
      default: break;
    }
  }
  return true;
}

void RoutineRunner::End(const std::shared_ptr<Entry>& entry) {
  // An empty routine pointer is the mark of an ended entry: it makes a second End do nothing and
  // tells Resume what to sweep.
  if (!entry->routine) return;
  entry->handle->running_ = false;
  entry->routine.reset();
  // A parent that waits for this routine goes on in the same frame.
  if (auto parent = entry->parent.lock()) {
    if (parent->routine && parent->wait == entry->handle) Advance(parent);
  }
}

void RoutineRunner::Resume(int64_t frame, double gameTime) {
  const size_t count = entries_.size();  // routines started during this pass wait for the next one
  // A step may start routines or call Clear, so the size is checked again each turn and the entry
  // is held by its own shared pointer.
  for (size_t i = 0; i < count && i < entries_.size(); ++i) {
    auto entry = entries_[i];
    if (!entry->routine) continue;
    if (!entry->handle->running_ || !entry->owner) {
      End(entry);
      continue;
    }
    if (Ready(*entry, frame, gameTime)) Advance(entry);
  }
  std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->routine; });
}

}  // namespace keelson::engine
