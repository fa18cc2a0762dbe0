#pragma once
// keelson test's hold on the service simulators: native.KeelsonTest.AdSimulator.Use(intervalMs)
// installs a fresh ad simulator answering every intervalMs and forgets the ad state of earlier tests;
// QueueLoad(words) and QueueShow(words) give the next load or show its events (see ad_sdk.h).
#include "platform/jsrt/type_registry.h"

namespace keelson::host {

void RegisterServiceSimulatorTypes(js::TypeRegistry& registry);

}  // namespace keelson::host
