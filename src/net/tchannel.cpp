#include "net/tchannel.h"

#include <algorithm>
#include <stdexcept>

#include "net/error_code.h"
#include "net/io_worker.h"
#include "net/network_helper.h"
#include "net/one_thread_synchronization_context.h"
#include "net/packet.h"
#include "net/socket_error.h"
#include "net/tservice.h"
#include "util/id_generater.h"

namespace Keelson {

namespace {
constexpr int32_t kScratchCapacity = 65535;
}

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
}

TChannel::~TChannel() = default;

TService* TChannel::Service() const { return service_.Get(); }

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
  std::weak_ptr<TChannel> weak = Self();
  asio::ip::tcp::socket created(io_->Context());
  created.open(asio::ip::tcp::v4());
  created.set_option(asio::ip::tcp::no_delay(true));
  socket.emplace(std::move(created));
  remoteAddress_ = endPoint.ToString();
  isSending = false;
  isConnected = false;
  BeginOperation(outArgs, SocketAsyncOperation::Connect, nullptr, 0, 0);
  socket->async_connect(
      asio::ip::tcp::endpoint(endPoint.Address(), static_cast<uint16_t>(endPoint.Port())),
      [weak](const std::error_code& error) {
        OnComplete(weak, {SocketAsyncOperation::Connect, SocketErrorFromCode(error), 0, false});
      });
}

void TChannel::OnComplete(std::weak_ptr<TChannel> channel, Completion completion) {
  std::function<void()> step;
  switch (completion.LastOperation) {
    case SocketAsyncOperation::Connect:
      step = [channel, completion] {
        if (auto self = channel.lock()) self->OnConnectComplete(completion);
      };
      break;
    case SocketAsyncOperation::Receive:
      step = [channel, completion] {
        if (auto self = channel.lock()) self->OnRecvComplete(completion);
      };
      break;
    case SocketAsyncOperation::Send:
      step = [channel, completion] {
        if (auto self = channel.lock()) self->OnSendComplete(completion);
      };
      break;
  }
  OneThreadSynchronizationContext::Instance().Post(std::move(step));
}

void TChannel::OnError(int32_t code) {
  error_ = code;
  if (errorCallback) errorCallback(shared_from_this(), code);
}

void TChannel::OnConnectComplete(const SocketOperation& record) {
  outArgs = record;
  if (record.SocketError != SocketError::Success) {
    OnError(record.SocketError);
    return;
  }
  OnError(ErrorCode::ERR_SocketConnSucc);
  isConnected = true;
  StartRecv();
  if (TService* service = Service()) service->MarkNeedStartSend(id_);
}

void TChannel::Send(const std::vector<uint8_t>& ab) {
  if (id_ == 0) throw std::logic_error("TChannel已经被Dispose, 不能发送消息");
  if (ab.size() > static_cast<size_t>(Packet::MaxPacketSize))
    throw std::length_error("send packet too large: " + std::to_string(ab.size()));
  auto length = static_cast<uint32_t>(ab.size());
  for (int i = 0; i < 4; ++i) packetSizeCache[i] = static_cast<uint8_t>(length >> (8 * i));
  std::reverse(packetSizeCache.begin(), packetSizeCache.end());
  sendBuffer->Write(packetSizeCache, 0, Packet::PacketSizeLength);
  sendBuffer->Write(ab, 0, static_cast<int32_t>(ab.size()));
  if (TService* service = Service()) service->MarkNeedStartSend(id_);
}

void TChannel::StartSend() {
  if (!isConnected) return;
  if (sendBuffer->Length() == 0) {
    isSending = false;
    return;
  }
  isSending = true;
  int64_t n = std::min<int64_t>(sendBuffer->ChunkSize() - sendBuffer->FirstIndex(), sendBuffer->Length());
  SendAsync(sendBuffer->First(), sendBuffer->FirstIndex(), static_cast<int32_t>(n));
}

