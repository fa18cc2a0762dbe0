#pragma once
// Resumes routines once per frame or after what they yielded. Part of the engine; components start
// and stop routines through their own methods.
#include <memory>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/routine.h"

namespace keelson::engine {

class Component;

class RoutineRunner {
 public:
  std::shared_ptr<RoutineHandle> Start(Component& owner, std::shared_ptr<Routine> routine);
  void Stop(const std::shared_ptr<RoutineHandle>& handle);
  void StopAll(const Component& owner);
  // The frame's pass: resumes every routine whose wait is over.
  void Resume(int64_t frame, double gameTime);
  size_t Count() const { return entries_.size(); }
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<Routine> routine;
    Handle<Component> owner;
    std::shared_ptr<RoutineHandle> handle;
    YieldValue wait;
    int64_t resumeFrame = 0;
    double resumeAt = 0;
    std::weak_ptr<Entry> parent;  // the routine that yielded this one and waits for it
  };

  std::shared_ptr<RoutineHandle> Launch(Component& owner, std::shared_ptr<Routine> routine,
                                        std::weak_ptr<Entry> parent);
  // Resumes once; false when the routine has ended (finished, failed or stopped).
  bool Advance(const std::shared_ptr<Entry>& entry);
  bool Ready(const Entry& entry, int64_t frame, double gameTime) const;
  void End(const std::shared_ptr<Entry>& entry);

  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace keelson::engine
