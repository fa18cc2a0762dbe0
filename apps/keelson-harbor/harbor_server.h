#pragma once
// A small game server for development and tests. It speaks the host's framing (4-byte big-endian size,
// then a payload of a 2-byte opcode and a message) and answers a few demo opcodes; see README.md.
// Framing is implemented here on its own, not with the host's parser, so that tests through it check
// the host against a second implementation.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "harbor_protocol.h"

namespace harbor {

class Session;

class HarborServer {
 public:
  HarborServer(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint);

  uint16_t Port() const { return acceptor_.local_endpoint().port(); }
  void Stop();

  // Sessions call these.
  void Broadcast(const std::vector<uint8_t>& payload);
  void Forget(const std::shared_ptr<Session>& session);

 private:
  void Accept();

  asio::ip::tcp::acceptor acceptor_;
  std::set<std::shared_ptr<Session>> sessions_;
};

}  // namespace harbor
