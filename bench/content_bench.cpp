// The content system's two heavy paths, each timed end to end on the main thread's side:
//   LabelLoad      10 000 small text assets by label from built content (one bundle, read and decoded
//                  on the worker threads, answered on the main thread), on a freshly initialised system
//   Download       a 64 MiB set of 8 bundles from a loopback HTTP server into an empty cache, each bundle
//                  checked against its SHA-256 and flushed to disk before it is stored
//   DownloadCurl   the same files from the same server by curl's command line, written to files: one
//                  after another, and with --parallel at most 4 at once (the host's bound)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "fixtures/http_test_server.h"
#include "fixtures/test_files.h"
#include "platform/assets/content_builder.h"
#include "platform/assets/content_system.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

namespace {

using namespace keelson::assets;
namespace fs = std::filesystem;

constexpr int kTextAssets = 10000;
constexpr int kBundles = 8;
constexpr size_t kBundleBytes = size_t{8} << 20;

ContentSettings Settings(fs::path content, fs::path cache, std::string url = "", std::string key = "") {
  ContentSettings settings;
  settings.contentPath = std::move(content);
  settings.cacheFolder = std::move(cache);
  settings.serverUrl = std::move(url);
  settings.trustedPublicKeyPem = std::move(key);
  return settings;
}

template <class H>
void RunUntilDone(keelson::engine::Engine& engine, const H& handle) {
  while (!handle.State()->IsDone()) engine.Step(0);
}

struct TextContent {
  keelson::testing::TempDir temp;
  TextContent() {
    keelson::testing::WriteTestFile(
        temp / "src/content.json",
        R"({"rules": [{"glob": "texts/*", "labels": ["Bench"], "bundle": "texts"}]})");
    for (int i = 0; i < kTextAssets; ++i)
      keelson::testing::WriteTestFile(temp / ("src/texts/t" + std::to_string(i) + ".txt"),
                                      "{\"id\": " + std::to_string(i) + ", \"name\": \"item\"}");
    BuildContent(temp / "src", temp / "built", SigningKey::Generate());
  }
};

void BM_LabelLoad(benchmark::State& state) {
  static TextContent content;
  keelson::engine::Engine engine;
  for (auto _ : state) {
    state.PauseTiming();
    auto system = std::make_unique<ContentSystem>(Settings(content.temp / "built", content.temp / "cache"));
    auto init = system->InitializeAsync();
    RunUntilDone(engine, init);
    state.ResumeTiming();

    auto load = system->LoadAssetsAsync<TextAsset>({"Bench"}, nullptr);
    RunUntilDone(engine, load);
    if (load.Result().size() != kTextAssets) state.SkipWithError("the label load came back short");

    state.PauseTiming();
    system->Release(load);
    system.reset();
    state.ResumeTiming();
  }
  state.counters["assets_per_second"] =
      benchmark::Counter(kTextAssets, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LabelLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight bundles of incompressible bytes, served from a built folder.
struct BundleContent {
  keelson::testing::TempDir temp;
  std::unique_ptr<keelson::testing::HttpTestServer> server;
  SigningKey key = SigningKey::Generate();
  std::vector<std::string> keys;
  BundleContent() {
    std::mt19937_64 random(11);
    std::string noise(kBundleBytes, '\0');
    for (int b = 0; b < kBundles; ++b) {
      for (size_t i = 0; i + 8 <= noise.size(); i += 8) {
        uint64_t v = random();
        std::memcpy(&noise[i], &v, 8);
      }
      std::string path = "part" + std::to_string(b) + "/data.bin";
      keelson::testing::WriteTestFile(temp / ("src/" + path), noise);
      keys.push_back(path);
    }
    keelson::testing::WriteTestFile(temp / "src/content.json",
                                    R"({"rules": [{"glob": "**/*.bin", "type": "bytes"}]})");
    // Shipped: only the catalog, so that every bundle has to come from the server.
    BuildContent(temp / "src", temp / "served", key);
    fs::create_directories(temp / "app");
    for (const char* file : {"catalog.json", "catalog.sig", "catalog.hash"})
      fs::copy_file(temp / "served" / file, temp / "app" / file);
    server = std::make_unique<keelson::testing::HttpTestServer>(temp / "served");
  }
  uint64_t TotalBytes() const {
    uint64_t total = 0;
    for (const auto& file : fs::directory_iterator(temp / "served/bundles")) total += file.file_size();
    return total;
  }
};

BundleContent& Bundles() {
  static BundleContent content;
  return content;
}

void BM_Download(benchmark::State& state) {
  BundleContent& content = Bundles();
  keelson::engine::Engine engine;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(content.temp / "cache");
    auto system = std::make_unique<ContentSystem>(Settings(
        content.temp / "app", content.temp / "cache", content.server->BaseUrl(), content.key.PublicPem()));
    auto init = system->InitializeAsync();
    RunUntilDone(engine, init);
    state.ResumeTiming();

    auto download = system->DownloadDependenciesAsync(content.keys, MergeMode::Union);
    RunUntilDone(engine, download);
    if (download.Status() != OperationStatus::Succeeded) state.SkipWithError(download.Error().c_str());

    state.PauseTiming();
    system.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.TotalBytes()));
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadCurl(benchmark::State& state, const char* options) {
  BundleContent& content = Bundles();
  std::string command = std::string("curl --silent --show-error --fail") + options;
  for (const auto& file : fs::directory_iterator(content.temp / "served/bundles")) {
    std::string name = file.path().filename().string();
    command += " -o " + (content.temp / "curl" / name).string() + " " + content.server->BaseUrl() +
               "/bundles/" + name;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(content.temp / "curl");
    fs::create_directories(content.temp / "curl");
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.TotalBytes()));
}
BENCHMARK_CAPTURE(BM_DownloadCurl, serial, "")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DownloadCurl, parallel, " --parallel --parallel-max 4")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
