// Loopback echo through keelson-harbor: the host's TService/TChannel driven by the engine's frame loop
// at full speed, beside a plain asio client with the same framing and window and no host around it
// (the limit) and a Node.js `net` client (bench/net_node_echo.mjs, run as a child). Each iteration is
// one echoed packet; counters give packets/s, MB/s (payload bytes echoed back) and process CPU
// microseconds per packet, the I/O thread included. A host frame with nothing to do waits for the
// next socket completion (TService::WaitForWork) instead of spinning, as the plain client blocks.
//
// Bulk receive: one channel reading a flooding peer (a thread of this process writing a fixed
// stream of packets of 2..70000 bytes), at 60 frames a second and as fast as possible, beside a
// plain blocking asio reader of the same stream.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harbor_process.h"
#include "harbor_protocol.h"
#include "net/error_code.h"
#include "net/tservice.h"
#include "platform/engine/engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

harbor::HarborProcess& Harbor() {
  static harbor::HarborProcess process;
  return process;
}

Bytes EchoPayload(size_t size) {
  Bytes payload(size, 0x5A);
  payload[0] = static_cast<uint8_t>(harbor::Echo);
  payload[1] = static_cast<uint8_t>(harbor::Echo >> 8);
  return payload;
}

double CpuMicros() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void Report(benchmark::State& state, int64_t packets, size_t payloadSize, double cpuMicros) {
  state.SetItemsProcessed(packets);
  state.counters["MB"] = benchmark::Counter(
      static_cast<double>(packets) * static_cast<double>(payloadSize) / 1e6, benchmark::Counter::kIsRate);
  state.counters["cpu_us/pkt"] = cpuMicros / static_cast<double>(packets);
}

// Arguments: channels, payload bytes (opcode included), packets in flight per channel.
void HostEcho(benchmark::State& state) {
  const auto channels = static_cast<size_t>(state.range(0));
  const auto size = static_cast<size_t>(state.range(1));
  const auto inFlight = static_cast<int>(state.range(2));
  keelson::engine::Engine engine;
  Keelson::TService* service = Keelson::TService::Instance();
  const Bytes payload = EchoPayload(size);
  int64_t echoed = 0;
  size_t connected = 0;
  bool failed = false;
  std::vector<std::shared_ptr<Keelson::TChannel>> all;
  for (size_t c = 0; c < channels; ++c) {
    auto channel = service->GetChannel();
    Keelson::TChannel* raw = channel.get();
    channel->errorCallback = [&](std::shared_ptr<Keelson::TChannel>, int32_t code) {
      if (code == Keelson::ErrorCode::ERR_SocketConnSucc)
        ++connected;
      else
        failed = true;
    };
    channel->readCallback = [&, raw](Bytes) {
      ++echoed;
      raw->Send(payload);
    };
    channel->Connect(Harbor().Address());
    all.push_back(std::move(channel));
  }
  while (connected < channels && !failed) engine.Step(0);
  for (auto& channel : all)
    for (int i = 0; i < inFlight; ++i) channel->Send(payload);

  int64_t target = 0;
  const double cpuStart = CpuMicros();
  for (auto _ : state) {
    ++target;
    while (echoed < target && !failed) {
      service->WaitForWork(std::chrono::milliseconds(1));
      engine.Step(0);
    }
  }
  const double cpu = CpuMicros() - cpuStart;
  if (failed) state.SkipWithError("a channel reported an error");
  Report(state, static_cast<int64_t>(state.iterations()), size, cpu);
  for (auto& channel : all) service->Remove(channel->Id());
}

