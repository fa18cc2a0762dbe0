#include "platform/sdk/play_time_limit.h"

#include "platform/engine/main_thread.h"

namespace keelson::sdk {

void PlayTimeLimitSimulator::Init(const Settings& settings, MessageCallback onMessage,
                                  FailureCallback onFailure) {
  settings_ = settings;
  // A fresh callback object: answers still on their way to the old one are dropped with it.
  onMessage_ = std::make_shared<MessageCallback>(std::move(onMessage));
  onFailure_ = std::move(onFailure);
  ++inits_;
}

void PlayTimeLimitSimulator::StartForPlayer(bool /*usePlatformLogin*/, const std::string& playerIdentifier) {
  ++starts_;
  lastPlayer_ = playerIdentifier;
  if (!onMessage_) return;
  int code = answerCode;
  if (!queued_.empty()) {
    code = queued_.front();
    queued_.pop_front();
  }
  Send(code);
}

void PlayTimeLimitSimulator::Send(int code) {
  std::weak_ptr<MessageCallback> callback = onMessage_;
  engine::MainThread::Post([callback, code] {
    if (auto call = callback.lock(); call && *call) (*call)({code, ""});
  });
}

}  // namespace keelson::sdk
