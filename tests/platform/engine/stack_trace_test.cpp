/*
 * Checks how native stack traces read and when the log attaches them. Demangled names are first
 * shortened from fixed text, then a real trace is captured to see that it starts at the calling
 * function. The log test subscribes to messages and compares their stacks before, during and after
 * native stacks are switched on. That switch and the echo to stderr are static settings, so the
 * test puts them back.
 */
#include "platform/engine/stack_trace.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine_log.h"

namespace keelson::engine {
namespace {

TEST(StackTrace, ShortNamesDropReturnTypesParametersAndTemplateArguments) {
  const struct {
    const char* demangled;
    const char* shortName;
  } cases[] = {
      {"keelson::Plain(int, char const*)", "keelson::Plain"},
      {"bool keelson::js::detail::Trampoline<&keelson::Glue<&Keelson::TChannel::Send>>(JSContext*, unsigned int, "
       "JS::Value*)",
       "keelson::js::detail::Trampoline<...>"},
      {"keelson::(anonymous namespace)::Hidden(std::vector<int, std::allocator<int> > const&)",
       "keelson::(anonymous namespace)::Hidden"},
      {"std::function<void ()>::operator()() const", "std::function<...>::operator()"},
      {"keelson::Item::operator<(keelson::Item const&) const", "keelson::Item::operator<"},
      {"keelson::Run()::{lambda(int)#1}::operator()(int) const", "keelson::Run::{lambda}::operator()"},
      {"keelson::Big::Cold() [clone .cold]", "keelson::Big::Cold"},
      {"main", "main"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortFunctionName(c.demangled), c.shortName) << c.demangled;
}

// Must stay a function of its own: inlined, it would have no frame and the trace would not start
// with its name.
[[gnu::noinline]] std::string TraceFromHere() { return CaptureStackTrace(); }

TEST(StackTrace, NamesFunctionsOfInternalLinkageAndNoAddresses) {
  const std::string trace = TraceFromHere();
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(trace.rfind("keelson::engine::(anonymous namespace)::TraceFromHere\n", 0), 0u) << trace;
  EXPECT_EQ(trace.find("0x"), std::string::npos) << trace;
}

TEST(EngineLog, NativeCallersAddTheirStackOnlyWhileAsked) {
  std::vector<std::string> stacks;
  const auto token = EngineLog::MessageReceived().Subscribe(
      [&](const LogMessage& m) { stacks.push_back(m.stackTrace); });
  EngineLog::SetEchoToStderr(false);
  EngineLog::Error("before");
  EngineLog::SetNativeStacks(true);
  EngineLog::Warning("while on");
  EngineLog::SetNativeStacks(false);
  EngineLog::Info("after");
  EngineLog::SetEchoToStderr(true);
  // The subscriber holds a reference to the local vector, so it has to go before the test returns.
  EngineLog::MessageReceived().Unsubscribe(token);
  ASSERT_EQ(stacks.size(), 3u);
  EXPECT_EQ(stacks[0], "");
  // It starts at the caller: the log's own frames are left out.
  EXPECT_EQ(stacks[1].rfind("keelson::engine::(anonymous namespace)::EngineLog_NativeCallersAddTheirStackOnlyWhileAsked_Test::TestBody\n", 0), 0u)
      << stacks[1];
  EXPECT_EQ(stacks[2], "");
}

}  // namespace
}  // namespace keelson::engine
