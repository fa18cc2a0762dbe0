#pragma once
// JsLoader: serves module source to the script environment from JsManager's jscache, filled from the
// content label "JS" before the environment exists. It has no state of its own.
//
// Keys are paths relative to the content root ("ui/launch.js"). A bare name ("launch.js") that is not
// a key itself stands for the one key in a folder that ends in it, so content written for flat names
// keeps running; when two folders hold it, it names neither and each is reached by its path.
#include <string>

#include "platform/jsrt/loader.h"

class JsLoader final : public keelson::js::Loader {
 public:
  // Always true: a module missing from the cache reads as empty text instead.
  bool FileExists(const std::string& filepath) override;
  // The key a bare name stands for; any other path as it is.
  std::string ModuleId(const std::string& filepath) override;
  // The cached text for `filepath` with every occurrence of the runtime's folder prefix removed, or
  // "" (with a warning naming the module) when the cache has no such entry. `debugpath` is set to "".
  std::string ReadFile(const std::string& filepath, std::string& debugpath) override;
};
