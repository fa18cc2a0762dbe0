/*
 * Accepts TCP connections and answers framed requests, all through asynchronous asio handlers.
 * HarborServer keeps one Session per accepted connection in a set. Inside a session, bytes go from
 * Read to Parse, which cuts out whole frames for Handle; replies collect in pending_ and Flush
 * sends them, one write at a time. A finished write calls Flush and Read again, which also resumes
 * reading that paused on too much output. The state has no locks, so the handlers must not run
 * concurrently.
 */
#include "harbor_server.h"

#include <asio/write.hpp>
#include <chrono>
#include <cstring>
#include <iostream>
#include <vector>

namespace harbor {

namespace {

// The size field counts the payload without its own 4 bytes, so the smallest valid frame is a bare
// opcode.
constexpr int32_t kMinSize = 2;
constexpr int32_t kMaxSize = 1048560;
constexpr size_t kReadChunk = 65536;
// Reading pauses while this much output waits for a slow client.
constexpr size_t kMaxPendingOutput = 8u << 20;
constexpr uint32_t kMaxRepeat = 10000;

// Writes the size most significant byte first: a payload of 258 bytes gets the header 00 00 01 02.
void AppendFrame(std::vector<uint8_t>& out, const uint8_t* payload, size_t size) {
  auto n = static_cast<uint32_t>(size);
  uint8_t header[4] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  out.insert(out.end(), header, header + 4);
  out.insert(out.end(), payload, payload + size);
}

// Builds the payload from an opcode, low byte first (3 becomes 03 00), and the message, then
// frames it with the overload above.
void AppendFrame(std::vector<uint8_t>& out, uint16_t opcode, const std::vector<uint8_t>& message) {
  std::vector<uint8_t> payload{static_cast<uint8_t>(opcode), static_cast<uint8_t>(opcode >> 8)};
  payload.insert(payload.end(), message.begin(), message.end());
  AppendFrame(out, payload.data(), payload.size());
}

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HarborServer& server, asio::ip::tcp::socket socket) : server_(server), socket_(std::move(socket)) {
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }

  // Kept apart from the constructor because Read calls shared_from_this, which needs a shared_ptr
  // to own the session already.
  void Start() { Read(); }

  void Queue(const uint8_t* payload, size_t size) {
    AppendFrame(pending_, payload, size);
    Flush();
  }

  void Abort() {
    std::error_code ignored;
    socket_.close(ignored);
  }

 private:
  void Read() {
    // At most one read is outstanding. Output left in pending_ after a Flush means that a write is
    // running, and its handler calls Read again, so a pause here does not stall the session.
    if (reading_ || closing_ || pending_.size() > kMaxPendingOutput) return;
    reading_ = true;
    if (input_.size() - used_ < kReadChunk) input_.resize(used_ + kReadChunk);
    socket_.async_read_some(asio::buffer(input_.data() + used_, kReadChunk),
                            [self = shared_from_this()](const std::error_code& error, size_t n) {
                              self->reading_ = false;
                              if (error) return self->End();
                              self->used_ += n;
                              self->Parse();
                              self->Read();
                            });
  }

