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
  OneThreadSynchronizationContext::Instance().Update();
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
}

}  // namespace Keelson
