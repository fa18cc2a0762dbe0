// The frame profiler's trace: valid trace-event JSON, spans nested as the frame runs them.
#include "platform/engine/profiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace keelson::engine {
namespace {

// Does no work; it gives a phase a system to run, because a phase without systems leaves no span
// in the trace.
class Idle final : public System {
 public:
  void Run(const PhaseStep&) override {}
};

// One complete event of the trace. The end is not stored in the file but computed as start plus
// duration, in the trace's own time unit.
struct Span {
  std::string name;
  std::string category;
  double start, end;
  int thread;
};

class ProfilerTest : public keelson::testing::EngineTest {
 protected:
  nlohmann::json Read() {
    std::ifstream in(file_);
    return nlohmann::json::parse(in);  // throws when the trace is not JSON
  }
  // Keeps complete events ("X") in file order and passes over the rest, such as the "M" events
  // that carry thread names. The tests rely on that order when they index the result.
  std::vector<Span> Spans(const nlohmann::json& trace) {
    std::vector<Span> spans;
    for (const auto& e : trace.at("traceEvents"))
      if (e.at("ph") == "X")
        spans.push_back({e.at("name"), e.at("cat"), e.at("ts"), e.at("ts").get<double>() + e.at("dur").get<double>(),
                         e.at("tid")});
    return spans;
  }
  // The comparison includes both ends, so a span that starts or stops at the same instant as its
  // parent still counts as nested.
  static bool Within(const Span& inner, const Span& outer) {
    return inner.thread == outer.thread && inner.start >= outer.start && inner.end <= outer.end;
  }

  keelson::testing::TempDir temp_;
  std::filesystem::path file_ = temp_ / "trace.json";
};

TEST_F(ProfilerTest, AFrameHoldsItsPhasesInOrderAndEachPhaseItsSystems) {
  engine_->AddSystem(std::make_unique<Idle>(), Phase::Input);
  engine_->AddSystem(std::make_unique<Idle>(), Phase::Render);
  Profiler::Start(file_);
  Profiler::NameThisThread("main");
  Frames(3);
  Profiler::Stop();

  const nlohmann::json trace = Read();
  const std::vector<Span> spans = Spans(trace);
  std::vector<Span> frames;
  // Both the category and the "frame " prefix, space included, must match for a span to count as a
  // whole frame.
  for (const Span& s : spans)
    if (s.category == "frame" && s.name.starts_with("frame ")) frames.push_back(s);
  ASSERT_EQ(frames.size(), 3u);
  for (const Span& frame : frames) {
    // The names are collected in file order and not sorted by time. Input and Render appear
    // because of the Idle systems added above; Frame and LateFrame appear without one from this
    // test, so the engine has systems of its own there.
    std::vector<std::string> phases;
    for (const Span& s : spans)
      if (s.category == "phase" && Within(s, frame)) phases.push_back(s.name);
    // Phases without systems are not traced.
    EXPECT_EQ(phases, (std::vector<std::string>{"Input", "Frame", "LateFrame", "Render"})) << frame.name;
  }
  for (const Span& s : spans) {
    if (s.category != "system") continue;
    bool inPhase = false;
    for (const Span& p : spans) inPhase = inPhase || (p.category == "phase" && Within(s, p));
    EXPECT_TRUE(inPhase) << s.name << " outside every phase";
  }
  bool named = false;
  for (const auto& e : trace["traceEvents"])
    named = named || (e["ph"] == "M" && e["name"] == "thread_name" && e["args"]["name"] == "main");
  EXPECT_TRUE(named);
}

TEST_F(ProfilerTest, SpansOfOtherThreadsAndOfScriptsCarryTheirThreadAndNesting) {
  Profiler::Start(file_);
  std::thread worker([] {
    Profiler::NameThisThread("content reader");
    ProfileSpan span("content", "read \"bundle\"\n");  // quotes and control characters are escaped
  });
  // Joining first means the worker's span is finished before the main thread begins one, which
  // makes it spans[0] below.
  worker.join();
  // Begin and End pair up like a stack. A span is written when it ends, so "inner" comes before
  // "outer" in the trace although it began later.
  Profiler::Begin("outer");
  Profiler::Begin("inner");
  Profiler::End();
  Profiler::End();
  // Both open spans are already closed, so a third End has nothing to match and throws.
  EXPECT_THROW(Profiler::End(), std::logic_error);
  Profiler::Stop();

  const nlohmann::json trace = Read();
  const std::vector<Span> spans = Spans(trace);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].name, "read \"bundle\"\n");
  EXPECT_EQ(spans[1].name, "inner");
  EXPECT_EQ(spans[2].name, "outer");
  EXPECT_TRUE(Within(spans[1], spans[2]));
  EXPECT_NE(spans[0].thread, spans[1].thread);
  bool named = false;
  // The name event must carry the same thread id as the worker's span, which ties "content reader"
  // to the work it did.
  for (const auto& e : trace["traceEvents"])
    named = named || (e["ph"] == "M" && e["args"]["name"] == "content reader" && e["tid"] == spans[0].thread);
  EXPECT_TRUE(named);
}

TEST_F(ProfilerTest, OffByDefaultAndAfterStop) {
  EXPECT_FALSE(Profiler::Enabled());
  // Set by the name callback, so it shows whether a span went to the cost of building its name.
  bool built = false;
  { ProfileSpan span("frame", [&] { built = true; return std::string("x"); }); }
  EXPECT_FALSE(built) << "a span's name is built only while profiling";
  Profiler::Begin("ignored");
  EXPECT_NO_THROW(Profiler::End());
  // The folder does not exist, so the trace file cannot be created; the failed start must leave
  // profiling off.
  EXPECT_THROW(Profiler::Start(temp_ / "missing-folder" / "trace.json"), std::runtime_error);
  EXPECT_FALSE(Profiler::Enabled());
}

}  // namespace
}  // namespace keelson::engine