// The same traffic with asio alone, on one thread: read, parse, answer each echo with a new request.
class PlainConnection {
 public:
  PlainConnection(asio::io_context& io, const Bytes& payload, int64_t& echoed)
      : socket_(io), payload_(payload), echoed_(echoed) {
    asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), Harbor().Port());
    socket_.connect(at);
    socket_.set_option(asio::ip::tcp::no_delay(true));
    input_.resize(1 << 16);
  }

  void Start(int inFlight) {
    for (int i = 0; i < inFlight; ++i) AppendRequest();
    Write();
    Read();
  }

 private:
  void AppendRequest() {
    auto n = static_cast<uint32_t>(payload_.size());
    uint8_t header[4] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                         static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    pending_.insert(pending_.end(), header, header + 4);
    pending_.insert(pending_.end(), payload_.begin(), payload_.end());
  }

  void Write() {
    if (writing_ || pending_.empty()) return;
    writing_ = true;
    sending_.swap(pending_);
    pending_.clear();
    asio::async_write(socket_, asio::buffer(sending_), [this](const std::error_code& error, size_t) {
      writing_ = false;
      if (!error) Write();
    });
  }

  void Read() {
    socket_.async_read_some(asio::buffer(input_.data() + used_, input_.size() - used_),
                            [this](const std::error_code& error, size_t n) {
                              if (error) return;
                              used_ += n;
                              size_t at = 0;
                              while (used_ - at >= 4) {
                                const uint8_t* p = input_.data() + at;
                                size_t size = static_cast<size_t>(p[0]) << 24 |
                                              static_cast<size_t>(p[1]) << 16 |
                                              static_cast<size_t>(p[2]) << 8 | p[3];
                                if (used_ - at < 4 + size) break;
                                Bytes copy(p + 4, p + 4 + size);  // as the host hands each payload over
                                benchmark::DoNotOptimize(copy.data());
                                ++echoed_;
                                AppendRequest();
                                at += 4 + size;
                              }
                              std::memmove(input_.data(), input_.data() + at, used_ - at);
                              used_ -= at;
                              Write();
                              Read();
                            });
  }

  asio::ip::tcp::socket socket_;
  const Bytes& payload_;
  int64_t& echoed_;
  Bytes input_;
  size_t used_ = 0;
  Bytes pending_, sending_;
  bool writing_ = false;
};

void PlainAsioEcho(benchmark::State& state) {
  const auto channels = static_cast<size_t>(state.range(0));
  const auto size = static_cast<size_t>(state.range(1));
  const auto inFlight = static_cast<int>(state.range(2));
  asio::io_context io(1);
  const Bytes payload = EchoPayload(size);
  int64_t echoed = 0;
  std::vector<std::unique_ptr<PlainConnection>> all;
  for (size_t c = 0; c < channels; ++c) all.push_back(std::make_unique<PlainConnection>(io, payload, echoed));
  for (auto& connection : all) connection->Start(inFlight);
  int64_t target = 0;
  const double cpuStart = CpuMicros();
  for (auto _ : state) {
    ++target;
    while (echoed < target) io.run_one();
  }
  const double cpu = CpuMicros() - cpuStart;
  Report(state, static_cast<int64_t>(state.iterations()), size, cpu);
}

// The same echo from Node.js: the driver prints the packets and seconds of its measured window.
void NodeEcho(benchmark::State& state) {
  const std::string command = "node " KEELSON_BENCH_DIR "/net_node_echo.mjs " +
                              std::to_string(Harbor().Port()) + " " + std::to_string(state.range(0)) + " " +
                              std::to_string(state.range(1)) + " " + std::to_string(state.range(2)) + " 2";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double packets = 0, seconds = 0, cpuMicros = 0;
    if (!pipe || std::fscanf(pipe, "%lf %lf %lf", &packets, &seconds, &cpuMicros) != 3 || pclose(pipe) != 0 ||
        seconds <= 0) {
      state.SkipWithError("the Node.js driver failed (is node installed?)");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["packets/s"] = packets / seconds;
    state.counters["MB"] = packets * static_cast<double>(state.range(1)) / 1e6 / seconds;
    state.counters["cpu_us/pkt"] = cpuMicros / packets;
  }
}

