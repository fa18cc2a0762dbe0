/*
 * Turns a buffered byte stream into payloads by alternating between two states, size field due and
 * body due. Both states survive a call that runs out of bytes, so parsing resumes when more
 * arrive. Parse leaves the payload in the memory stream until GetPacket takes it, while ParseInto
 * delivers it directly.
 */
#include "net/packet_parser.h"

#include <stdexcept>
#include <string>

namespace Keelson {

namespace {

MemoryStream& Require(const std::shared_ptr<MemoryStream>& stream) {
  if (!stream) throw std::logic_error("PacketParser: the memory stream has been released");
  return *stream;
}

}  // namespace

PacketParser::PacketParser(std::shared_ptr<CircularBuffer> buffer, std::shared_ptr<MemoryStream> stream)
    : memoryStream(std::move(stream)), buffer_(std::move(buffer)) {
  if (!buffer_) throw std::invalid_argument("PacketParser: buffer is null");
}

bool PacketParser::ParseSize(MemoryStream& stream) {
  // The size field has already left the buffer; reading again would take payload bytes for a size.
  if (state_ == ParserState::PacketBody) return true;
  if (buffer_->Length() < Packet::PacketSizeLength) return false;
  // The size field goes through the stream's own array: its length and position stay as they are.
  std::span<uint8_t> scratch = stream.GetBuffer();
  buffer_->Read(scratch, 0, Packet::PacketSizeLength);
  // Most significant byte first: 00 00 01 02 gives 258, and FF FF FF FF gives -1, which the lower
  // bound rejects. The scratch array must hold at least 4 bytes.
  packetSize_ =
      static_cast<int32_t>(static_cast<uint32_t>(scratch[0]) << 24 | static_cast<uint32_t>(scratch[1]) << 16 |
                           static_cast<uint32_t>(scratch[2]) << 8 | scratch[3]);
  if (packetSize_ < Packet::MinPacketSize || packetSize_ > Packet::MaxPacketSize)
    throw std::runtime_error("recv packet size error, 可能是外网探测端口: " + std::to_string(packetSize_));
  state_ = ParserState::PacketBody;
  return true;
}

bool PacketParser::Parse() {
  if (isOK_) return true;
  MemoryStream& stream = Require(memoryStream);
  if (!ParseSize(stream) || buffer_->Length() < packetSize_) return false;
  stream.SetPosition(0);
  stream.SetLength(packetSize_);
  buffer_->Read(stream.GetBuffer(), 0, packetSize_);
  isOK_ = true;
  state_ = ParserState::PacketSize;
  return true;
}

bool PacketParser::ParseInto(std::vector<uint8_t>& payload) {
  MemoryStream& stream = Require(memoryStream);
  // A payload that Parse completed earlier is delivered first, which keeps packets in order when
  // the two calls are mixed.
  if (isOK_) {
    payload = stream.ToArray();
    isOK_ = false;
    return true;
  }
  if (!ParseSize(stream) || buffer_->Length() < packetSize_) return false;
  payload.clear();
  buffer_->AppendTo(payload, packetSize_);
  state_ = ParserState::PacketSize;
  return true;
}

MemoryStream& PacketParser::GetPacket() {
  MemoryStream& stream = Require(memoryStream);
  isOK_ = false;
  return stream;
}

}  // namespace Keelson
