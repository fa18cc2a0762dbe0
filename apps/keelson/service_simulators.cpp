/*
 * Lets script tests decide what the ad SDK answers. Use must come first: it installs a simulator
 * that this code and the SDK then share, and the queue methods parse script words into events for
 * that same simulator.
 */
#include "service_simulators.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_array.h"
#include "platform/sdk/ad_sdk.h"
#include "services/ads/ad_function_script.h"

namespace keelson::host {
namespace {

struct AdSimulatorHooks {
  static std::shared_ptr<sdk::AdSimulator>& Installed() {
    static std::shared_ptr<sdk::AdSimulator> simulator;
    return simulator;
  }
  static sdk::AdSimulator& Simulator() {
    if (!Installed()) throw std::logic_error("KeelsonTest.AdSimulator: call Use(intervalMs) first");
    return *Installed();
  }
  static void Use(double intervalMs) {
    // Written as a negated comparison so that NaN is refused along with negative intervals.
    if (!(intervalMs >= 0)) throw std::invalid_argument("KeelsonTest.AdSimulator.Use needs an interval of 0 ms or more");
    sdk::AdSimulator::Settings settings;
    // The cast drops fractions: 16.7 becomes 16 ms, and 0.5 becomes 0.
    settings.eventInterval = std::chrono::milliseconds(static_cast<int64_t>(intervalMs));
    // Replacing the whole simulator leaves events queued on the previous one behind, so a test
    // starts with empty queues.
    Installed() = std::make_shared<sdk::AdSimulator>(std::move(settings));
    sdk::AdSdk::Install(Installed());
    AdFunctionScript::callBack = {};
    AdFunctionScript::rewardVideoAdLoadSuccess = false;
  }
  static void QueueLoad(js::ScriptArray<std::string> words) {
    Simulator().QueueLoad(sdk::ParseAdEvents(words.items));
  }
  static void QueueShow(js::ScriptArray<std::string> words) {
    Simulator().QueueShow(sdk::ParseAdEvents(words.items));
  }
};

}  // namespace

void RegisterServiceSimulatorTypes(js::TypeRegistry& registry) {
  js::AddType<AdSimulatorHooks>(registry, "KeelsonTest.AdSimulator", [](js::ClassBuilder<AdSimulatorHooks>& c) {
    c.method<&AdSimulatorHooks::Use>("Use", {"intervalMs"})
        .method<&AdSimulatorHooks::QueueLoad>("QueueLoad", {"words"})
        .method<&AdSimulatorHooks::QueueShow>("QueueShow", {"words"});
  });
}

}  // namespace keelson::host
