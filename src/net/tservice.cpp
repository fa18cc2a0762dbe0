#include "net/tservice.h"

#include "net/io_worker.h"
#include "net/one_thread_synchronization_context.h"
#include "platform/engine/main_thread.h"

namespace Keelson {

TService::TService() : io_(std::make_shared<IoWorker>()) {}

TService::~TService() = default;

void TService::Init() {
  keelson::engine::MainThread::SetContext(OneThreadSynchronizationContext::SharedInstance());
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
  // The step ends here, even when a callback throws out of the drain. It ends last because the
  // engine drains the dispatcher at the start of the frame too: that belongs to this step's budget.
  struct EndStep {
    uint64_t& step;
    ~EndStep() { ++step; }
  } endStep{step_};
  OneThreadSynchronizationContext::Instance().Update();
  // Receives deferred in this pass wait for the next step.
  const size_t deferred = deferredRecv_.size();
  for (size_t i = 0; i < deferred; ++i) {
    TChannel* channel = deferredRecv_[i];
    if (!channel) continue;
    deferredRecv_[i] = nullptr;
    try {
      channel->ContinueRecv();
    } catch (const std::exception&) {
      // A failing error callback does not hold up the other channels.
    }
  }
  deferredRecv_.erase(deferredRecv_.begin(), deferredRecv_.begin() + static_cast<std::ptrdiff_t>(deferred));
  // Indexed, as the lists may grow while the pass runs; channels added meanwhile are served in it.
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
  for (size_t i = 0; i < toSend_.size(); ++i) {
    TChannel* channel = toSend_[i];
    if (!channel) continue;
    channel->sendMarked_ = false;
    if (channel->Id() == 0 || channel->IsSending()) continue;
    try {
      channel->StartSend();
    } catch (const std::exception&) {
    }
  }
  toSend_.clear();
}

void TService::Forget(const TChannel* channel) {
  for (auto* list : {&toSend_, &deferredRecv_})
    for (TChannel*& entry : *list)
      if (entry == channel) entry = nullptr;
}

void TService::WaitForWork(std::chrono::microseconds timeout) {
  if (!toSend_.empty() || !deferredRecv_.empty()) return;
  OneThreadSynchronizationContext::Instance().WaitForWork(timeout);
}

}  // namespace Keelson
