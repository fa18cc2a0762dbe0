// The debug console under load: 4 threads log 25 000 messages a second each for 10 s while the main
// thread runs 60 frames a second, the file log writes and a remote viewer reads over loopback.
// Prints the frame time (median, 99th percentile) idle and under load side by side, the main
// thread's cost of one message logged on it, the peak resident memory, and what reached the files
// and the viewer. Run from an optimised build:
//   build/console-bench/bench/bench_debugconsole_load
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "debugconsole/console.h"
#include "debugconsole/process_memory.h"
#include "debugconsole/remote_viewer.h"
#include "debugconsole/remote_wire.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/preferences.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bramble::Debuger::Console;
namespace fs = std::filesystem;

// The program builds an engine over a temporary data folder, connects a Viewer to the console's
// remote port, and times frames twice on that one engine: first alone, then beside the producer
// threads. Once the producers have joined, a marker message shows when the stream has reached the
// viewer. The per-message cost is taken after that, and the log files are counted only when the
// engine is gone. The exit code is 0 only if the files hold exactly the number of load messages
// sent and the viewer saw the marker.
constexpr int kThreads = 4;
constexpr int kPerThreadPerSecond = 25000;
constexpr int kSeconds = 10;
constexpr int kIdleSeconds = 3;

struct FrameTimes {
  std::vector<double> micros;
  // Sorts the samples in place, so frame order is lost after the first call. The index is cut down
  // to a whole number, without interpolation: 600 samples at p = 0.99 give 0.99 * 599 = 593.01, so
  // element 593. No samples give 0.
  double Percentile(double p) {
    std::sort(micros.begin(), micros.end());
    return micros.empty() ? 0 : micros[static_cast<size_t>(p * (micros.size() - 1))];
  }
};

// Frames at 60 a second until `until`; the time Step took, each frame.
FrameTimes RunFrames(keelson::engine::Engine& engine, Clock::time_point until, int64_t& peakResident) {
  FrameTimes times;
  auto next = Clock::now();
  while (Clock::now() < until) {
    const auto start = Clock::now();
    engine.Step(1.0 / 60);
    times.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // Read after the frame's time is stored, so the cost of reading memory stays out of the
    // sample. With one reading a frame, a spike inside Step that is gone by its end is not seen.
    peakResident = std::max(peakResident, Bramble::Debuger::ReadProcessMemory().resident);
    // Advances from the schedule and not from the present time, so after a slow frame the next
    // ones start without sleeping until the schedule is caught up.
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  return times;
}

// The thread writes entries and sawLast, main writes stop; they are atomic because both sides use
// them while the thread runs. The owner must join the thread before the Viewer is destroyed, or
// std::thread ends the process.
struct Viewer {
  std::atomic<long> entries{0};
  std::atomic<bool> sawLast{false};
  std::atomic<bool> stop{false};
  std::thread thread;

  // If the connection fails the thread just returns and sawLast stays false, so main waits out its
  // deadline and reports failure.
  void Start(int port) {
    thread = std::thread([this, port] {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
      // Without this 200 ms limit a quiet connection would hold recv indefinitely and stop would
      // not be noticed. A timeout comes back as a negative count, which leads to another look at
      // stop.
      timeval timeout{0, 200000};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      Bramble::Debuger::RemoteStringReader reader;
      std::vector<uint8_t> buffer(64 * 1024);
      while (!stop) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n == 0) break;
        if (n < 0) continue;
        std::vector<std::string> strings;
        reader.Feed(std::span(buffer.data(), static_cast<size_t>(n)), strings);
        // Strings that begin with another letter are read and ignored, so entries counts only the
        // 'E' ones.
        for (const auto& s : strings)
          if (!s.empty() && s[0] == 'E') {
            ++entries;
            if (s.find("the last message") != std::string::npos) sawLast = true;
          }
      }
      close(fd);
    });
  }
};

// Counts matches that don't overlap, over the files directly in the folder, reading each file
// whole into memory.
long CountIn(const fs::path& folder, const std::string& what) {
  long n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  }
  return n;
}

