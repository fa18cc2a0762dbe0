// Log's two costs that matter: a message that is turned away (by level or by group), which should be a
// couple of loads and no allocation, and a line written by the file provider, flushed line by line,
// from one and from four threads. Allocations are counted with a replaced global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "logging/log.h"
#include "logging/log_provider_engine_console.h"
#include "logging/log_provider_file.h"

namespace {

std::atomic<int64_t> gAllocations{0};

}  // namespace

// Neither side is inlined: the compiler would otherwise pair malloc with delete and warn.
__attribute__((noinline)) void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Keelson;

void CountAllocations(benchmark::State& state, int64_t before) {
  state.counters["allocs/msg"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                                                    static_cast<double>(state.iterations()));
}

void RejectedByLevel(benchmark::State& state) {
  Log::EnableAllLogGroups();
  Log::SetLogLevel(LogLevel::ErrorsOnly);
  const int64_t before = gAllocations.load();
  for (auto _ : state) Log::Debug(LogGroups::Network, "a plain message");
  CountAllocations(state, before);
}

void RejectedByLevelFormatted(benchmark::State& state) {
  Log::EnableAllLogGroups();
  Log::SetLogLevel(LogLevel::ErrorsOnly);
  const std::string peer = "peer-with-a-name-longer-than-small-strings";
  const int64_t before = gAllocations.load();
  for (auto _ : state) Log::Debug(LogGroups::Network, "{0} sent {1} bytes in {2:F1} ms", peer, 4096, 1.25);
  CountAllocations(state, before);
}

void RejectedByGroup(benchmark::State& state) {
  Log::DisableLogGroup(AllLogGroups);
  Log::SetLogLevel(LogLevel::All);
  const int64_t before = gAllocations.load();
  for (auto _ : state) Log::Debug(LogGroups::Network, "a plain message");
  CountAllocations(state, before);
}

void RejectedByGroupFormatted(benchmark::State& state) {
  Log::DisableLogGroup(AllLogGroups);
  Log::SetLogLevel(LogLevel::All);
  const std::string peer = "peer-with-a-name-longer-than-small-strings";
  const int64_t before = gAllocations.load();
  for (auto _ : state) Log::Debug(LogGroups::Network, "{0} sent {1} bytes in {2:F1} ms", peer, 4096, 1.25);
  CountAllocations(state, before);
}

// Takes the message and does nothing with it: what is left is Log's own cost for a passing message.
class DiscardingLogProvider final : public ILogProvider {
 public:
  void Verbose(std::string_view log) override { benchmark::DoNotOptimize(log.data()); }
  void Debug(std::string_view log) override { benchmark::DoNotOptimize(log.data()); }
  void Warning(std::string_view log) override { benchmark::DoNotOptimize(log.data()); }
  void Error(std::string_view log) override { benchmark::DoNotOptimize(log.data()); }
  void CloseLog() override {}
  ILogProvider* GetProvider(const LogProviderType& type) override {
    return type.Accepts(*this) ? this : nullptr;
  }
};

void Accepted(benchmark::State& state) {
  Log::SetLogProvider(std::make_shared<DiscardingLogProvider>());
  Log::EnableAllLogGroups();
  Log::SetLogLevel(LogLevel::All);
  const std::string peer = "peer-with-a-name-longer-than-small-strings";
  const int64_t before = gAllocations.load();
  for (auto _ : state) Log::Warning(LogGroups::Network, "{0} sent {1} bytes in {2:F1} ms", peer, 4096, 1.25);
  CountAllocations(state, before);
  Log::SetLogProvider(std::make_shared<LogProviderEngineConsole>());
}

const std::filesystem::path& BenchLogFile() {
  static const auto path = std::filesystem::temp_directory_path() / "keelson-bench-logging" / "bench.log";
  return path;
}

std::shared_ptr<LogProviderFile> gFile;

void OpenFileProvider(const benchmark::State&) {
  gFile = std::make_shared<LogProviderFile>(BenchLogFile());
  Log::SetLogProvider(gFile);
  Log::EnableAllLogGroups();
  Log::SetLogLevel(LogLevel::All);
}

void CloseFileProvider(const benchmark::State&) {
  Log::SetLogProvider(std::make_shared<LogProviderEngineConsole>());
  gFile.reset();
  std::filesystem::remove_all(BenchLogFile().parent_path());
}

// The whole road: level and group tests, formatting under Log's lock, the file provider's line.
void FileLineThroughLog(benchmark::State& state) {
  const std::string peer = "peer-with-a-name-longer-than-small-strings";
  const int64_t before = gAllocations.load();
  for (auto _ : state) Log::Warning(LogGroups::Network, "{0} sent {1} bytes in {2:F1} ms", peer, 4096, 1.25);
  state.SetItemsProcessed(state.iterations());
  if (state.threads() == 1) CountAllocations(state, before);  // the counter is process-wide
}

// The provider alone, with a message already formatted.
void FileLineProviderOnly(benchmark::State& state) {
  const std::string line = "[Network] peer-with-a-name-longer-than-small-strings sent 4096 bytes in 1.2 ms";
  const int64_t before = gAllocations.load();
  for (auto _ : state) gFile->Warning(line);
  state.SetItemsProcessed(state.iterations());
  if (state.threads() == 1) CountAllocations(state, before);
}

BENCHMARK(RejectedByLevel);
BENCHMARK(RejectedByLevelFormatted);
BENCHMARK(RejectedByGroup);
BENCHMARK(RejectedByGroupFormatted);
BENCHMARK(Accepted);
BENCHMARK(FileLineThroughLog)
    ->Setup(OpenFileProvider)
    ->Teardown(CloseFileProvider)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(FileLineProviderOnly)
    ->Setup(OpenFileProvider)
    ->Teardown(CloseFileProvider)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

}  // namespace
