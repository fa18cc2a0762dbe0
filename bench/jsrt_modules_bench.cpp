// Environment creation plus evaluation of require('bundle') over 500 generated modules, as the host
// starts its script. "Cold" also creates the engine's context (the first environment of the process,
// or a restart); "Warm" has another environment alive, so the context already exists.
// bench/jsrt_node_modules.mjs runs the same modules in Node.js. "Cached" starts take every module's
// compiled form from the host's compiled script folder, filled by a start before the timing;
// "Storing" starts find the folder empty and fill it, as a first start does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "jsrt_modules.h"
#include "platform/jsrt/environment.h"
#include "script/compiled_script_folder.h"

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

enum class Cache { None, Cached, Storing };

kjs::EnvironmentOptions Options(std::shared_ptr<kjs::Loader> loader,
                                std::shared_ptr<kjs::CompiledCache> cache = nullptr) {
  kjs::EnvironmentOptions options;
  options.loader = std::move(loader);
  options.compiledCache = std::move(cache);
  return options;
}

void StartBundle(benchmark::State& state, bool warm, Cache mode) {
  const std::map<std::string, std::string> modules = GeneratedModules();
  const int moduleCount = static_cast<int>(modules.size());
  auto loader = std::make_shared<MapLoader>(modules);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("keelson-bench-compiled-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::shared_ptr<kjs::CompiledCache> cache;
  if (mode != Cache::None) cache = std::make_shared<CompiledScriptFolder>(folder);
  std::unique_ptr<kjs::Environment> keeper;
  if (warm || mode == Cache::Cached) {
    keeper = std::make_unique<kjs::Environment>(Options(loader, cache));
    keeper->Evaluate("require('bundle')", "chunk");
    if (!warm) keeper.reset();
  }
  for (auto _ : state) {
    if (mode == Cache::Storing) {
      state.PauseTiming();
      std::filesystem::remove_all(folder);
      state.ResumeTiming();
    }
    kjs::Environment env(Options(loader, cache));
    env.Evaluate("require('bundle')", "chunk");
    if (mode == Cache::Cached && env.Modules().fromCache != moduleCount)
      state.SkipWithError("not every module was decoded");
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK_CAPTURE(StartBundle, Cold, false, Cache::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, Warm, true, Cache::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, ColdCached, false, Cache::Cached)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, WarmCached, true, Cache::Cached)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, WarmStoring, true, Cache::Storing)->Unit(benchmark::kMillisecond);

}  // namespace
