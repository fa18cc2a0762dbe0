// The host's systems run in the order their places give, whatever order they are installed in: every
// order of the install calls gives the same frame, as the trace's system spans show.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "debugconsole/console_keys.h"
#include "debugconsole/console_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/profiler.h"
#include "platform/render/graphics.h"
#include "platform/render/headless_context.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_stage.h"
#include "support/temp_dir.h"

namespace keelson {
namespace {

// Built on the first call and kept until the process ends, so every engine run in this test draws
// through the same GL context instead of creating its own.
render::HeadlessContext& Context() {
  static render::HeadlessContext context;
  return context;
}

// The names of one frame's system spans, in the order they ran.
std::vector<std::string> OneFrameInstalledAs(const std::vector<int>& order) {
  // Declared outside the block below so that it outlives the engine, whose installed systems refer
  // to it.
  render::Graphics graphics(Context().GetGl(), 64, 64);
  std::vector<std::string> names;
  {
    engine::Engine engine;
    ui::UiStage* stage = nullptr;
    // The position in this array is the number used in `order`: {4, 0, 1, 2, 3} installs the
    // console view first, then input.
    const std::function<void()> installs[] = {
        [&] { engine::InstallInput(engine); },
        [&] { Bramble::Debuger::InstallConsoleKeys(engine); },
        [&] { graphics.Install(engine); },
        [&] {
          stage = &ui::UiStage::AddTo(engine);
          ui::AddUiLayer(engine, *stage);
        },
        [&] { Bramble::Debuger::InstallConsoleView(engine); },
    };
    for (int i : order) installs[i]();
    testing::TempDir temp;
    // Started after the installs, so the trace covers just the single step; it is stopped before
    // the file is read back.
    engine::Profiler::Start(temp / "trace.json");
    engine.Step(1.0 / 60);
    engine::Profiler::Stop();
    std::ifstream in(temp / "trace.json");
    const nlohmann::json trace = nlohmann::json::parse(in);
    std::vector<std::pair<double, std::string>> spans;
    for (const auto& e : trace["traceEvents"])
      if (e.value("cat", "") == "system") spans.emplace_back(e.at("ts").get<double>(), e.at("name"));
    // Sorts by start time alone; being stable, it leaves spans with equal timestamps in the order
    // the trace lists them.
    std::stable_sort(spans.begin(), spans.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [at, name] : spans) names.push_back(name);
  }
  return names;
}

TEST(HostSystemOrder, EveryInstallOrderGivesTheSameFrame) {
  // Must start ascending: next_permutation returns false after the last, descending order, so a
  // later start would skip the orders before it.
  std::vector<int> order = {0, 1, 2, 3, 4};
  // Compared whole, so a system span added, dropped or renamed in the engine has to be changed
  // here too, at its place.
  const std::vector<std::string> expected = {
      "Input delivery", "Console keys", "UI input",                                  // input
      "Component OnFrame", "Routines", "Particles", "Tweens",                        // frame
      "Component OnLateFrame", "UI layout",                                          // late frame
      "Light2D lights", "Light3D lights", "Renderers", "Cameras", "UI draw list",    // render
      "Screen layers", "Screenshots"};
  int orders = 0;
  do {
    EXPECT_EQ(OneFrameInstalledAs(order), expected) << "installed as " << ::testing::PrintToString(order);
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  // 5! = 120 shows that the loop went through every order.
  EXPECT_EQ(orders, 120);
}

}  // namespace
}  // namespace keelson
