#pragma once
// A literal IP address with a port, as channels connect to.
#include <asio/ip/address.hpp>
#include <cstdint>
#include <string>

namespace Keelson {

class IPEndPoint {
 public:
  IPEndPoint(asio::ip::address address, uint16_t port) : address_(std::move(address)), port_(port) {}

  const asio::ip::address& Address() const { return address_; }
  int32_t Port() const { return port_; }
  // "1.2.3.4:7000"; IPv6 addresses in brackets, "[::1]:7000".
  std::string ToString() const;

 private:
  asio::ip::address address_;
  uint16_t port_;
};

}  // namespace Keelson
