#pragma once
// A custom wait that never lets go: the routine yielding it waits until someone stops it.
#include "platform/engine/routine.h"

namespace Keelson {

class WaitForLoadingDone final : public keelson::engine::CustomWait {
 public:
  bool KeepWaiting() override { return true; }
};

}  // namespace Keelson
