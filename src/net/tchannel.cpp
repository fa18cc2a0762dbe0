/*
 * Carries length-prefixed packets over one TCP connection, reading and writing directly on the
 * main thread and turning to asio only when the kernel would block. Send frames a message into
 * sendBuffer and puts the channel on the service's send list; StartSend and SendLoop write it out.
 * Received bytes land in recvBuffer, and Received cuts them into payloads for readCallback.
 * Asynchronous results pass through OnComplete, whose step records the outcome and resumes the
 * matching loop. outArgs tracks connecting and sending, innArgs receiving, each with at most one
 * operation pending; Connect must come first.
 */
#include "net/tchannel.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <unordered_set>

#include "net/error_code.h"
#include "net/io_worker.h"
#include "net/network_helper.h"
#include "net/packet.h"
#include "net/socket_error.h"
#include "net/tservice.h"
#include "platform/engine/profiler.h"
#include "platform/engine/time.h"
#include "util/id_generater.h"

namespace Keelson {

namespace {

constexpr int32_t kScratchCapacity = 65535;
// One span more than the size divided by the chunk size, because a range that starts inside a
// chunk also ends inside one: three chunks' worth of bytes can touch four chunks.
constexpr size_t kReceiveSpans = TChannel::ReceiveSize / CircularBuffer::DefaultChunkSize + 1;
// One gathered write takes at most this much; the loop goes on with the rest.
constexpr int64_t kSendBytesPerWrite = 256 << 10;
constexpr size_t kSendSpans = kSendBytesPerWrite / CircularBuffer::DefaultChunkSize + 1;

// Main thread only, as channels are.
std::unordered_set<const TChannel*>& LiveChannels() {
  static std::unordered_set<const TChannel*> live;
  return live;
}

// POSIX lets the two codes differ, so both are tested.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Counts the callbacks running: a channel disposed from inside one drops its callbacks only once they
// have returned. (The running callback is a local copy, so it may replace or clear itself.)
class CallbackScope {
 public:
  explicit CallbackScope(int& depth) : depth_(depth) { ++depth_; }
  ~CallbackScope() { --depth_; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  int& depth_;
};

// Converts the whole fixed-size array. Entries past the filled ones are empty spans and become
// zero-length buffers, which add nothing to the transfer. Only pointers are copied, so the caller
// must keep the chunks alive until the operation ends.
template <class Span, class Buffer, size_t N>
std::array<Buffer, N> AsioBuffers(const std::array<Span, N>& spans) {
  std::array<Buffer, N> buffers;
  for (size_t i = 0; i < N; ++i) buffers[i] = Buffer(spans[i].data(), spans[i].size());
  return buffers;
}

}  // namespace

// The parser shares recvBuffer and memoryStream with the channel, so Dispose has to drop both
// references to the stream before the pool can reuse it.
TChannel::TChannel(TService& service)
    : service_(service.Id()),
      io_(service.Io()),
      recvBuffer(std::make_shared<CircularBuffer>()),
      sendBuffer(std::make_shared<CircularBuffer>()),
      memoryStream(service.MemoryStreamManager.GetStream(kScratchCapacity)),
      parser(recvBuffer, memoryStream) {
  innArgs.LastOperation = SocketAsyncOperation::Receive;
  outArgs.LastOperation = SocketAsyncOperation::Connect;
  id_ = IdGenerater::GenerateId();
  LiveChannels().insert(this);
}

TChannel::~TChannel() {
  LiveChannels().erase(this);
  // The service's send and deferred-receive lists hold raw pointers, so a channel still on one
  // must be taken off before its memory goes.
  if (sendMarked_ || recvDeferred_)
    if (TService* service = Service()) service->Forget(this);
}

size_t TChannel::LiveCount() { return LiveChannels().size(); }

size_t TChannel::HoldingCallbacksCount() {
  size_t holding = 0;
  for (const TChannel* channel : LiveChannels())
    if (channel->errorCallback || channel->readCallback) ++holding;
  return holding;
}

TService* TChannel::Service() const { return service_.Get(); }

// Locks weak_from_this itself so that a channel not owned by a shared_ptr gets a telling error
// instead of std::bad_weak_ptr.
std::shared_ptr<TChannel> TChannel::Self() {
  std::shared_ptr<TChannel> self = weak_from_this().lock();
  if (!self) throw std::logic_error("TChannel must be owned by a std::shared_ptr (use TService::GetChannel)");
  return self;
}

void TChannel::Connect(std::string_view address) {
  IPEndPoint endPoint = NetworkHelper::ToIPEndPoint(address);
  if (socket)
    throw std::logic_error("TChannel.Connect: the channel already has a connection (to " + remoteAddress_ +
                           ")");
  // Pending handlers hold only a weak reference, so an unfinished operation does not keep an
  // abandoned channel alive.
  std::weak_ptr<TChannel> weak = Self();
  // Opened and configured as a local first: if either step throws, `socket` stays empty and the
  // channel does not count as connected.
  asio::ip::tcp::socket created(io_->Context());
  created.open(asio::ip::tcp::v4());
  created.set_option(asio::ip::tcp::no_delay(true));
  socket.emplace(std::move(created));
  remoteAddress_ = endPoint.ToString();
  isSending = false;
  isConnected = false;
  // Has to follow the emplace, since BeginOperation throws without a socket. Connect has no buffer
  // and is exempt from the range check.
  BeginOperation(outArgs, SocketAsyncOperation::Connect, nullptr, 0, 0);
  socket->async_connect(
      asio::ip::tcp::endpoint(endPoint.Address(), static_cast<uint16_t>(endPoint.Port())),
      [io = io_.get(), weak](const std::error_code& error) {
        OnComplete(*io, weak, {SocketAsyncOperation::Connect, SocketErrorFromCode(error), 0, false});
      });
}

// Runs wherever the I/O context runs, so it touches no channel state. The weak pointer is locked
// inside the step, on the main thread; locking it here could make this thread the last owner and
// run the destructor, which edits the main-thread-only live set. If the channel is gone by then,
// the step does nothing.
void TChannel::OnComplete(IoWorker& io, std::weak_ptr<TChannel> channel, Completion completion) {
  std::function<void()> step;
  switch (completion.LastOperation) {
    case SocketAsyncOperation::Connect:
      step = [channel, completion] {
        keelson::engine::ProfileSpan span("net", "connect completed");
        if (auto self = channel.lock()) self->OnConnectComplete(completion);
      };
      break;
    case SocketAsyncOperation::Receive:
      step = [channel, completion] {
        keelson::engine::ProfileSpan span("net", "receive completed");
        if (auto self = channel.lock()) self->OnRecvComplete(completion);
      };
      break;
    case SocketAsyncOperation::Send:
      step = [channel, completion] {
        keelson::engine::ProfileSpan span("net", "send completed");
        if (auto self = channel.lock()) self->OnSendComplete(completion);
      };
      break;
  }
  io.Complete(std::move(step));
}

void TChannel::OnError(int32_t code) {
  // Stored even when nobody listens. A successful connect is reported this way too, so a value
  // here does not by itself mean failure.
  error_ = code;
  if (!errorCallback) return;
  ErrorCallback callback = errorCallback;
  CallbackScope scope(callbackDepth_);
  callback(shared_from_this(), code);
}

void TChannel::OnRead(std::vector<uint8_t> payload) {
  if (!readCallback) return;
  ReadCallback callback = readCallback;
  CallbackScope scope(callbackDepth_);
  callback(std::move(payload));
}

void TChannel::ReleaseCallbacksIfDone() {
  // The main-thread entry points call this last, so whichever finishes last does the release. A
  // pending asio operation still reads or writes the buffers' chunks, and a deferred receive will
  // use them again, so both hold the release back.
  if (id_ != 0 || callbackDepth_ > 0 || innArgs.InProgress || outArgs.InProgress || recvDeferred_) return;
  errorCallback = nullptr;
  readCallback = nullptr;
  // Nothing will be received or sent again: the buffers' chunks go now, not when a script that still
  // holds the channel lets its wrapper be collected.
  recvBuffer->ReleaseChunks();
  sendBuffer->ReleaseChunks();
}

void TChannel::ShutDown() {
  std::error_code ignored;
  // Shutting down both directions makes a pending receive complete with end of stream, which lets
  // a disposed channel reach its release. The error is ignored because the peer may already have
  // ended the connection.
  socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
}

void TChannel::OnConnectComplete(const SocketOperation& record) {
  // Keeps the channel alive while callbacks run, as one of them may drop the last outside
  // reference.
  std::shared_ptr<TChannel> self = shared_from_this();
  outArgs = record;
  if (record.SocketError != SocketError::Success) {
    OnError(record.SocketError);
  } else {
    OnError(ErrorCode::ERR_SocketConnSucc);
    // Set only after the callback: a Dispose made inside it sees an unconnected channel and skips
    // the shutdown, which the id_ check below then does.
    isConnected = true;
    // Disposed while connecting: end it as Dispose ends a connected one.
    if (id_ == 0) ShutDown();
    ReceiveLoop();
    // Messages sent before the connection stood are still in sendBuffer, because StartSend returns
    // early until isConnected is set.
    MarkSend();
  }
  ReleaseCallbacksIfDone();
}

void TChannel::MarkSend() {
  // The flag keeps the channel on the list at most once, however many messages are queued.
  if (sendMarked_) return;
  if (TService* service = Service()) {
    sendMarked_ = true;
    service->toSend_.push_back(this);
  }
}

void TChannel::Send(const std::vector<uint8_t>& ab) {
  if (id_ == 0) throw std::logic_error("TChannel已经被Dispose, 不能发送消息");
  if (ab.size() > static_cast<size_t>(Packet::MaxPacketSize))
    throw std::length_error("send packet too large: " + std::to_string(ab.size()));
  const TService* service = Service();
  const int64_t limit = service ? service->SendBufferLimit : TService::DefaultSendBufferLimit;
  const int64_t queued = sendBuffer->Length();
  // The 4-byte size field counts too. With a limit of 1000 and 900 bytes queued, a 96-byte payload
  // just fits and a 97-byte one is refused.
  if (queued + Packet::PacketSizeLength + static_cast<int64_t>(ab.size()) > limit) {
    if (!cantSendReported_) {
      // Set before the callback, so a Send from inside it cannot report again. The report comes
      // once until SendLoop empties the buffer, while each refused call still throws.
      cantSendReported_ = true;
      OnError(ErrorCode::ERR_SocketCantSend);
    }
    throw std::length_error("TChannel send buffer full: " + std::to_string(queued) + " bytes queued, limit " +
                            std::to_string(limit) + "; the peer is not reading");
  }
  auto length = static_cast<uint32_t>(ab.size());
  // Shifting gives the low byte first on any host and the reverse makes it big-endian: 258 becomes
  // 2, 1, 0, 0 and then 0, 0, 1, 2.
  for (int i = 0; i < 4; ++i) packetSizeCache[i] = static_cast<uint8_t>(length >> (8 * i));
  std::reverse(packetSizeCache.begin(), packetSizeCache.end());
  // All checks are behind us, so a refused message leaves no partial frame in the buffer. Nothing
  // is written to the socket here; messages queued before the next StartSend can share one write.
  sendBuffer->Write(packetSizeCache, 0, Packet::PacketSizeLength);
  sendBuffer->Write(ab, 0, static_cast<int32_t>(ab.size()));
  MarkSend();
}

void TChannel::BeginOperation(SocketOperation& record, SocketAsyncOperation kind, const ByteChunk& buffer,
                              int32_t offset, int32_t count) {
  // The sum is taken in 64 bits so that a large offset plus count cannot overflow and pass the
  // test.
  bool rangeValid = kind == SocketAsyncOperation::Connect ||
                    (buffer && offset >= 0 && count >= 0 &&
                     static_cast<int64_t>(offset) + count <= static_cast<int64_t>(buffer->size()));
  // Throws before the record is changed, so the operation already pending keeps its state.
  if (record.InProgress || !rangeValid)
    throw std::logic_error("socket set buffer error: " + std::to_string(buffer ? buffer->size() : 0) + ", " +
                           std::to_string(offset) + ", " + std::to_string(count));
  if (!socket) throw std::logic_error("TChannel: no socket yet; Connect comes first");
  record.LastOperation = kind;
  record.InProgress = true;
}

bool TChannel::Transferred(const SocketOperation& record) {
  if (record.SocketError != SocketError::Success) {
    OnError(record.SocketError);
    return false;
  }
  // Success with 0 bytes is how end of stream arrives. SendLoop never writes from an empty buffer,
  // so a zero there is not just an empty request.
  if (record.BytesTransferred == 0) {
    OnError(ErrorCode::ERR_PeerDisconnect);
    return false;
  }
  return true;
}

// ---- sending

void TChannel::StartSend() {
  if (!isConnected) return;
  if (sendBuffer->Length() == 0) {
    isSending = false;
    return;
  }
  // With an operation pending, BeginOperation throws, so callers must not start a send while
  // outArgs is in progress. The range is worked out for its error message.
  if (outArgs.InProgress) {
    int64_t n = std::min<int64_t>(sendBuffer->ChunkSize() - sendBuffer->FirstIndex(), sendBuffer->Length());
    BeginOperation(outArgs, SocketAsyncOperation::Send, sendBuffer->First(), sendBuffer->FirstIndex(),
                   static_cast<int32_t>(n));
  }
  std::shared_ptr<TChannel> self = shared_from_this();
  SendLoop();
  ReleaseCallbacksIfDone();
}

void TChannel::SendLoop() {
  for (;;) {
    if (sendBuffer->Length() == 0) {
      isSending = false;
      // The backlog is gone, so the next overflow is reported afresh.
      cantSendReported_ = false;
      return;
    }
    isSending = true;
    std::array<std::span<const uint8_t>, kSendSpans> spans{};
    size_t count = sendBuffer->HeldSpans(kSendBytesPerWrite, spans);
    std::array<iovec, kSendSpans> iov{};
    int32_t total = 0;
    for (size_t i = 0; i < count; ++i) {
      // iovec has no const form; sendmsg only reads the bytes.
      iov[i] = {const_cast<uint8_t*>(spans[i].data()), spans[i].size()};
      total += static_cast<int32_t>(spans[i].size());
    }
    // Gets the bytes offered, not those the kernel takes; what a partial write leaves is offered
    // again on the next pass.
    if (socketSendStarted) socketSendStarted(total);
    msghdr message{};
    message.msg_iov = iov.data();
    message.msg_iovlen = count;
    // MSG_DONTWAIT keeps the main thread from blocking whatever the socket's mode, and
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that would
    // end the process.
    ssize_t sent = ::sendmsg(socket->native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && WouldBlock(errno)) {
      outArgs.LastOperation = SocketAsyncOperation::Send;
      outArgs.InProgress = true;
      std::weak_ptr<TChannel> weak = Self();
      // The handler's copy of sendBuffer keeps the buffer alive should the channel be destroyed
      // first. Asio may send only part; OnSendComplete discards that many bytes and goes on.
      socket->async_send(AsioBuffers<std::span<const uint8_t>, asio::const_buffer>(spans),
                         [io = io_.get(), weak, keep = sendBuffer](const std::error_code& error, size_t n) {
                           OnComplete(*io, weak,
                                      {SocketAsyncOperation::Send, SocketErrorFromCode(error),
                                       static_cast<int32_t>(n), false});
                         });
      return;
    }
    SocketOperation record{SocketAsyncOperation::Send, sent < 0 ? SocketErrorFromErrno(errno) : 0,
                           static_cast<int32_t>(std::max<ssize_t>(sent, 0)), false};
    if (!Sent(record)) return;
  }
}

bool TChannel::Sent(const SocketOperation& record) {
  if (!Transferred(record)) return false;  // isSending stays set: this channel sends no more
  // Only what the kernel took is dropped: if 100000 of 262144 bytes went out, the next pass starts
  // at byte 100000.
  sendBuffer->Discard(record.BytesTransferred);
  return true;
}

// Sends a single range. Completion discards from the front of sendBuffer, so the range must be the
// bytes held there. An immediate result is handled on the caller's stack.
void TChannel::SendAsync(const ByteChunk& buffer, int32_t offset, int32_t count) {
  BeginOperation(outArgs, SocketAsyncOperation::Send, buffer, offset, count);
  if (socketSendStarted) socketSendStarted(count);
  ssize_t sent = ::send(socket->native_handle(), buffer->data() + offset, static_cast<size_t>(count),
                        MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0 && (errno == EINTR || WouldBlock(errno))) {
    std::weak_ptr<TChannel> weak = Self();
    socket->async_send(asio::buffer(buffer->data() + offset, static_cast<size_t>(count)),
                       [io = io_.get(), weak, buffer](const std::error_code& error, size_t n) {
                         OnComplete(*io, weak,
                                    {SocketAsyncOperation::Send, SocketErrorFromCode(error),
                                     static_cast<int32_t>(n), false});
                       });
    return;
  }
  OnSendComplete({SocketAsyncOperation::Send, sent < 0 ? SocketErrorFromErrno(errno) : 0,
                  static_cast<int32_t>(std::max<ssize_t>(sent, 0)), false});
}

void TChannel::OnSendComplete(const SocketOperation& record) {
  // The record arrives with InProgress false, so this assignment also frees the slot before
  // SendLoop may fill it again.
  outArgs = record;
  if (!socket) return;
  std::shared_ptr<TChannel> self = shared_from_this();
  if (Sent(record)) SendLoop();
  ReleaseCallbacksIfDone();
}

// ---- receiving

bool TChannel::BudgetLeft() {
  // Per engine frame, not per service step: a script running steps of its own gets no more.
  if (int64_t frame = keelson::engine::Time::FrameCount(); frame != budgetFrame_) {
    budgetFrame_ = frame;
    budgetUsed_ = 0;
  }
  // Tested before a read, not during it, so a frame can overshoot by up to one read: a single byte
  // left still allows a full one.
  return budgetUsed_ < ReceiveBudgetPerFrame;
}

void TChannel::StartRecv() {
  // Either condition makes BeginOperation throw, so this is the refusal path; otherwise the loop
  // below does the receiving.
  if (innArgs.InProgress || !socket) {
    const ByteChunk& last = recvBuffer->Last();
    BeginOperation(innArgs, SocketAsyncOperation::Receive, last, recvBuffer->LastIndex(),
                   recvBuffer->ChunkSize() - recvBuffer->LastIndex());
  }
  std::shared_ptr<TChannel> self = shared_from_this();
  ReceiveLoop();
  ReleaseCallbacksIfDone();
}

void TChannel::ReceiveLoop(bool drained) {
  // A read that did not fill what it was offered has most likely emptied the socket: the
  // asynchronous receive tries once more itself before it waits, so no try of ours goes first.
  for (;;) {
    std::array<std::span<uint8_t>, kReceiveSpans> spans{};
    size_t count = recvBuffer->FreeSpans(ReceiveSize, spans);
    TService* service = Service();
    bool budgetLeft = BudgetLeft();
    if (!budgetLeft && service) {
      // The rest waits for the next step; nothing else may receive meanwhile.
      innArgs.LastOperation = SocketAsyncOperation::Receive;
      // Marked in progress though no system call is pending, so that StartRecv refuses and a
      // disposed channel keeps its buffers until ContinueRecv has run.
      innArgs.InProgress = true;
      recvDeferred_ = true;
      service->deferredRecv_.push_back(this);
      return;
    }
    // These starting values mean "would block". When the direct read is skipped, because the
    // socket looks drained or the budget is spent with no service left to resume it, control falls
    // into the asynchronous branch.
    ssize_t received = -1;
    int error = EAGAIN;
    size_t offered = 0;
    if (budgetLeft && !drained) {
      std::array<iovec, kReceiveSpans> iov{};
      for (size_t i = 0; i < count; ++i) {
        iov[i] = {spans[i].data(), spans[i].size()};
        offered += spans[i].size();
      }
      msghdr message{};
      message.msg_iov = iov.data();
      message.msg_iovlen = count;
      received = ::recvmsg(socket->native_handle(), &message, MSG_DONTWAIT);
      // Saved at once, before a later call can overwrite errno.
      error = errno;
      if (received < 0 && error == EINTR) continue;
    }
    if (received < 0 && WouldBlock(error)) {
      innArgs.LastOperation = SocketAsyncOperation::Receive;
      innArgs.InProgress = true;
      // The room offered, for OnRecvComplete to compare: 500 bytes into 8192 suggests an empty
      // socket and goes straight back to waiting, while a full read is followed by a direct try.
      asyncRoom_ = 0;
      for (size_t i = 0; i < count; ++i) asyncRoom_ += static_cast<int64_t>(spans[i].size());
      std::weak_ptr<TChannel> weak = Self();
      socket->async_receive(AsioBuffers<std::span<uint8_t>, asio::mutable_buffer>(spans),
                            [io = io_.get(), weak, keep = recvBuffer](const std::error_code& e, size_t n) {
                              OnComplete(*io, weak,
                                         {SocketAsyncOperation::Receive, SocketErrorFromCode(e),
                                          static_cast<int32_t>(n), false});
                            });
      return;
    }
    SocketOperation record{SocketAsyncOperation::Receive, received < 0 ? SocketErrorFromErrno(error) : 0,
                           static_cast<int32_t>(std::max<ssize_t>(received, 0)), false};
    if (!Received(record)) return;
    // A failed read has already returned above, so the cast never sees a negative count.
    drained = static_cast<size_t>(received) < offered;
  }
}

void TChannel::ContinueRecv() {
  // Both flags are cleared before the loop, which sets them again if the budget runs out once
  // more.
  recvDeferred_ = false;
  innArgs.InProgress = false;
  std::shared_ptr<TChannel> self = shared_from_this();
  ReceiveLoop();
  ReleaseCallbacksIfDone();
}

// Completion commits the bytes at the end of recvBuffer, so the range must be the free room there.
void TChannel::RecvAsync(const ByteChunk& buffer, int32_t offset, int32_t count) {
  BeginOperation(innArgs, SocketAsyncOperation::Receive, buffer, offset, count);
  ssize_t received =
      ::recv(socket->native_handle(), buffer->data() + offset, static_cast<size_t>(count), MSG_DONTWAIT);
  if (received < 0 && (errno == EINTR || WouldBlock(errno))) {
    std::weak_ptr<TChannel> weak = Self();
    socket->async_receive(asio::buffer(buffer->data() + offset, static_cast<size_t>(count)),
                          [io = io_.get(), weak, buffer](const std::error_code& error, size_t n) {
                            OnComplete(*io, weak,
                                       {SocketAsyncOperation::Receive, SocketErrorFromCode(error),
                                        static_cast<int32_t>(n), false});
                          });
    return;
  }
  OnRecvComplete({SocketAsyncOperation::Receive, received < 0 ? SocketErrorFromErrno(errno) : 0,
                  static_cast<int32_t>(std::max<ssize_t>(received, 0)), false});
}

void TChannel::OnRecvComplete(const SocketOperation& record) {
  innArgs = record;
  if (!socket) return;
  std::shared_ptr<TChannel> self = shared_from_this();
  if (Received(record)) ReceiveLoop(record.BytesTransferred < asyncRoom_);
  ReleaseCallbacksIfDone();
}

bool TChannel::Received(const SocketOperation& record) {
  if (!Transferred(record)) return false;
  // Committed first so that the parser sees the new bytes. One read may hold several packets: with
  // two and a half, readCallback runs twice and the remainder waits in the buffer for the next
  // read.
  recvBuffer->CommitWrite(record.BytesTransferred);
  budgetUsed_ += record.BytesTransferred;
  for (;;) {
    try {
      if (!parser.ParseInto(payload_)) return true;
    } catch (const std::exception&) {
      // After a bad size field the packet boundaries are lost, so returning false ends receiving
      // for good.
      OnError(ErrorCode::ERR_SocketError);
      return false;
    }
    try {
      OnRead(std::move(payload_));
    } catch (...) {
      // One failing packet handler does not cost the packets after it.
    }
  }
}

void TChannel::Dispose() {
  id_ = 0;
  if (memoryStream) {
    // The pool keeps a stream only when nobody else holds it, so the parser's reference must go
    // first.
    parser.memoryStream.reset();
    memoryStream->Flush();
    if (TService* service = Service()) service->MemoryStreamManager.Return(std::move(memoryStream));
    // Covers the case where the service is already gone and the stream was not handed over.
    memoryStream.reset();
  }
  // While a connect is still pending, the shutdown is left to OnConnectComplete. Callbacks can
  // still fire after this call, until the pending operations have finished.
  if (socket && isConnected) ShutDown();
  ReleaseCallbacksIfDone();
}

}  // namespace Keelson
