#include "net/tservice.h"

#include "net/io_worker.h"
#include "net/one_thread_synchronization_context.h"
#include "platform/engine/main_thread.h"

namespace Keelson {

TService::TService() : io_(std::make_shared<IoWorker>()) {}

TService::~TService() = default;

void TService::Init() {
  keelson::engine::MainThread::SetContext(OneThreadSynchronizationContext::SharedInstance());
  OneThreadSynchronizationContext::Instance().RunWhileWaiting(io_);
}

std::shared_ptr<TChannel> TService::GetChannel() {
  auto channel = std::make_shared<TChannel>(*this);
  idChannels[channel->Id()] = channel;
  return channel;
}

void TService::MarkNeedStartSend(int64_t id) { needStartSendChannel.push_back(id); }

void TService::Remove(int64_t id) {
  auto it = idChannels.find(id);
  if (it == idChannels.end() || !it->second) return;
  std::shared_ptr<TChannel> channel = std::move(it->second);
  idChannels.erase(it);
  channel->Dispose();
}

void TService::Update() {
  OneThreadSynchronizationContext::Instance().Update();
  // Receives whose budget ran out in an earlier frame; those that run out again wait for the next.
  RunPass(deferredRecv_, [](TChannel& channel) { channel.ContinueRecv(); });
  // Indexed, as the list may grow while the pass runs; ids added meanwhile are served in this pass.
  for (size_t i = 0; i < needStartSendChannel.size(); ++i) {
    auto it = idChannels.find(needStartSendChannel[i]);
    if (it == idChannels.end() || !it->second) continue;
    std::shared_ptr<TChannel> channel = it->second;
    if (channel->IsSending()) continue;
    try {
      channel->StartSend();
    } catch (const std::exception&) {
      // A channel that cannot start its send does not hold up the others.
    }
  }
  needStartSendChannel.clear();
  RunPass(toSend_, [](TChannel& channel) {
    channel.sendMarked_ = false;
    if (channel.Id() != 0 && !channel.IsSending()) channel.StartSend();
  });
}

template <class Serve>
void TService::RunPass(std::vector<TChannel*>& list, Serve&& serve) {
  // The pass works on its own copy, so that channels listed while it runs (or by a step that a
  // script runs inside this one) wait for the next pass instead of being lost or served twice.
  Pass pass{std::move(list), passes_};
  list.clear();
  passes_ = &pass;
  struct Restore {
    Pass*& head;
    Pass* outer;
    ~Restore() { head = outer; }
  } restore{passes_, pass.outer};
  for (size_t i = 0; i < pass.channels.size(); ++i) {
    TChannel* channel = pass.channels[i];
    if (!channel) continue;
    pass.channels[i] = nullptr;
    try {
      serve(*channel);
    } catch (const std::exception&) {
      // A failing channel or callback does not hold up the others.
    }
  }
}

void TService::Forget(const TChannel* channel) {
  auto clear = [channel](std::vector<TChannel*>& list) {
    for (TChannel*& entry : list)
      if (entry == channel) entry = nullptr;
  };
  clear(toSend_);
  clear(deferredRecv_);
  for (Pass* pass = passes_; pass; pass = pass->outer) clear(pass->channels);
}

void TService::WaitForWork(std::chrono::microseconds timeout) {
  if (!toSend_.empty() || !deferredRecv_.empty()) return;
  OneThreadSynchronizationContext::Instance().WaitForWork(timeout);
}

}  // namespace Keelson