// A stream of framed packets of 2..70000 bytes, the same for every bulk reader.
const Bytes& FloodStream() {
  static const Bytes stream = [] {
    Bytes out;
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> size(2, 70000);
    for (int i = 0; i < 300; ++i) {
      uint32_t n = size(random);
      uint8_t header[4] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
      out.insert(out.end(), header, header + 4);
      out.resize(out.size() + n, static_cast<uint8_t>(i));
    }
    return out;
  }();
  return stream;
}

// Accepts one connection and writes the flood stream over and over until told to stop.
class FloodingPeer {
 public:
  FloodingPeer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] {
      asio::ip::tcp::socket socket(io_);
      acceptor_.accept(socket);
      std::error_code error;
      while (!stop_ && !error) asio::write(socket, asio::buffer(FloodStream()), error);
    });
  }
  ~FloodingPeer() {
    stop_ = true;
    thread_.join();
  }
  uint16_t Port() const { return acceptor_.local_endpoint().port(); }
  // The reader must go first: the writer may be blocked until its socket closes.
  void Stop() { stop_ = true; }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Argument: frames per second, 0 for as fast as possible.
void HostBulkReceive(benchmark::State& state) {
  const auto fps = static_cast<int>(state.range(0));
  keelson::engine::Engine engine;
  Keelson::TService* service = Keelson::TService::Instance();
  FloodingPeer peer;
  int64_t bytes = 0, packets = 0;
  auto channel = service->GetChannel();
  channel->readCallback = [&](Bytes payload) {
    bytes += static_cast<int64_t>(payload.size());
    ++packets;
  };
  channel->Connect("127.0.0.1:" + std::to_string(peer.Port()));
  const auto frame = fps > 0 ? std::chrono::microseconds(1000000 / fps) : std::chrono::microseconds(0);
  auto next = std::chrono::steady_clock::now();
  while (packets == 0) engine.Step(0);
  bytes = packets = 0;
  for (auto _ : state) {
    engine.Step(0);
    if (fps > 0) {
      next += frame;
      std::this_thread::sleep_until(next);
    } else {
      service->WaitForWork(std::chrono::milliseconds(1));
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["packets/frame"] = static_cast<double>(packets) / static_cast<double>(state.iterations());
  peer.Stop();
  service->Remove(channel->Id());
  channel.reset();
}

void PlainAsioBulkReceive(benchmark::State& state) {
  FloodingPeer peer;
  asio::io_context io(1);
  asio::ip::tcp::socket socket(io);
  socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), peer.Port()));
  Bytes input(1 << 20);
  size_t used = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    used += socket.read_some(asio::buffer(input.data() + used, input.size() - used));
    size_t at = 0;
    while (used - at >= 4) {
      const uint8_t* p = input.data() + at;
      size_t size = static_cast<size_t>(p[0]) << 24 | static_cast<size_t>(p[1]) << 16 |
                    static_cast<size_t>(p[2]) << 8 | p[3];
      if (used - at < 4 + size) break;
      Bytes copy(p + 4, p + 4 + size);  // as the host hands each payload over
      benchmark::DoNotOptimize(copy.data());
      bytes += static_cast<int64_t>(size);
      at += 4 + size;
    }
    std::memmove(input.data(), input.data() + at, used - at);
    used -= at;
  }
  state.SetBytesProcessed(bytes);
  peer.Stop();
  socket.close();
}

void Shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"channels", "bytes", "in_flight"});
  b->Args({1, 64, 64});
  b->Args({32, 256, 16});
  b->UseRealTime();
  b->MeasureProcessCPUTime();
  b->MinTime(2.0);
}

BENCHMARK(HostEcho)->Apply(Shapes);
BENCHMARK(PlainAsioEcho)->Apply(Shapes);
BENCHMARK(NodeEcho)
    ->ArgNames({"channels", "bytes", "in_flight"})
    ->Args({1, 64, 64})
    ->Args({32, 256, 16})
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(HostBulkReceive)->ArgName("fps")->Arg(60)->Arg(0)->UseRealTime()->MinTime(2.0);
BENCHMARK(PlainAsioBulkReceive)->UseRealTime()->MinTime(2.0);

}  // namespace
