// Log's two costs that matter, each beside its limit: a message that is turned away (by level or by
// group), at most 2 ns, beside the bare test on two atomics; and a file line on the calling thread, at
// most 1 us, beside one write system call per line (what writing each line at once costs). Lines are
// written by the provider's own thread; the calling thread's cost is what is measured. Allocations
// are counted with a replaced global operator new.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The floor of a rejected message: the level and group tests on two relaxed atomics, nothing else.
std::atomic<int32_t> gFloorLevel{static_cast<int32_t>(LogLevel::ErrorsOnly)};
std::atomic<int32_t> gFloorGroups{0};

void RejectedFloor(benchmark::State& state) {
  for (auto _ : state) {
    const bool passes =
        LogLevelPasses(LogLevel{gFloorLevel.load(std::memory_order_relaxed)}, LogSeverity::Debug) &&
        IsGroupEnabled(LogGroups::Network, LogGroups{gFloorGroups.load(std::memory_order_relaxed)});
    benchmark::DoNotOptimize(passes);
  }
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

// After the timed loops of every thread: the lines in the file, once the queue is written, against the
// lines logged (the file is new for every run).
void CountLostLines(benchmark::State& state) {
  if (state.thread_index() != 0) return;
  gFile->Flush();
  std::ifstream file(BenchLogFile(), std::ios::binary);
  int64_t lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;
  state.counters["lost"] = static_cast<double>(state.iterations() * state.threads() - lines);
}

// The whole road on the calling thread: level and group tests, formatting under Log's lock, the file
// provider's line built and queued.
void FileLineThroughLog(benchmark::State& state) {
  const std::string peer = "peer-with-a-name-longer-than-small-strings";
  const int64_t before = gAllocations.load();
  for (auto _ : state) Log::Warning(LogGroups::Network, "{0} sent {1} bytes in {2:F1} ms", peer, 4096, 1.25);
  state.SetItemsProcessed(state.iterations());
  if (state.threads() == 1) CountAllocations(state, before);  // the counter is process-wide
  CountLostLines(state);
}

// The provider alone, with a message already formatted.
void FileLineProviderOnly(benchmark::State& state) {
  const std::string line = "[Network] peer-with-a-name-longer-than-small-strings sent 4096 bytes in 1.2 ms";
  const int64_t before = gAllocations.load();
  for (auto _ : state) gFile->Warning(line);
  state.SetItemsProcessed(state.iterations());
  if (state.threads() == 1) CountAllocations(state, before);
  CountLostLines(state);
}

// One write system call per line to a file on the same disk: the cost the file provider used to pay
// on the calling thread for every line.
void WriteSystemCallPerLine(benchmark::State& state) {
  std::filesystem::create_directories(BenchLogFile().parent_path());
  const int fd = ::open(BenchLogFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const std::string line =
      "2026-12-24T15:00:00 07 WARN [Network] peer-with-a-name-longer-than-small-strings sent 4096 bytes in "
      "1.2 ms\n";
  for (auto _ : state) benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
  ::close(fd);
  std::filesystem::remove_all(BenchLogFile().parent_path());
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(RejectedFloor);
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
BENCHMARK(WriteSystemCallPerLine)->UseRealTime();

}  // namespace