void TChannel::BeginOperation(SocketOperation& record, SocketAsyncOperation kind, const ByteChunk& buffer,
                              int32_t offset, int32_t count) {
  bool rangeValid = kind == SocketAsyncOperation::Connect ||
                    (buffer && offset >= 0 && count >= 0 &&
                     static_cast<int64_t>(offset) + count <= static_cast<int64_t>(buffer->size()));
  if (record.InProgress || !rangeValid)
    throw std::logic_error("socket set buffer error: " + std::to_string(buffer ? buffer->size() : 0) + ", " +
                           std::to_string(offset) + ", " + std::to_string(count));
  if (!socket) throw std::logic_error("TChannel: no socket yet; Connect comes first");
  record.LastOperation = kind;
  record.InProgress = true;
}

void TChannel::SendAsync(const ByteChunk& buffer, int32_t offset, int32_t count) {
  BeginOperation(outArgs, SocketAsyncOperation::Send, buffer, offset, count);
  if (socketSendStarted) socketSendStarted(count);
  std::weak_ptr<TChannel> weak = Self();
  socket->async_send(asio::buffer(buffer->data() + offset, static_cast<size_t>(count)),
                     [weak, buffer](const std::error_code& error, size_t sent) {
                       OnComplete(weak, {SocketAsyncOperation::Send, SocketErrorFromCode(error),
                                         static_cast<int32_t>(sent), false});
                     });
}

bool TChannel::Transferred(const SocketOperation& record) {
  if (record.SocketError != SocketError::Success) {
    OnError(record.SocketError);
    return false;
  }
  if (record.BytesTransferred == 0) {
    OnError(ErrorCode::ERR_PeerDisconnect);
    return false;
  }
  return true;
}

void TChannel::OnSendComplete(const SocketOperation& record) {
  outArgs = record;
  if (!Transferred(record)) return;
  int32_t firstIndex = sendBuffer->FirstIndex() + record.BytesTransferred;
  if (firstIndex == sendBuffer->ChunkSize()) {
    sendBuffer->SetFirstIndex(0);
    sendBuffer->RemoveFirst();
  } else {
    sendBuffer->SetFirstIndex(firstIndex);
  }
  StartSend();
}

void TChannel::StartRecv() {
  const ByteChunk& last = recvBuffer->Last();
  RecvAsync(last, recvBuffer->LastIndex(), recvBuffer->ChunkSize() - recvBuffer->LastIndex());
}

void TChannel::RecvAsync(const ByteChunk& buffer, int32_t offset, int32_t count) {
  BeginOperation(innArgs, SocketAsyncOperation::Receive, buffer, offset, count);
  std::weak_ptr<TChannel> weak = Self();
  socket->async_receive(asio::buffer(buffer->data() + offset, static_cast<size_t>(count)),
                        [weak, buffer](const std::error_code& error, size_t received) {
                          OnComplete(weak, {SocketAsyncOperation::Receive, SocketErrorFromCode(error),
                                            static_cast<int32_t>(received), false});
                        });
}

void TChannel::OnRecvComplete(const SocketOperation& record) {
  innArgs = record;
  if (!Transferred(record)) return;
  int32_t lastIndex = recvBuffer->LastIndex() + record.BytesTransferred;
  if (lastIndex == recvBuffer->ChunkSize()) {
    recvBuffer->AddLast();
    recvBuffer->SetLastIndex(0);
  } else {
    recvBuffer->SetLastIndex(lastIndex);
  }
  for (;;) {
    bool complete = false;
    try {
      complete = parser.Parse();
    } catch (const std::exception&) {
      OnError(ErrorCode::ERR_SocketError);
      return;
    }
    if (!complete) break;
    try {
      OnRead(parser.GetPacket());
    } catch (...) {
      // One failing packet handler does not cost the packets after it.
    }
  }
  StartRecv();
}

void TChannel::OnRead(MemoryStream& stream) {
  if (readCallback) readCallback(stream.ToArray());
}

void TChannel::Dispose() {
  id_ = 0;
  if (memoryStream) {
    parser.memoryStream.reset();
    memoryStream->Flush();
    if (TService* service = Service()) service->MemoryStreamManager.Return(std::move(memoryStream));
    memoryStream.reset();
  }
  if (socket && isConnected) {
    std::error_code ignored;
    socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  }
}

}  // namespace Keelson
