#pragma once
// Where an environment's modules come from. The environment asks for file names ending in ".js".
#include <string>
#include <string_view>

namespace keelson::js {

// Scripts of the runtime itself would be asked for under this folder prefix. It has none today; a
// loader that serves a content label strips the prefix wherever it occurs, so that such scripts can
// ship at the label's top level.
inline constexpr std::string_view kRuntimeFolderPrefix = "keelson-jsrt/";

class Loader {
 public:
  virtual ~Loader() = default;
  virtual bool FileExists(const std::string& path) = 0;
  // The path the module `path` names is known by, when it has more than one (a bare name that stands
  // for a module in a folder). Modules are kept, and their relative names resolved, by this path.
  virtual std::string ModuleId(const std::string& path) { return path; }
  // The module's source text. `debugPath` may name the file for stack traces; empty means `path`.
  virtual std::string ReadFile(const std::string& path, std::string& debugPath) = 0;
};

}  // namespace keelson::js
