#pragma once
// GameLaunch: the step between the content update and the script. StartGame settles the player's
// identifier, initializes the play-time-limit service, gives the UI its content scale and the texture
// release, and starts the script (JsManager.StartGame). The script reports the end of its own start
// with JsLuanchFinish, which hides the launch page one second later and announces the player to the
// service. Main thread only.
#include <string>

#include "core/scene_singleton.h"
#include "platform/engine/task.h"
#include "platform/sdk/play_time_limit.h"

class GameLaunch : public SceneSingleton<GameLaunch> {
 public:
  // The game's identifier at the play-time-limit service (issued by it, 18 characters).
  std::string gameIdentifier = "keelsondemo0000001";
  std::string playerIdentifier;
  bool useTimeLimit = true;
  bool usePaymentLimit = true;
  bool showSwitchAccount = true;
  bool isAntiAddition = true;

  static constexpr const char* kPlayerIdentifierKey = "playerIdentifier";

  // Starts the sequence and returns at its first wait; LastStart() is that run, for the host to watch.
  void StartGame();
  const keelson::engine::Task<>& LastStart() const { return start_; }
  // Asks the service to start for the player; answers what is known now, before it has answered.
  bool CheckAntiAddiction();
  void JsLuanchFinish();

  // The device identifier followed by the game time as a short decimal.
  static std::string MakePlayerIdentifier();

 private:
  keelson::engine::Task<> Run();
  void initPane();
  void StartForPlayer();
  void OnServiceMessage(const keelson::sdk::PlayTimeLimitAnswer& answer);

  keelson::engine::Task<> start_;
};
