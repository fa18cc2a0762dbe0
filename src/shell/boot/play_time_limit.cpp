/*
 * Holds the one installed play-time-limit service and implements the simulator that fills the slot
 * by default. A start picks a code, and Send posts it to the main thread for the callback given to
 * Init.
 */
#include "shell/boot/play_time_limit.h"

#include "platform/engine/main_thread.h"

namespace {

std::shared_ptr<PlayTimeLimitService>& Installed() {
  static std::shared_ptr<PlayTimeLimitService> service = std::make_shared<PlayTimeLimitSimulator>();
  return service;
}

}  // namespace

PlayTimeLimitService& PlayTimeLimitService::Current() { return *Installed(); }

void PlayTimeLimitService::Install(std::shared_ptr<PlayTimeLimitService> service) {
  Installed() = std::move(service);
}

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
  // The start is already counted, but a queued code stays queued for a start after Init.
  if (!onMessage_) return;
  int code = answerCode;
  if (!queued_.empty()) {
    // Queued codes go first, oldest first: with 1001 queued and answerCode 500, two starts answer
    // 1001, then 500.
    code = queued_.front();
    queued_.pop_front();
  }
  Send(code);
}

void PlayTimeLimitSimulator::Send(int code) {
  // The weak reference lets a repeated Init or the simulator's destruction cancel posted answers.
  std::weak_ptr<MessageCallback> callback = onMessage_;
  keelson::engine::MainThread::Post([callback, code] {
    if (auto call = callback.lock(); call && *call) (*call)({code, ""});
  });
}
