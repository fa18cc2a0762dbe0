#pragma once
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"

// Placed by scene authors: its object survives scene changes.
class DontDestroy : public keelson::engine::Component {
 protected:
  void OnCreate() override { Owner().MarkSurviveSceneChanges(); }
};
