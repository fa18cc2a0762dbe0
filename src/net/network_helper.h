#pragma once
// Local addresses, host-colon-port parsing, and a one-shot HTTP GET.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/ip_end_point.h"
#include "platform/engine/task.h"

namespace Keelson {

struct NetworkHelper {
  // The addresses of every interface that is up, IPv4 and IPv6, loopback last. No name is resolved.
  static std::vector<std::string> GetAddressIPs();

  // `host` must be a literal IP address (no name lookup); IPv6 may stand in brackets.
  static IPEndPoint ToIPEndPoint(std::string_view host, int32_t port);
  // Splits at the last ':', so an IPv6 address keeps its own colons.
  static IPEndPoint ToIPEndPoint(std::string_view address);

  // The body as text. Transfer errors, time-outs (whole seconds; 0 waits for ever) and HTTP error
  // statuses are logged as "RequestWebAction Error = ..." and yield "". Resumes on the main thread.
  static keelson::engine::Task<std::string> RequestWebHttpGet(std::string url, int32_t timeOut);
};

}  // namespace Keelson
