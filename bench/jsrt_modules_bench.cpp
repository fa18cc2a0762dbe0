// Environment creation plus evaluation of require('bundle') over 500 generated modules, as the host
// starts its script. "Cold" also creates the engine's context (the first environment of the process,
// or a restart); "Warm" has another environment alive, so the context already exists.
// bench/jsrt_node_modules.mjs runs the same modules in Node.js.
#include <benchmark/benchmark.h>

#include <memory>

#include "jsrt_modules.h"
#include "platform/jsrt/environment.h"

namespace {

namespace kjs = keelson::js;

class MapLoader final : public kjs::Loader {
 public:
  explicit MapLoader(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  bool FileExists(const std::string& path) override { return files_.count(path) > 0; }
  std::string ReadFile(const std::string& path, std::string& debugPath) override {
    debugPath.clear();
    return files_.at(path);
  }

 private:
  std::map<std::string, std::string> files_;
};

kjs::EnvironmentOptions Options(std::shared_ptr<kjs::Loader> loader) {
  kjs::EnvironmentOptions options;
  options.loader = std::move(loader);
  return options;
}

void StartBundle(benchmark::State& state, bool warm) {
  auto loader = std::make_shared<MapLoader>(GeneratedModules());
  std::unique_ptr<kjs::Environment> keeper;
  if (warm) keeper = std::make_unique<kjs::Environment>(Options(loader));
  for (auto _ : state) {
    kjs::Environment env(Options(loader));
    env.Evaluate("require('bundle')", "chunk");
  }
}

BENCHMARK_CAPTURE(StartBundle, Cold, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, Warm, true)->Unit(benchmark::kMillisecond);

}  // namespace
