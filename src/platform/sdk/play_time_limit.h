#pragma once
// The play-time-limit service for minors, as the host reaches its SDK: initialize with the game's
// settings and two callbacks, start for a player, enter the game. The service answers later, on the
// main thread, through the message callback with a record of which the host reads the code (500: the
// player may play; 1001: the player switched accounts).
//
// This build has no SDK of its own: PlayTimeLimitSimulator stands in for it. It answers every start
// for a player with the code of its setting (500 unless changed), or with what a test queued, one
// main-thread pass later; before initialization it answers nothing. Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/sdk/installed_service.h"

namespace keelson::sdk {

struct PlayTimeLimitAnswer {
  int code = 0;
  std::string message;
};

class PlayTimeLimitSimulator;

class PlayTimeLimitService : public InstalledService<PlayTimeLimitService, PlayTimeLimitSimulator> {
 public:
  using MessageCallback = std::function<void(const PlayTimeLimitAnswer&)>;
  using FailureCallback = std::function<void(const std::string&)>;
  struct Settings {
    std::string gameIdentifier;
    bool useTimeLimit = true;
    bool usePaymentLimit = true;
    bool showSwitchAccount = true;
  };

  virtual ~PlayTimeLimitService() = default;
  virtual void Init(const Settings& settings, MessageCallback onMessage, FailureCallback onFailure) = 0;
  virtual void StartForPlayer(bool usePlatformLogin, const std::string& playerIdentifier) = 0;
  virtual void EnterGame() = 0;
};

class PlayTimeLimitSimulator final : public PlayTimeLimitService {
 public:
  // The code every start for a player is answered with.
  int answerCode = 500;

  void Init(const Settings& settings, MessageCallback onMessage, FailureCallback onFailure) override;
  void StartForPlayer(bool usePlatformLogin, const std::string& playerIdentifier) override;
  void EnterGame() override { ++entered_; }

  // Test hooks: the next start is answered with `code` instead; an answer now, as if the service sent
  // one by itself (an account switch from its own UI).
  void QueueAnswer(int code) { queued_.push_back(code); }
  void Send(int code);

  const Settings& Initialized() const { return settings_; }
  int Initializations() const { return inits_; }
  const std::string& LastPlayer() const { return lastPlayer_; }
  int Starts() const { return starts_; }
  int Entered() const { return entered_; }

 private:
  Settings settings_;
  std::shared_ptr<MessageCallback> onMessage_;
  FailureCallback onFailure_;
  std::deque<int> queued_;
  std::string lastPlayer_;
  int inits_ = 0, starts_ = 0, entered_ = 0;
};

}  // namespace keelson::sdk
