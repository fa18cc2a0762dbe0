#pragma once
// A front-end's own step of the present phase: it hands the frame's picture over (a window shows it,
// headless hands the queued draws to the rasteriser), after the frame's screenshots were read.
#include <functional>
#include <utility>

#include "platform/engine/system.h"

namespace keelson::display {

class PresentStep final : public engine::System {
 public:
  explicit PresentStep(std::function<void()> present) : present_(std::move(present)) {}
  engine::SystemPlace Place() const override { return {"Present", 0, {"Screenshots"}}; }
  void Run(const engine::PhaseStep&) override { present_(); }

 private:
  std::function<void()> present_;
};

}  // namespace keelson::display
