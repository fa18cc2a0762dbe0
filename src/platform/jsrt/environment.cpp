/*
 * Presents a script environment to the host as a thin layer over a shared state object. The
 * constructor creates that state and then runs its initialization as a second step. Ticks,
 * evaluation, module checks and disposal are forwarded to it unchanged. The heap figures bypass it
 * and ask the engine through a context taken from a live environment.
 */
#include "platform/jsrt/environment.h"

#include <js/GCAPI.h>

#include <cstdlib>
#include <string_view>

#include "platform/jsrt/state_internal.h"

namespace keelson::js {

bool SpectreMitigationsRequested() {
  const char* value = std::getenv("KEELSON_JS_SPECTRE_MITIGATIONS");
  if (!value) return false;
  const std::string_view v(value);
  // The match is exact and case-sensitive, so "on" enables the mitigations while "ON" or "1 "
  // leaves them off.
  return v == "1" || v == "on" || v == "true" || v == "yes";
}

Environment::Environment(EnvironmentOptions options)
    : state_(std::make_shared<detail::EnvironmentState>(std::move(options))) {
  state_->Initialize();
}

// Disposal is explicit because the state is shared: dropping this pointer ends nothing while
// another owner still holds it.
Environment::~Environment() { state_->Dispose(); }

void Environment::Tick() { state_->Tick(); }

void Environment::Evaluate(std::string_view source, std::string_view chunkName) {
  state_->Evaluate(source, chunkName);
}

void Environment::CheckModule(std::string_view source, std::string_view file) {
  state_->CheckModule(source, file);
}

void Environment::Dispose() { state_->Dispose(); }

bool Environment::IsDisposed() const { return state_->Disposed(); }

const TypeRegistry& Environment::Types() const { return state_->Types(); }

size_t ScriptHeapBytes(bool collectFirst) {
  const auto environments = detail::Runtime::Environments();
  if (environments.empty()) return 0;
  // The heap is common to all environments, so the context of the first one is enough to collect
  // and measure it.
  JSContext* cx = environments.front()->Context();
  if (collectFirst) JS_GC(cx);
  return JS_GetGCParameter(cx, JSGC_BYTES);
}

size_t Environment::HeldNativeObjects() const { return state_->HolderCount(); }

size_t Environment::HeapBytes() const { return JS_GetGCParameter(state_->Context(), JSGC_BYTES); }

// What the collection finds unreachable leaves the count at once; its native objects go at the
// environment's next safe point.
void Environment::CollectGarbage() { JS_GC(state_->Context()); }

const ModuleCounts& Environment::Modules() const { return state_->Modules(); }

}  // namespace keelson::js
