#pragma once
// Put on a scene object that lives as long as logging should: destroying it shuts the logger down.
#include "platform/engine/component.h"

namespace Keelson {

class LogCleanup : public keelson::engine::Component {
 protected:
  void OnDestroy() override;
};

}  // namespace Keelson
