/*
 * Carries the boot from the stored player identifier to a running script. StartGame starts the Run
 * coroutine, which settles the identifier, initializes the play-time service, prepares the UI and
 * resources, and then hands over to the script manager. The service answers through
 * OnServiceMessage, which writes the same isAntiAddition and playerIdentifier that StartForPlayer
 * and CheckAntiAddiction use.
 */
#include "shell/boot/game_launch.h"

#include <cstdio>

#include "content/resource_manager.h"
#include "platform/engine/device.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/time.h"
#include "platform/ui/package.h"
#include "script/js_manager.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/launch_scene.h"

using keelson::engine::EngineLog;
using keelson::engine::Preferences;
using keelson::sdk::PlayTimeLimitAnswer;
using keelson::sdk::PlayTimeLimitService;

// The float keeps seven significant digits, so a game time of 12.345678 is appended as "12.34568".
std::string GameLaunch::MakePlayerIdentifier() {
  char time[32];
  std::snprintf(time, sizeof time, "%.7g",
                static_cast<double>(static_cast<float>(keelson::engine::Time::GameTime())));
  return keelson::engine::Device::UniqueIdentifier() + time;
}

void GameLaunch::StartGame() { start_ = Run(); }

keelson::engine::Task<> GameLaunch::Run() {
  // A value already in the field wins over the stored one, and a new one is made only when both
  // are empty. It is saved at once, so the next launch finds the same player.
  if (playerIdentifier.empty()) {
    playerIdentifier = Preferences::GetString(kPlayerIdentifierKey, "");
    if (playerIdentifier.empty()) {
      playerIdentifier = MakePlayerIdentifier();
      Preferences::SetString(kPlayerIdentifierKey, playerIdentifier);
    }
  }
  // Cleared before Init, since the field starts as true: from here on only answer 500 sets it.
  isAntiAddition = false;
  // The callback may outlive this component, so it holds a handle and drops answers that arrive
  // once Get() gives null.
  const auto self = keelson::engine::HandleOf(*this);
  PlayTimeLimitService::Current().Init(
      {gameIdentifier, useTimeLimit, usePaymentLimit, showSwitchAccount},
      [self](const PlayTimeLimitAnswer& answer) {
        if (GameLaunch* launch = self.Get()) launch->OnServiceMessage(answer);
      },
      [](const std::string&) {});
  initPane();
  JsManager::Instance()->Startup();
  co_await JsManager::Instance()->StartGame();
}

void GameLaunch::initPane() {
  Keelson::ScaleUiToDesign();
  keelson::ui::PackageRegistry::Main().SetUnloadContentOnRemove(false);
  // The same installation as ResourceManager.init: however often the start runs, once.
  Keelson::ResourceManager::init();
}

void GameLaunch::StartForPlayer() {
  EngineLog::Info("userIdentifier:" + playerIdentifier);
  PlayTimeLimitService::Current().StartForPlayer(false, playerIdentifier);
}

bool GameLaunch::CheckAntiAddiction() {
  StartForPlayer();
  return isAntiAddition;
}

void GameLaunch::JsLuanchFinish() {
  EngineLog::Info("GameLaunch: JsLuanchFinish, the script has started");
  // Only a page that exists: one made here would run the whole launch again under the script.
  if (LaunchPage* page = LaunchPage::Existing())
    page->HideLaunchPageAfter1S();
  else
    EngineLog::Warning("GameLaunch: JsLuanchFinish found no launch page to hide");
  StartForPlayer();
}

void GameLaunch::OnServiceMessage(const PlayTimeLimitAnswer& answer) {
  switch (answer.code) {
    case 500:
      isAntiAddition = true;
      PlayTimeLimitService::Current().EnterGame();
      EngineLog::Info("玩家登录后判断当前玩家可以进行游戏");
      break;
    case 1001:
      // The new identifier replaces the stored one too, and the next StartForPlayer sends it.
      // Nothing is announced again from here.
      playerIdentifier = MakePlayerIdentifier();
      Preferences::SetString(kPlayerIdentifierKey, playerIdentifier);
      break;
    default:
      break;
  }
}
