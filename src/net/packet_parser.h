#pragma once
// Cuts complete payloads out of a channel's receive buffer, one per Parse() call. A size field outside
// MinPacketSize..MaxPacketSize throws; the channel then abandons the connection, so the parser is never
// resumed after a framing error.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/circular_buffer.h"
#include "net/memory_stream.h"
#include "net/packet.h"

namespace Keelson {

class PacketParser {
 public:
  PacketParser(std::shared_ptr<CircularBuffer> buffer, std::shared_ptr<MemoryStream> memoryStream);

  // True when a payload sits in the memory stream (a payload not yet taken is reported again, consuming
  // nothing); false when more bytes are needed.
  bool Parse();
  // The payload occupies the stream from offset 0 to its length; it is overwritten by the next Parse()
  // that completes a packet.
  MemoryStream& GetPacket();
  // Parse and GetPacket in one, for the channel: a completed payload replaces the content of
  // `payload`, copied once from the buffer, and the memory stream keeps only the size field.
  bool ParseInto(std::vector<uint8_t>& payload);

  // Scratch stream for payloads, supplied by the owner; null once the owner has released it.
  std::shared_ptr<MemoryStream> memoryStream;

  ParserState State() const { return state_; }

 private:
  // Reads and checks the size field when one is due; false while more bytes are needed for it.
  bool ParseSize(MemoryStream& stream);

  std::shared_ptr<CircularBuffer> buffer_;
  int32_t packetSize_ = 0;
  ParserState state_ = ParserState::PacketSize;
  bool isOK_ = false;
};

}  // namespace Keelson
