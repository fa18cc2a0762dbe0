#pragma once
// One client TCP connection carrying length-prefixed packets.
//
// Buffers, parser, flags and callbacks belong to the main thread and take no lock. The main thread
// tries every receive and send without blocking first and handles what completes at once on the
// spot; only when the socket would block does it start the asynchronous operation, whose completion
// (run by the main thread while it waits, by the network I/O thread otherwise) just queues the
// matching step on the main-thread dispatcher. At most one receive and one send are in flight.
//
// Receiving reads into every free chunk at once (64 KiB or more per read) and loops while bytes are
// ready, up to a budget of ReceiveBudgetPerFrame (1 MiB) per channel per engine frame; the service
// reads what is left in the next frame, so one flooding peer can neither starve the frame nor the
// other channels, nor grow the stack. Sending: Send frames into the send buffer and marks the channel
// once; the service's step writes all pending bytes in one gathered write, and a send that could
// not take everything continues from its completion.
//
// The send buffer holds at most the service's SendBufferLimit of queued bytes: a Send past it throws
// and the error callback hears ERR_SocketCantSend once (again only after the queue has drained);
// what was queued stays and still leaves when the peer reads again.
//
// A disposed channel lets go of its callbacks as soon as nothing is in flight any more, so callbacks
// that refer to the channel do not keep it (and its socket) alive. Completions reach the channel
// through a weak reference: a channel released by everyone simply stops.
#include <array>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
// Receives one payload (opcode first, no size field), the channel's only copy, to keep.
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
  static constexpr int64_t ReceiveBudgetPerFrame = 1 << 20;
  // Bytes one receive offers the socket, at least.
  static constexpr int64_t ReceiveSize = 64 << 10;

  // Must be owned by a std::shared_ptr (TService::GetChannel makes them).
  explicit TChannel(TService& service);
  ~TChannel();
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;

  // `address` is a literal IP address, ':' and a decimal port. Throws the address parser's error
  // before any socket exists; a channel connects once.
  void Connect(std::string_view address);
  // Frames the whole payload into the send buffer; it leaves on the service's next step. Throws when
  // disposed, when the payload is too large, or when the send buffer limit would be passed.
  void Send(const std::vector<uint8_t>& ab);
  // Writes what is queued, gathered, until the socket would block or the queue is empty.
  void StartSend();
  // One send of exactly that range, which must lie within the chunk; kept alive while it runs.
  void SendAsync(const ByteChunk& buffer, int32_t offset, int32_t count);
  // Reads until the socket would block, the budget is spent or the receive fails.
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
  // Framed bytes waiting to be sent.
  int64_t QueuedBytes() const { return sendBuffer->Length(); }

  ErrorCallback errorCallback;
  ReadCallback readCallback;

  // Diagnostics: called with the byte count of every socket send as it starts.
  std::function<void(int32_t count)> socketSendStarted;
  // Diagnostics: channels alive in the process, and how many of them still hold a callback.
  static size_t LiveCount();
  static size_t HoldingCallbacksCount();

 private:
  friend class TService;
  using Completion = SocketOperation;
  // The thread running the I/O: queues the step for the completed operation on the main-thread
  // dispatcher.
  static void OnComplete(IoWorker& io, std::weak_ptr<TChannel> channel, Completion completion);
  void OnConnectComplete(const SocketOperation& record);
  void OnRecvComplete(const SocketOperation& record);
  void OnSendComplete(const SocketOperation& record);
  // A completed receive: accounts the bytes and delivers every complete packet. False when the
  // receive failed or the stream broke, after reporting it.
  bool Received(const SocketOperation& record);
  // `drained`: the last read left room unfilled, so the socket is most likely empty.
  void ReceiveLoop(bool drained = false);
  // A completed send: drops what left. False when the send failed, after reporting it.
  bool Sent(const SocketOperation& record);
  void SendLoop();
  // Reports a failed transfer (the socket error) or one of 0 bytes (the peer left); true otherwise.
  bool Transferred(const SocketOperation& record);
  void OnError(int32_t code);
  void OnRead(std::vector<uint8_t> payload);
  // Claims the record for a new operation or throws the "socket set buffer error".
  void BeginOperation(SocketOperation& record, SocketAsyncOperation kind, const ByteChunk& buffer,
                      int32_t offset, int32_t count);
  // Called by the service's step for a channel whose receive budget ran out.
  void ContinueRecv();
  bool BudgetLeft();
  void MarkSend();
  void ShutDown();
  // A disposed channel with nothing in flight can never call back: its callbacks go.
  void ReleaseCallbacksIfDone();
  std::shared_ptr<TChannel> Self();

  bool isSending = false;
  bool isConnected = false;
  bool sendMarked_ = false;    // in the service's list of channels to send
  bool recvDeferred_ = false;  // in the service's list of receives to continue
  bool cantSendReported_ = false;
  int callbackDepth_ = 0;
  int64_t budgetFrame_ = -1;
  int64_t budgetUsed_ = 0;
  int64_t asyncRoom_ = 0;  // what the asynchronous receive in flight was offered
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
  std::vector<uint8_t> payload_;
  std::string remoteAddress_;
  // Last: closed first when the channel goes, cancelling what is in flight.
  std::optional<asio::ip::tcp::socket> socket;
};

}  // namespace Keelson
