#pragma once
// JsLoader: serves module source to the script environment from JsManager's jscache, filled from the
// content label "JS" before the environment exists. It has no state of its own.
#include <string>

#include "platform/jsrt/loader.h"

class JsLoader final : public keelson::js::Loader {
 public:
  // Always true: a module missing from the cache reads as empty text instead.
  bool FileExists(const std::string& filepath) override;
  // The cached text for `filepath` with every occurrence of the runtime's folder prefix removed, or
  // "" (with a warning naming the module) when the cache has no such entry. `debugpath` is set to "".
  std::string ReadFile(const std::string& filepath, std::string& debugpath) override;
};
