#pragma once
// One client TCP connection carrying length-prefixed packets.
//
// Sockets run on the network I/O thread; a completion there only posts the matching step to the
// main-thread dispatcher, so both circular buffers, the parser, the flags and the callbacks are used on
// the main thread alone and take no lock. Send only frames into the send buffer and marks the channel;
// the service starts the socket send once per frame, and sends chain from their completions while
// data remains. At most one send and one receive are in flight.
//
// Completions reach the channel through a weak reference: a channel released by everyone simply
// stops, its socket closed, and nothing runs on its behalf afterwards.
#include <array>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/circular_buffer.h"
#include "net/memory_stream.h"
#include "net/packet_parser.h"
#include "platform/engine/handle.h"

namespace Keelson {

class TService;
class IoWorker;
class TChannel;

// Receives ERR_SocketConnSucc, another ErrorCode value, or a socket error number.
using ErrorCallback = std::function<void(std::shared_ptr<TChannel> channel, int32_t code)>;
// Receives one payload (opcode first, no size field), a private copy.
using ReadCallback = std::function<void(std::vector<uint8_t> arrayBuffer)>;

enum class SocketAsyncOperation { Connect, Receive, Send };

// What one socket operation reported; filled on the main thread when its step runs.
struct SocketOperation {
  SocketAsyncOperation LastOperation = SocketAsyncOperation::Connect;
  int32_t SocketError = 0;  // Windows Sockets numbering, 0 for success
  int32_t BytesTransferred = 0;
  bool InProgress = false;
};

class TChannel : public std::enable_shared_from_this<TChannel> {
 public:
  // Must be owned by a std::shared_ptr (TService::GetChannel makes them).
  explicit TChannel(TService& service);
  ~TChannel();
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;

  // `address` is a literal IP address, ':' and a decimal port. Throws the address parser's error
  // before any socket exists; a channel connects once.
  void Connect(std::string_view address);
  // Frames the whole payload into the send buffer; it leaves on the service's next step.
  void Send(const std::vector<uint8_t>& ab);
  void StartSend();
  // The range must stay within the chunk; the chunk is kept alive while the operation runs.
  void SendAsync(const ByteChunk& buffer, int32_t offset, int32_t count);
  void StartRecv();
  void RecvAsync(const ByteChunk& buffer, int32_t offset, int32_t count);
  // Id becomes 0 (Send fails from then on), the scratch stream goes back to the pool, and a connected
  // socket is shut down. Operations in flight still complete through the steps.
  void Dispose();

  // The service that created the channel; null once it has been destroyed.
  TService* Service() const;
  bool IsSending() const { return isSending; }
  int64_t Id() const { return id_; }
  void SetId(int64_t value) { id_ = value; }
  // The last code passed to the error callback.
  int32_t Error() const { return error_; }
  void SetError(int32_t value) { error_ = value; }
  const std::string& RemoteAddress() const { return remoteAddress_; }

  ErrorCallback errorCallback;
  ReadCallback readCallback;

  // Diagnostics: called with the byte count of every socket send as it starts.
  std::function<void(int32_t count)> socketSendStarted;

 private:
  using Completion = SocketOperation;
  // I/O thread: posts the step for the completed operation to the main-thread dispatcher.
  static void OnComplete(std::weak_ptr<TChannel> channel, Completion completion);
  void OnConnectComplete(const SocketOperation& record);
  void OnRecvComplete(const SocketOperation& record);
  void OnSendComplete(const SocketOperation& record);
  void OnRead(MemoryStream& stream);
  // Reports a failed transfer (the socket error) or one of 0 bytes (the peer left); true otherwise.
  bool Transferred(const SocketOperation& record);
  void OnError(int32_t code);
  // Claims the record for a new operation or throws the "socket set buffer error".
  void BeginOperation(SocketOperation& record, SocketAsyncOperation kind, const ByteChunk& buffer,
                      int32_t offset, int32_t count);
  std::shared_ptr<TChannel> Self();

  bool isSending = false;
  bool isConnected = false;
  keelson::engine::Handle<TService> service_;
  std::shared_ptr<IoWorker> io_;
  SocketOperation innArgs;
  SocketOperation outArgs;
  std::shared_ptr<CircularBuffer> recvBuffer;
  std::shared_ptr<CircularBuffer> sendBuffer;
  int64_t id_ = 0;
  int32_t error_ = 0;
  std::shared_ptr<MemoryStream> memoryStream;
  std::array<uint8_t, 4> packetSizeCache{};
  PacketParser parser;
  std::string remoteAddress_;
  // Last: closed first when the channel goes, cancelling what is in flight.
  std::optional<asio::ip::tcp::socket> socket;
};

}  // namespace Keelson
