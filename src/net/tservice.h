#pragma once
// The owner of all TCP channels and the place where networking meets the frame loop. Every step it
// drains the main-thread dispatcher (the socket completions that the I/O thread posted), continues
// the receives whose budget for a frame ran out in an earlier frame, then starts the socket sends of every
// channel marked since the last step. Creating it makes the dispatcher the main thread's
// synchronization context, so task continuations go through it too.
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/scene_singleton.h"
#include "net/memory_stream_pool.h"
#include "net/tchannel.h"

namespace Keelson {

class IoWorker;

class TService : public SceneSingleton<TService> {
 public:
  TService();
  ~TService() override;

  // A new, unconnected channel registered under its Id.
  std::shared_ptr<TChannel> GetChannel();
  // Duplicates are allowed: the step starts one send per channel. Channels mark themselves on Send
  // without this list (once per step, by pointer).
  void MarkNeedStartSend(int64_t id);
  // Unregisters and disposes the channel; an unknown id does nothing.
  void Remove(int64_t id);
  // The per-frame step; scripts may call it too.
  void Update();
  // For loops driving steps as fast as they can: runs the socket completions until one of them (or
  // other posted work) is queued or `timeout` passes, unless this service already has work for its
  // next step.
  void WaitForWork(std::chrono::microseconds timeout);

  static constexpr int64_t DefaultSendBufferLimit = 16 << 20;
  // Framed bytes a channel may hold unsent before Send refuses more.
  int64_t SendBufferLimit = DefaultSendBufferLimit;

  MemoryStreamPool MemoryStreamManager;
  std::vector<int64_t> needStartSendChannel;

  size_t ChannelCount() const { return idChannels.size(); }
  const std::shared_ptr<IoWorker>& Io() const { return io_; }

 protected:
  void Init() override;
  void OnFrame(const keelson::engine::FrameStep&) override { Update(); }

 private:
  friend class TChannel;
  // A list of channels being served by a step; a script may run a step inside a step.
  struct Pass {
    std::vector<TChannel*> channels;
    Pass* outer;
  };
  template <class Serve>
  void RunPass(std::vector<TChannel*>& list, Serve&& serve);
  // A channel going away while listed; its entries are cleared, not erased, as a pass may be running.
  void Forget(const TChannel* channel);

  // Before the channels: a channel going with the service still finds the lists to leave.
  std::vector<TChannel*> toSend_;
  std::vector<TChannel*> deferredRecv_;
  Pass* passes_ = nullptr;
  std::unordered_map<int64_t, std::shared_ptr<TChannel>> idChannels;
  std::shared_ptr<IoWorker> io_;
};

}  // namespace Keelson