  // Handles every complete frame in input_ and moves the unfinished rest to the front. Handle gets
  // pointers into input_, so nothing it calls may resize that buffer; only Read does, after Parse
  // has returned.
  void Parse() {
    size_t at = 0;
    while (!closing_ && used_ - at >= 4) {
      const uint8_t* p = input_.data() + at;
      int32_t size =
          static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                               static_cast<uint32_t>(p[2]) << 8 | p[3]);
      // A size with its top bit set turns negative in the signed conversion, so the lower bound
      // rejects it too.
      if (size < kMinSize || size > kMaxSize) {
        std::cerr << "keelson-harbor: bad size field " << size << ", closing the connection\n";
        closing_ = true;
        Abort();
        return;
      }
      // The frame is still incomplete: a size of 5 needs 9 bytes with the header, and the next
      // read adds to what is here.
      if (used_ - at < 4 + static_cast<size_t>(size)) break;
      Handle(p + 4, static_cast<size_t>(size));
      at += 4 + static_cast<size_t>(size);
    }
    std::memmove(input_.data(), input_.data() + at, used_ - at);
    used_ -= at;
  }

  void Handle(const uint8_t* payload, size_t size) {
    auto opcode = static_cast<uint16_t>(payload[0] | payload[1] << 8);
    const uint8_t* message = payload + 2;
    size_t messageSize = size - 2;
    switch (opcode) {
      case Echo:
        AppendFrame(pending_, payload, size);
        break;
      case Time: {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
        // Milliseconds since the clock's epoch, least significant byte first: 1000 is sent as E8
        // 03 and six zero bytes.
        std::vector<uint8_t> bytes(8);
        for (int i = 0; i < 8; ++i)
          bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(ms) >> (8 * i));
        AppendFrame(pending_, Time, bytes);
        break;
      }
      case Broadcast:
        server_.Broadcast(std::vector<uint8_t>(payload, payload + size));
        break;
      case Close:
        // Replies queued before this are still sent; Flush closes the socket once pending_ is
        // empty, and closing_ stops further parsing and reading.
        closeAfterFlush_ = true;
        closing_ = true;
        break;
      case Reset: {
        // Lingering for zero seconds makes close drop unsent data and reset the connection instead
        // of ending it normally. The return skips Flush, which could start a write on the closed
        // socket.
        asio::socket_base::linger abortive(true, 0);
        std::error_code ignored;
        socket_.set_option(abortive, ignored);
        closing_ = true;
        Abort();
        return;
      }
      case BadFrame:
        pending_.insert(pending_.end(), {0, 0, 0, 0});
        break;
      case Repeat: {
        uint32_t count = 0;
        if (messageSize >= 4) std::memcpy(&count, message, 4);  // little-endian hosts only, as the demo
        count = std::min(count, kMaxRepeat);
        // The data to repeat follows the 4-byte count: 03 00 00 00 41 queues three frames with the
        // message 41. A message shorter than 4 bytes leaves the count at 0 and queues nothing.
        std::vector<uint8_t> data(message + std::min<size_t>(4, messageSize), message + messageSize);
        for (uint32_t i = 0; i < count; ++i) AppendFrame(pending_, Repeat, data);
        break;
      }
      default:
        AppendFrame(pending_, Unknown, std::vector<uint8_t>(payload, payload + 2));
        break;
    }
    Flush();
  }

  // Swaps the buffers so that sending_ stays untouched while asio reads from it and new replies
  // gather in pending_. While a write runs this does nothing, because the write's handler calls it
  // again.
  void Flush() {
    if (writing_) return;
    if (pending_.empty()) {
      if (closeAfterFlush_) {
        std::error_code ignored;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
      }
      return;
    }
    writing_ = true;
    sending_.swap(pending_);
    pending_.clear();
    asio::async_write(socket_, asio::buffer(sending_),
                      [self = shared_from_this()](const std::error_code& error, size_t) {
                        self->writing_ = false;
                        self->sending_.clear();
                        if (error) return self->End();
                        self->Flush();
                        self->Read();
                      });
  }

  // Both a failed read and a failed write may get here for the same session; closing again and
  // erasing an absent entry do no harm.
  void End() {
    Abort();
    server_.Forget(shared_from_this());
  }

  HarborServer& server_;
  asio::ip::tcp::socket socket_;
  std::vector<uint8_t> input_;  // bytes 0..used_ are received and not yet parsed
  size_t used_ = 0;
  std::vector<uint8_t> pending_;
  std::vector<uint8_t> sending_;
  bool reading_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool closeAfterFlush_ = false;
};

HarborServer::HarborServer(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint) : acceptor_(io) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen();
  Accept();
}

void HarborServer::Accept() {
  acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
    if (error) return;  // the acceptor was closed
    auto session = std::make_shared<Session>(*this, std::move(socket));
    sessions_.insert(session);
    session->Start();
    Accept();
  });
}

// Reaches every session in the set, the sender's included if it is there. Queue only starts
// writes, and asio does not run their handlers inside that call, so Forget cannot change the set
// during the loop.
void HarborServer::Broadcast(const std::vector<uint8_t>& payload) {
  for (const auto& session : sessions_) session->Queue(payload.data(), payload.size());
}

void HarborServer::Forget(const std::shared_ptr<Session>& session) { sessions_.erase(session); }

void HarborServer::Stop() {
  std::error_code ignored;
  acceptor_.close(ignored);
  for (const auto& session : sessions_) session->Abort();
  sessions_.clear();
}

}  // namespace harbor
