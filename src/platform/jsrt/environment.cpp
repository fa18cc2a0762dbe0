#include "platform/jsrt/environment.h"

#include <cstdlib>
#include <string_view>

#include "platform/jsrt/state_internal.h"

namespace keelson::js {

bool SpectreMitigationsRequested() {
  const char* value = std::getenv("KEELSON_JS_SPECTRE_MITIGATIONS");
  if (!value) return false;
  const std::string_view v(value);
  return v == "1" || v == "on" || v == "true" || v == "yes";
}

Environment::Environment(EnvironmentOptions options)
    : state_(std::make_shared<detail::EnvironmentState>(std::move(options))) {
  state_->Initialize();
}

Environment::~Environment() { state_->Dispose(); }

void Environment::Tick() { state_->Tick(); }

void Environment::Evaluate(std::string_view source, std::string_view chunkName) {
  state_->Evaluate(source, chunkName);
}

void Environment::Dispose() { state_->Dispose(); }

bool Environment::IsDisposed() const { return state_->Disposed(); }

const TypeRegistry& Environment::Types() const { return state_->Types(); }

}  // namespace keelson::js
