#pragma once
// One connection of keelson-content serve, on a thread of its own: its request read within a deadline,
// checked (its Host, its method, its path kept inside the folder) and answered with a file or a
// refusal, which is logged to stderr with its reason.
#include <chrono>
#include <cstdint>
#include <filesystem>

namespace keelson::content_tool {

struct ServedFolder {
  std::filesystem::path root;
  uint16_t port = 0;                  // the loopback port listened on, which the Host must name
  std::chrono::seconds readDeadline;  // for the whole request head, from the connection's start
};

// Reads one request from `fd` and answers it; the caller closes `fd`.
void ServeConnection(int fd, const ServedFolder& folder);

// A refusal sent at once, without reading the request: the server is busy.
void RefuseBusy(int fd);

}  // namespace keelson::content_tool
