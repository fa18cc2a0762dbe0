// keelson-harbor: the demo game server. Prints the address it listens on, then serves until it is
// interrupted (or, with --until-stdin-closes, until its parent closes its standard input).
#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/signal_set.hpp>
#include <charconv>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "harbor_server.h"

namespace {

constexpr const char* kUsage =
    "usage: keelson-harbor [--host ADDRESS] [--port PORT] [--until-stdin-closes] | --help\n"
    "The demo game's server: echoes, server time and broadcasts over length-prefixed packets\n"
    "(apps/keelson-harbor/README.md has the protocol).\n"
    "  --host ADDRESS        literal IP address to listen on (default 127.0.0.1)\n"
    "  --port PORT           port to listen on, 0 for any free one (default 0)\n"
    "  --until-stdin-closes  stop when standard input reaches its end\n";

struct Options {
  bool help = false;
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  bool untilStdinCloses = false;
};

// Fills options from the words after the program name; on false, error holds the reason and
// options may be half filled. A repeated option overwrites the earlier one. --host or --port as
// the last word has no value to take and falls through to the final branch.
bool Parse(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--until-stdin-closes") {
      options.untilStdinCloses = true;
    } else if ((arg == "--host" || arg == "--port") && i + 1 < argc) {
      std::string_view value = argv[++i];
      if (arg == "--host") {
        options.host = value;
        continue;
      }
      unsigned port = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      // from_chars stops at the first character it cannot use, so the end must be reached too:
      // "80a" parses as 80 but is refused, as are "-1" and 65536.
      if (ec != std::errc() || end != value.data() + value.size() || port > 65535) {
        error = "--port needs a number from 0 to 65535, not \"" + std::string(value) + "\"";
        return false;
      }
      options.port = static_cast<uint16_t>(port);
    } else {
      error = "unknown or incomplete argument \"" + std::string(arg) + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!Parse(argc, argv, options, error)) {
    std::cerr << "keelson-harbor: " << error << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  std::error_code ec;
  asio::ip::address address = asio::ip::make_address(options.host, ec);
  if (ec) {
    std::cerr << "keelson-harbor: --host needs a literal IP address, not \"" << options.host << "\"\n";
    return 2;
  }
  try {
    asio::io_context io(1);
    harbor::HarborServer server(io, asio::ip::tcp::endpoint(address, options.port));
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // One wait is enough, since the first signal stops the loop.
    signals.async_wait([&](const std::error_code&, int) { io.stop(); });

    asio::posix::stream_descriptor input(io);
    char sink[256];
    // Each finished read starts the next, and the bytes themselves are dropped. The function
    // refers to itself, input and sink, so all three must outlive io.run().
    std::function<void()> watchInput = [&] {
      input.async_read_some(asio::buffer(sink), [&](const std::error_code& error, size_t) {
        if (error) return io.stop();  // end of input: the parent is gone
        watchInput();
      });
    };
    if (options.untilStdinCloses) {
      // The descriptor object closes what it is given, so it gets a duplicate and standard input
      // itself stays open.
      input.assign(::dup(STDIN_FILENO));
      watchInput();
    }

    std::string shown = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    // server.Port() is the port really bound, which matters with --port 0. std::endl flushes the
    // line at once, so a parent reading through a pipe is not left waiting.
    std::cout << "keelson-harbor listening on " << shown << ":" << server.Port() << std::endl;
    io.run();
    // io.stop() makes run() return with operations still pending, so the server is stopped here,
    // while io still exists.
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "keelson-harbor: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