double MainThreadCostPerMessage() {
  // Median of 9 batches of 20 000 messages logged on the main thread, file log on.
  std::vector<double> perMessage;
  for (int batch = 0; batch < 9; ++batch) {
    const auto start = Clock::now();
    for (int i = 0; i < 20000; ++i) Console::Log("a main-thread message of ordinary length", "");
    // Taken before the pause below, so the time given to the writer is not charged to the
    // messages.
    perMessage.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // let the writer drain
  }
  std::sort(perMessage.begin(), perMessage.end());
  // With 9 batches this is element 4, the exact middle, so a few disturbed batches don't move the
  // result.
  return perMessage[perMessage.size() / 2];
}

}  // namespace

int main() {
  const fs::path data = fs::temp_directory_path() / ("keelson-console-load-" + std::to_string(getpid()));
  fs::create_directories(data);
  // Done before the engine and the threads started here exist, since changing the environment
  // while other threads read it is a race.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  keelson::engine::EngineLog::SetEchoToStderr(false);
  int64_t idlePeak = 0, loadPeak = 0;
  long logged = 0, fileEntries = 0, viewerEntries = 0;
  bool viewerSawLast = false;
  double costNs = 0;
  FrameTimes idle, load;
  {
    auto engine = std::make_unique<keelson::engine::Engine>();
    keelson::engine::Preferences::UseStore(data / "preferences.db");
    Console& console = *Console::Instance();
    // Kept now because the files are counted after the engine has been destroyed.
    const fs::path folder = fs::path(console.currentAsyncLogFilePath()).parent_path();
    Viewer viewer;
    viewer.Start(console.StartRemote(0));

    idle = RunFrames(*engine, Clock::now() + std::chrono::seconds(kIdleSeconds), idlePeak);
    std::atomic<bool> go{true};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
      producers.emplace_back([t, &go] {
        auto next = Clock::now();
        for (int tick = 0; tick < kSeconds * 100 && go; ++tick) {  // 100 ticks a second
          // 250 messages a tick over 1000 ticks make 250 000 a thread and 1 000 000 in all, the
          // value of `logged`. With i below 250, tick * 1000 + i gives a different number for each
          // message of a thread: tick 3, i 7 is 3007.
          for (int i = 0; i < kPerThreadPerSecond / 100; ++i)
            Console::Log("load " + std::to_string(t) + " " + std::to_string(tick * 1000 + i), "");
          next += std::chrono::milliseconds(10);
          std::this_thread::sleep_until(next);
        }
      });
    load = RunFrames(*engine, Clock::now() + std::chrono::seconds(kSeconds), loadPeak);
    // The marker must be logged after the last load message, so the producers have to finish
    // first.
    for (auto& p : producers) p.join();
    logged = static_cast<long>(kThreads) * kPerThreadPerSecond * kSeconds;
    Console::Log("the last message", "");
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!viewer.sawLast && Clock::now() < deadline) engine->Step(1.0 / 60);
    viewerSawLast = viewer.sawLast;
    viewerEntries = viewer.entries;
    viewer.stop = true;
    viewer.thread.join();
    costNs = MainThreadCostPerMessage();
    engine.reset();  // the writer writes what is queued and ends
    keelson::engine::Preferences::Close();
    // The bracket ties the match to a message that starts with "load ", so the marker and the 180
    // 000 messages of the cost measurement don't count.
    fileEntries = CountIn(folder, "] load ");
    std::printf("log files: %ld of %ld load messages written, %ld \"entries dropped\" lines\n", fileEntries,
                logged, CountIn(folder, " entries dropped"));
  }
  std::printf("viewer: %ld entries received, the last message %s\n", viewerEntries,
              viewerSawLast ? "received" : "NOT received");
  std::printf("frame time idle:  median %.1f us, p99 %.1f us (%zu frames)\n", idle.Percentile(0.5),
              idle.Percentile(0.99), idle.micros.size());
  std::printf("frame time load:  median %.1f us, p99 %.1f us (%zu frames)\n", load.Percentile(0.5),
              load.Percentile(0.99), load.micros.size());
  std::printf("peak resident: idle %.1f MiB, load %.1f MiB\n", idlePeak / 1048576.0, loadPeak / 1048576.0);
  std::printf("main thread, one message logged (file log and viewer on): median %.0f ns\n", costNs);
  fs::remove_all(data);
  return fileEntries == logged && viewerSawLast ? 0 : 1;
}
