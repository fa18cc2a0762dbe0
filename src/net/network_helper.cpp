/*
 * Lists local interface addresses, parses endpoints from literal addresses and wraps an HTTP GET
 * as plain text. The one-argument ToIPEndPoint splits host from port and leaves the address and
 * range checks to the two-argument one, so both accept the same hosts. Listing and parsing
 * failures throw, while a failed GET is logged and yields an empty string.
 */
#include "net/network_helper.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <asio/ip/address.hpp>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "net/http_get.h"
#include "platform/engine/engine_log.h"

namespace Keelson {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The caller must pass an AF_INET or AF_INET6 address, since whatever is not AF_INET is read as
// IPv6. The bytes are copied in network order, as asio expects them.
asio::ip::address AddressOf(const sockaddr* sa) {
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    asio::ip::address_v4::bytes_type bytes;
    std::memcpy(bytes.data(), &in->sin_addr, bytes.size());
    return asio::ip::address_v4(bytes);
  }
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
  asio::ip::address_v6::bytes_type bytes;
  std::memcpy(bytes.data(), &in6->sin6_addr, bytes.size());
  // Without the scope id a link-local address would not say which interface it belongs to.
  return asio::ip::address_v6(bytes, in6->sin6_scope_id);
}

}  // namespace

std::vector<std::string> NetworkHelper::GetAddressIPs() {
  // The interfaces themselves, not the host name: a fresh container's name often resolves nowhere.
  ifaddrs* found = nullptr;
  if (getifaddrs(&found) != 0)
    throw std::system_error(errno, std::generic_category(),
                            "GetAddressIPs: cannot list the network interfaces");
  // The list is freed on each way out, including an exception from the string work below.
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(found, freeifaddrs);
  std::vector<std::string> ips;
  std::vector<std::string> loopback;
  for (const ifaddrs* ifa = found; ifa; ifa = ifa->ifa_next) {
    // getifaddrs may list an interface without an address, so the pointer is tested before its
    // family is read.
    if (!ifa->ifa_addr || !(ifa->ifa_flags & IFF_UP)) continue;
    if (ifa->ifa_addr->sa_family != AF_INET && ifa->ifa_addr->sa_family != AF_INET6) continue;
    (ifa->ifa_flags & IFF_LOOPBACK ? loopback : ips).push_back(AddressOf(ifa->ifa_addr).to_string());
  }
  ips.insert(ips.end(), loopback.begin(), loopback.end());
  return ips;
}

IPEndPoint NetworkHelper::ToIPEndPoint(std::string_view host, int32_t port) {
  std::string_view literal = host;
  if (literal.size() >= 2 && literal.front() == '[' && literal.back() == ']')
    literal = literal.substr(1, literal.size() - 2);
  std::error_code error;
  asio::ip::address address = asio::ip::make_address(std::string(literal), error);
  if (error) throw std::invalid_argument("ToIPEndPoint: " + Quoted(host) + " is not a literal IP address");
  // The check precedes the narrowing cast, which would turn 65536 into port 0.
  if (port < 0 || port > 65535)
    throw std::out_of_range("ToIPEndPoint: port " + std::to_string(port) + " is outside 0..65535");
  return IPEndPoint(address, static_cast<uint16_t>(port));
}

IPEndPoint NetworkHelper::ToIPEndPoint(std::string_view address) {
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos)
    throw std::invalid_argument("ToIPEndPoint: " + Quoted(address) + " has no ':' before a port");
  std::string_view portText = address.substr(colon + 1);
  int32_t port = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // Parsing must consume the whole text, so "70x" is rejected here. "-1" is a valid integer and
  // fails later, in the range check.
  if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size())
    throw std::invalid_argument("ToIPEndPoint: port " + Quoted(portText) + " of " + Quoted(address) +
                                " is not a decimal integer");
  return ToIPEndPoint(address.substr(0, colon), port);
}

keelson::engine::Task<std::string> NetworkHelper::RequestWebHttpGet(std::string url, int32_t timeOut) {
  HttpResult result = co_await HttpGet(std::move(url), timeOut);
  if (!result.error.empty()) {
    keelson::engine::EngineLog::Error("RequestWebAction Error = " + result.error);
    co_return std::string();
  }
  co_return std::move(result.body);
}

}  // namespace Keelson
