// The service bridges as scripts see them. The achievement component is made on a scene object
// (AddTo), as every component is.
#include "services/bindings.h"

#include "platform/assets/component_registry.h"
#include "platform/jsrt/binding.h"
#include "services/achievements/lodestar_achievement_manager.h"
#include "services/ads/ad_controller.h"
#include "services/analytics/tally_ga.h"

namespace keelson::services {
namespace {

// The texts here are the contract a script author reads, so they have to change together with
// AdController. The quoted "ad has not been loaded before" is a copy of NotLoadedMessage, and "1
// to 7" repeats SlotCount; neither follows the C++ constant by itself.
void BindAdController(js::ClassBuilder<AdController>& c) {
  // Names the callback's own parameters once for both methods: LoadExpressRewardAd takes
  // callback(isSucceed, msg) and then slotIndex.
  const js::Params result{"isSucceed", "msg"};
  c.ctor<>()
      .method<&AdController::InitTarn_SDK>("InitTarn_SDK", {}, "Starts the ad SDK's reward-video driver")
      .method<&AdController::LoadExpressRewardAd>(
          "LoadExpressRewardAd", {{"callback", result}, "slotIndex"},
          "Loads a rewarded video for the slot (1 to 7); the callback hears (true, the cached message) when "
          "it is ready to show, or (false, why) when it failed")
      .method<&AdController::ShowExpressRewardAd>(
          "ShowExpressRewardAd", {{"callback", result}},
          "Shows the loaded video; the callback hears, when it is closed, whether the reward was verified, "
          "or at once (false, \"ad has not been loaded before\") when no video is ready")
      .doc("Rewarded videos: one callback of the most recent caller hears every outcome");
}

// Takes the place of a constructor for scripts. The component lives on the scene object, and the
// pointer returned passes no ownership.
LodestarAchievementManager* AddTo(engine::SceneObject& object) {
  return &object.AddComponent<LodestarAchievementManager>();
}

// There is no ctor entry, so a script makes a manager through AddTo, a free function that needs
// only the scene object and no existing manager.
void BindLodestarAchievementManager(js::ClassBuilder<LodestarAchievementManager>& c) {
  c.base<engine::Component>()
      .method<&AddTo>("AddTo", {"sceneObject"}, "Adds an achievement manager to the scene object")
      .method<&LodestarAchievementManager::UnlockAchievement>(
          "UnlockAchievement", {"pchName"}, "Asks the gaming platform to unlock the achievement with that identifier")
      .property<&LodestarAchievementManager::Instance>(
          "Instance", "The manager enabled last; null before one is, or once it is destroyed")
      .doc("The gaming platform's achievements");
}

void BindTallyGA(js::ClassBuilder<Tally::TallyGA>& c) {
  using Tally::TallyGA;
  // Event is overloaded, so its address alone would be ambiguous; js::Select picks each overload
  // by its signature. Both share one script name: Event("start") fits the first, Event("start",
  // "first") the second.
  c.ctor<>()
      .method<js::Select<void(const std::string&)>(&TallyGA::Event)>("Event", {"eventId"},
                                                                     "Records a named event, with a label or not")
      .method<js::Select<void(const std::string&, const std::string&)>(&TallyGA::Event)>("Event",
                                                                                         {"eventId", "label"})
      .method<&TallyGA::SetLogEnabled>("SetLogEnabled", {"value"}, "Switches the service's own logging")
      .method<&TallyGA::StartWithAppKeyAndChannelId>(
          "StartWithAppKeyAndChannelId", {"appKey", "channelId"},
          "Starts the service for an application key and a distribution channel")
      .method<&TallyGA::ProfileSignIn>("ProfileSignIn", {"userId"}, "Associates later events with the user")
      .doc("The analytics service");
}

}  // namespace

// The strings are the names scripts use, so renaming one breaks the scripts that mention it. The
// dotted prefix is written by hand and is not derived from the C++ namespace.
void RegisterServicesTypes(js::TypeRegistry& registry) {
  js::AddType<AdController>(registry, "AdController", &BindAdController);
  js::AddType<LodestarAchievementManager>(registry, "LodestarAchievementManager", &BindLodestarAchievementManager);
  js::AddType<Tally::TallyGA>(registry, "Tally.TallyGA", &BindTallyGA);
}

// Makes the components known by name to the component registry. LodestarManager is registered here
// but not among the script types above, so scripts get no class for it from this code.
void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<LodestarAchievementManager>("LodestarAchievementManager");
  registry.Register<LodestarManager>("LodestarManager");
}

}  // namespace keelson::services
