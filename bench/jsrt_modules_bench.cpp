// Environment creation plus evaluation of require('bundle') over 500 generated modules, as the host
// starts its script. "Cold" also creates the engine's context (the first environment of the process,
// or a restart); "Warm" has another environment alive, so the context already exists.
// bench/jsrt_node_modules.mjs runs the same modules in Node.js. "Cached" starts take every module's
// compiled form from the host's compiled script folder, filled by a start before the timing (a cold
// one decodes the engine's built-in code from there too); "Storing" starts find the folder empty and
// fill it, as a first start does. The environment's disposal (and the context's, for a cold start)
// is left out of the timing, as Node's process exit is. StartEnvironment is the environment alone,
// without modules.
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
    auto env = std::make_unique<kjs::Environment>(Options(loader, cache));
    env->Evaluate("require('bundle')", "chunk");
    state.PauseTiming();
    if (mode == Cache::Cached && env->Modules().fromCache != moduleCount)
      state.SkipWithError("not every module was decoded");
    if (mode == Cache::Cached && !warm && !env->Modules().engineCodeFromCache)
      state.SkipWithError("the engine's built-in code was not decoded");
    env.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
}

void StartEnvironment(benchmark::State& state, Cache mode) {
  auto loader = std::make_shared<MapLoader>(std::map<std::string, std::string>{});
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("keelson-bench-compiled-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::shared_ptr<kjs::CompiledCache> cache;
  if (mode == Cache::Cached) {
    cache = std::make_shared<CompiledScriptFolder>(folder);
    kjs::Environment fill(Options(loader, cache));
  }
  for (auto _ : state) {
    auto env = std::make_unique<kjs::Environment>(Options(loader, cache));
    state.PauseTiming();
    if (mode == Cache::Cached && !env->Modules().engineCodeFromCache)
      state.SkipWithError("the engine's built-in code was not decoded");
    env.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK_CAPTURE(StartBundle, Cold, false, Cache::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, Warm, true, Cache::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, ColdCached, false, Cache::Cached)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, WarmCached, true, Cache::Cached)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartBundle, WarmStoring, true, Cache::Storing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartEnvironment, Cold, Cache::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartEnvironment, ColdCached, Cache::Cached)->Unit(benchmark::kMillisecond);

}  // namespace
