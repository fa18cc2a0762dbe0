/*
 * Builds the environment in which the runtime tests run their scripts, and turns script results
 * and failures into plain C++ values for the assertions. Start must come first, because Eval,
 * UnwrapGlobal and CollectGarbage go through env without checking it. Eval and UnwrapGlobal enter
 * the environment's state before they touch the engine and pass a pending script exception on as a
 * ScriptError, which ErrorOf reduces to its message. A log capture stays subscribed for its whole
 * lifetime.
 */
#include "js_test_support.h"

#include <js/CompilationAndEvaluation.h>
#include <js/GCAPI.h>
#include <js/SourceText.h>

#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::testing {

LogCapture::LogCapture(std::optional<engine::LogType> only) {
  engine::EngineLog::SetEchoToStderr(false);
  // The callback holds this, so the subscription must not outlive the object; the destructor ends
  // it through token_.
  token_ = engine::EngineLog::MessageReceived().Subscribe([this, only](const engine::LogMessage& m) {
    if (only && m.type != *only) return;
    std::lock_guard lock(mutex_);
    messages_.push_back(m);
  });
}

LogCapture::~LogCapture() {
  engine::EngineLog::MessageReceived().Unsubscribe(token_);
  engine::EngineLog::SetEchoToStderr(true);
}

std::vector<engine::LogMessage> LogCapture::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> texts;
  // Messages returns a copy, so the loop runs without holding the mutex.
  for (const auto& m : Messages()) texts.push_back(m.message);
  return texts;
}

std::vector<engine::LogMessage> LogCapture::OfType(engine::LogType type) const {
  std::vector<engine::LogMessage> out;
  for (const auto& m : Messages())
    if (m.type == type) out.push_back(m);
  return out;
}

void ScriptTest::Start(std::function<void(TypeRegistry&)> types) {
  // The old environment goes before the new one is built, so the two never overlap.
  env.reset();
  EnvironmentOptions options;
  options.loader = loader;
  options.compiledCache = compiledCache;
  options.registerTypes = std::move(types);
  // Reads now at every call, so a test moves time by assigning to it, without another Start.
  options.clock = [this] { return now; };
  options.onNativeFailure = onNativeFailure;
  options.limits = limits;
  env = std::make_unique<Environment>(std::move(options));
}

std::string ScriptTest::Eval(const std::string& source) {
  detail::EnvironmentState& state = env->State();
  detail::EnvironmentState::Entry entry(state);
  JSContext* cx = state.Context();
  JS::CompileOptions options(cx);
  options.setFileAndLine("test", 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  JS::RootedValue result(cx);
  // Borrowed leaves the bytes with source, which outlives the evaluation.
  if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx, options, text, &result))
    detail::ThrowPendingAsScriptError(cx);
  JSString* s = JS::ToString(cx, result);
  if (!s) detail::ThrowPendingAsScriptError(cx);
  return detail::ToUtf8(cx, s);
}

std::string ScriptTest::ErrorOf(const std::string& source) {
  try {
    Eval(source);
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "";
}

void* ScriptTest::UnwrapGlobal(const std::string& name, const TypeInfo& type) {
  detail::EnvironmentState::Entry entry(env->State());
  JSContext* cx = env->State().Context();
  JS::RootedObject global(cx, env->State().Global());
  JS::RootedValue value(cx);
  if (!JS_GetProperty(cx, global, name.c_str(), &value)) detail::ThrowPendingAsScriptError(cx);
  detail::Holder* holder = detail::HolderOf(value);
  if (!holder) throw std::invalid_argument(name + " is not a host object");
  return detail::CastHeld(*holder, holder->Get(), type);
}

void ScriptTest::CollectGarbage() { JS_GC(env->State().Context()); }

}  // namespace keelson::js::testing
