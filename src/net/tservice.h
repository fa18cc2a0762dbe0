#pragma once
// The owner of all TCP channels and the place where networking meets the frame loop. Every frame it
// drains the main-thread dispatcher (the socket completions that the I/O thread posted), then starts
// the socket sends of every channel marked since the last step. Creating it makes the dispatcher the
// main thread's synchronization context, so task continuations go through it too.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/memory_stream_pool.h"
#include "net/tchannel.h"
#include "shell/core/scene_singleton.h"

namespace Keelson {

class IoWorker;

class TService : public SceneSingleton<TService> {
 public:
  TService();
  ~TService() override;

  // A new, unconnected channel registered under its Id.
  std::shared_ptr<TChannel> GetChannel();
  // Duplicates are allowed: the step starts one send per channel.
  void MarkNeedStartSend(int64_t id);
  // Unregisters and disposes the channel; an unknown id does nothing.
  void Remove(int64_t id);
  // The per-frame step; scripts may call it too.
  void Update();

  MemoryStreamPool MemoryStreamManager;
  std::vector<int64_t> needStartSendChannel;

  size_t ChannelCount() const { return idChannels.size(); }
  const std::shared_ptr<IoWorker>& Io() const { return io_; }

 protected:
  void Init() override;
  void OnFrame(const keelson::engine::FrameStep&) override { Update(); }

 private:
  std::unordered_map<int64_t, std::shared_ptr<TChannel>> idChannels;
  std::shared_ptr<IoWorker> io_;
};

}  // namespace Keelson
