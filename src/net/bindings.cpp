// Script bindings of the network layer. Where the script's view differs from the native one, small
// adapters sit in between: payloads are ArrayBuffers (Send takes one, the read callback receives a
// fresh one per packet), byte arrays are the runtime's ByteArray, the list of channels to send is a
// live array of BigInt ids over the service's own list, and the service's stream pool is reached
// through a view that follows the service's weak handle.
#include "net/bindings.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/byte_helper.h"
#include "net/circular_buffer.h"
#include "net/error_code.h"
#include "net/memory_stream.h"
#include "net/memory_stream_pool.h"
#include "net/network_helper.h"
#include "net/one_thread_synchronization_context.h"
#include "net/packet.h"
#include "net/packet_parser.h"
#include "net/tchannel.h"
#include "net/time_helper.h"
#include "net/tservice.h"
#include "platform/jsrt/binding.h"

namespace Keelson {
namespace {

namespace js = keelson::js;
using Bytes = std::vector<uint8_t>;
using ServiceSingleton = SceneSingleton<TService>;

// ---- byte streams

int32_t ReadBytes(Stream& stream, Bytes& buffer, int32_t offset, int32_t count) {
  return stream.Read(buffer, offset, count);
}
void WriteBytes(Stream& stream, const Bytes& buffer, int32_t offset, int32_t count) {
  stream.Write(buffer, offset, count);
}

void BindStream(js::ClassBuilder<Stream>& c) {
  c.property<&Stream::CanRead>("CanRead")
      .property<&Stream::CanSeek>("CanSeek")
      .property<&Stream::CanWrite>("CanWrite")
      .property<&Stream::Length>("Length")
      .property<&Stream::Position, &Stream::SetPosition>("Position")
      .method<&Stream::Flush>("Flush")
      .method<&Stream::Seek>("Seek", {"offset", "origin"})
      .method<&Stream::SetLength>("SetLength", {"value"})
      .extensionMethod<&ReadBytes>("Read", {"buffer", "offset", "count"})
      .extensionMethod<&WriteBytes>("Write", {"buffer", "offset", "count"})
      .doc("", "A byte stream; the packet parser moves bytes between its two kinds")
      .doc("CanRead", "Whether Read is supported")
      .doc("CanSeek", "Whether Seek and Position are supported")
      .doc("CanWrite", "Whether Write is supported")
      .doc("Length", "The bytes held")
      .doc("Position", "Where the next read or write starts")
      .doc("Flush", "Writes out anything buffered")
      .doc("Seek", "Moves the position by offset from the origin; answers the new position")
      .doc("SetLength", "Cuts or grows the stream to value bytes")
      .doc("Read", "Copies up to count bytes into buffer from offset; answers how many were copied")
      .doc("Write", "Writes count bytes of buffer from offset");
}

void BindMemoryStream(js::ClassBuilder<MemoryStream>& c) {
  c.base<Stream>()
      .ctor<>()
      .ctor<int32_t>({"capacity"})
      .method<&MemoryStream::ToArray>("ToArray")
      .property<&MemoryStream::Capacity>("Capacity")
      .doc("", "A growable in-memory byte stream; a payload lies in it from offset 0 to its length")
      .doc("ToArray", "A copy of the bytes from offset 0 to the length")
      .doc("Capacity", "The bytes the backing array holds before it grows");
}

// Own Read and Write hide the stream's, so both forms of each are declared here.
void BindCircularBuffer(js::ClassBuilder<CircularBuffer>& c) {
  c.base<Stream>()
      .ctor<>()
      .method<&CircularBuffer::AddLast>("AddLast")
      .method<&CircularBuffer::RemoveFirst>("RemoveFirst")
      .method<js::Select<void(Stream&, int32_t)>(&CircularBuffer::Read)>("Read", {"stream", "count"})
      .extensionMethod<&ReadBytes>("Read", {"buffer", "offset", "count"})
      .method<js::Select<void(Stream&)>(&CircularBuffer::Write)>("Write", {"stream"})
      .extensionMethod<&WriteBytes>("Write", {"buffer", "offset", "count"})
      .property<&CircularBuffer::LastIndex, &CircularBuffer::SetLastIndex>("LastIndex")
      .property<&CircularBuffer::FirstIndex, &CircularBuffer::SetFirstIndex>("FirstIndex")
      .property<&CircularBuffer::First>("First")
      .property<&CircularBuffer::Last>("Last")
      .property<&CircularBuffer::ChunkSize, &CircularBuffer::SetChunkSize>("ChunkSize")
      .doc("", "A first-in first-out byte store of fixed-size chunks, reused once consumed")
      .doc("AddLast", "Appends a chunk, a reused one when there is one")
      .doc("RemoveFirst", "Moves the first chunk to the reuse cache")
      .doc("Read",
           "Moves count bytes into a stream (failing, consuming nothing, when fewer are held), or "
           "copies up to count into a byte array")
      .doc("Write", "Appends what a stream holds from its position, or count bytes of a byte array")
      .doc("LastIndex", "Bytes written into the last chunk")
      .doc("FirstIndex", "Bytes already consumed from the first chunk")
      .doc("First", "The first chunk")
      .doc("Last", "The last chunk")
      .doc("ChunkSize", "Every chunk's size; only the current value can be assigned");
}

// ---- framing

void BindPacket(js::ClassBuilder<Packet>& c) {
  c.constant("PacketSizeLength", Packet::PacketSizeLength)
      .constant("MinPacketSize", Packet::MinPacketSize)
      .constant("OpcodeIndex", Packet::OpcodeIndex)
      .constant("MessageIndex", Packet::MessageIndex)
      .doc("",
           "The wire format: a 4-byte big-endian size, then the payload (a 2-byte opcode and the message)")
      .doc("PacketSizeLength", "Bytes of the size field")
      .doc("MinPacketSize", "The smallest payload: the opcode alone")
      .doc("OpcodeIndex", "Where the opcode starts in a payload")
      .doc("MessageIndex", "Where the message starts in a payload");
}

// The payload's stream as the parser shares it, so a script never holds a borrowed pointer into a
// stream the parser may release.
std::shared_ptr<MemoryStream> GetPacket(PacketParser& parser) {
  parser.GetPacket();
  return parser.memoryStream;
}

void BindPacketParser(js::ClassBuilder<PacketParser>& c) {
  c.ctor<std::shared_ptr<CircularBuffer>, std::shared_ptr<MemoryStream>>({"buffer", "memoryStream"})
      .method<&PacketParser::Parse>("Parse")
      .extensionMethod<&GetPacket>("GetPacket")
      .property<&PacketParser::memoryStream>("memoryStream")
      .doc("", "Cuts complete payloads out of a receive buffer, one per Parse")
      .doc("Parse",
           "True when a payload is ready in the memory stream, false while more bytes are needed; "
           "throws on a size out of range")
      .doc("GetPacket",
           "The stream holding the payload from offset 0; the next completed Parse overwrites it")
      .doc("memoryStream", "The scratch stream payloads are written to; null once released");
}

// ---- channel

void Send(TChannel& channel, const js::ArrayBuffer& ab) { channel.Send(ab.bytes); }

// A script function assigned to readCallback: each payload is handed over as an ArrayBuffer.
struct ScriptReadCallback {
  std::function<void(js::ArrayBuffer)> script;
  void operator()(Bytes payload) const { script(js::ArrayBuffer{std::move(payload)}); }
};

std::function<void(js::ArrayBuffer)> GetReadCallback(const TChannel& channel) {
  // GCC 12 sees an uninitialised pointer inside std::function::target (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  if (const auto* fromScript = channel.readCallback.target<ScriptReadCallback>()) return fromScript->script;
#pragma GCC diagnostic pop
  if (!channel.readCallback) return {};
  return [native = channel.readCallback](js::ArrayBuffer ab) { native(std::move(ab.bytes)); };
}

void SetReadCallback(TChannel& channel, std::function<void(js::ArrayBuffer)> callback) {
  channel.readCallback = callback ? ReadCallback(ScriptReadCallback{std::move(callback)}) : ReadCallback();
}

void BindTChannel(js::ClassBuilder<TChannel>& c) {
  c.ctor<TService&>({"service"})
      .method<&TChannel::Connect>("Connect", {"address"})
      .extensionMethod<&Send>("Send", {"ab"})
      .method<&TChannel::StartSend>("StartSend")
      .method<&TChannel::SendAsync>("SendAsync", {"buffer", "offset", "count"})
      .method<&TChannel::StartRecv>("StartRecv")
      .method<&TChannel::RecvAsync>("RecvAsync", {"buffer", "offset", "count"})
      .method<&TChannel::Dispose>("Dispose")
      .property<&TChannel::Service>("Service")
      .property<&TChannel::Id, &TChannel::SetId>("Id")
      .property<&TChannel::IsSending>("IsSending")
      .property<&TChannel::Error, &TChannel::SetError>("Error")
      .property<&TChannel::RemoteAddress>("RemoteAddress")
      .property<&TChannel::errorCallback>("errorCallback", js::Params{"channel", "code"})
      .extensionProperty<&GetReadCallback, &SetReadCallback>("readCallback", js::Params{"payload"})
      .doc("", "One client TCP connection carrying length-prefixed packets")
      .doc("Connect", "Connects once to a literal IP address, ':' and a port; a bad address throws")
      .doc("Send",
           "Frames the payload for the service's next step; throws when disposed, too large or over "
           "the send buffer limit")
      .doc("StartSend", "Writes what is queued until the socket would block or the queue is empty")
      .doc("SendAsync", "One send of exactly that range of a chunk")
      .doc("StartRecv", "Reads until the socket would block, the frame's budget is spent or the read fails")
      .doc("RecvAsync", "One receive into that range of a chunk")
      .doc("Dispose", "Id becomes 0, the scratch stream goes back to the pool and the socket is shut down")
      .doc("Service", "The service that made the channel; null once it has been destroyed")
      .doc("Id", "The channel's id in its service; 0 once disposed")
      .doc("IsSending", "Whether a send is in flight")
      .doc("Error", "The last code passed to the error callback")
      .doc("RemoteAddress", "The address connected to")
      .doc("errorCallback",
           "Hears ErrorCode.ERR_SocketConnSucc, another ErrorCode value or a socket error number")
      .doc("readCallback",
           "Receives each payload (opcode first, no size field) as an ArrayBuffer of its own");
}

// ---- service

// The service's stream pool as scripts hold it. It follows the service's weak handle: a pool read
// from a service that has since been destroyed fails clearly instead of pointing into freed memory.
struct MemoryStreamPoolView {
  keelson::engine::Handle<TService> service;

  MemoryStreamPool& Pool() const {
    TService* owner = service.Get();
    if (!owner) throw std::runtime_error("MemoryStreamManager: its TService has been destroyed");
    return owner->MemoryStreamManager;
  }
  std::shared_ptr<MemoryStream> GetStream(int32_t capacity) const { return Pool().GetStream(capacity); }
  void Return(std::shared_ptr<MemoryStream> stream) const { Pool().Return(std::move(stream)); }
};

void BindMemoryStreamPool(js::ClassBuilder<MemoryStreamPoolView>& c) {
  c.method<&MemoryStreamPoolView::GetStream>("GetStream", {"capacity"})
      .method<&MemoryStreamPoolView::Return>("Return", {"stream"})
      .doc("", "Scratch streams the service's channels reuse; fails once its service has been destroyed")
      .doc("GetStream", "An empty stream with at least capacity bytes of backing array")
      .doc("Return", "Keeps the stream for reuse unless another holds it or the pool is full");
}

MemoryStreamPoolView MemoryStreamManagerOf(const TService& service) {
  return {keelson::engine::Handle<TService>(service.Id())};
}
// The service's own list, live: a push from script reaches the next step. It follows the service's
// weak handle, as the pool does.
js::LiveArray<int64_t> NeedStartSendChannel(const TService& service) {
  const keelson::engine::Handle<TService> handle(service.Id());
  const auto list = [handle]() -> std::vector<int64_t>& {
    TService* owner = handle.Get();
    if (!owner) throw std::runtime_error("needStartSendChannel: its TService has been destroyed");
    return owner->needStartSendChannel;
  };
  return {[list] { return list(); }, [list](std::vector<int64_t> ids) { list() = std::move(ids); }};
}
void SetNeedStartSendChannel(TService& service, js::ScriptArray<int64_t> ids) {
  service.needStartSendChannel = std::move(ids.items);
}

// No constructor: a service is a component on a scene object; scripts reach the one that exists
// through SceneSingleton<TService>.Instance.
void BindTService(js::ClassBuilder<TService>& c) {
  c.base<ServiceSingleton>()
      .method<&TService::GetChannel>("GetChannel")
      .method<&TService::MarkNeedStartSend>("MarkNeedStartSend", {"id"})
      .method<&TService::Remove>("Remove", {"id"})
      .method<&TService::Update>("Update")
      .extensionProperty<&MemoryStreamManagerOf>("MemoryStreamManager")
      .extensionProperty<&NeedStartSendChannel, &SetNeedStartSendChannel>("needStartSendChannel")
      .doc("",
           "The owner of every TCP channel; each step serves completions, pending receives and marked sends")
      .doc("GetChannel", "A new, unconnected channel registered under its id")
      .doc("MarkNeedStartSend", "Has the next step start a send on that channel")
      .doc("Remove", "Unregisters and disposes the channel; an unknown id does nothing")
      .doc("Update", "The per-frame step")
      .doc("MemoryStreamManager", "The pool of scratch streams")
      .doc("needStartSendChannel", "The ids of the channels whose send the next step starts");
}

// A component: "Engine.Component" comes from the engine's own registrations.
void BindServiceSingleton(js::ClassBuilder<ServiceSingleton>& c) {
  c.base<keelson::engine::Component>()
      .property<&ServiceSingleton::Instance>("Instance")
      .method<&ServiceSingleton::Startup>("Startup")
      .method<&ServiceSingleton::DestroySelf>("DestroySelf")
      .method<&ServiceSingleton::Dispose>("Dispose")
      .doc("", "A component that exists once for the whole run, under the scene object \"Boot\"")
      .doc("Instance", "The one instance, created on first use")
      .doc("Startup", "Does nothing: reading Instance to call it brings the service into being")
      .doc("DestroySelf", "Disposes the service, forgets it and destroys its object at the end of the frame")
      .doc("Dispose", "Releases what the service holds");
}

// ---- dispatcher

void Post(OneThreadSynchronizationContext& context, std::function<void()> callback) {
  if (!callback) throw std::invalid_argument("Post: the callback is null");
  context.Post(std::move(callback));
}

// The state travels with the callback as a native copy, so it can be any value the bindings convert:
// a string (or null), a number, a boolean, a BigInt or an ArrayBuffer.
template <class State>
void PostWithState(OneThreadSynchronizationContext& context, std::function<void(State)> callback,
                   State state) {
  if (!callback) throw std::invalid_argument("Post: the callback is null");
  context.Post([callback = std::move(callback), state = std::move(state)] { callback(state); });
}

// No constructor: there is one dispatcher for the whole process.
void BindSynchronizationContext(js::ClassBuilder<OneThreadSynchronizationContext>& c) {
  c.property<&OneThreadSynchronizationContext::SharedInstance>("Instance")
      .method<&OneThreadSynchronizationContext::Update>("Update")
      .extensionMethod<&Post>("Post", {{"callback", js::NotNull}})
      .extensionMethod<&PostWithState<std::optional<std::string>>>("Post", {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<double>>("Post", {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<bool>>("Post", {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<int64_t>>("Post", {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<js::ArrayBuffer>>("Post", {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .doc("", "The main thread's dispatcher for socket completions and task continuations")
      .doc("Instance", "The process's one dispatcher")
      .doc("Update", "Runs the queued work, oldest first")
      .doc("Post",
           "Runs the callback, with state when given: at once from the main thread, where scripts run");
}

void BindErrorCode(js::ClassBuilder<ErrorCode>& c) {
  c.ctor<>()
      .constant("ERR_SocketConnSucc", ErrorCode::ERR_SocketConnSucc)
      .constant("ERR_PeerDisconnect", ErrorCode::ERR_PeerDisconnect)
      .constant("ERR_SocketCantSend", ErrorCode::ERR_SocketCantSend)
      .constant("ERR_SocketError", ErrorCode::ERR_SocketError)
      .constant("ERR_SocketConnError", ErrorCode::ERR_SocketConnError)
      .doc("", "Codes a channel's error callback hears, beside socket error numbers")
      .doc("ERR_SocketConnSucc", "Connected")
      .doc("ERR_PeerDisconnect", "A receive or send moved 0 bytes")
      .doc("ERR_SocketCantSend", "A Send was refused: the send buffer is full")
      .doc("ERR_SocketError", "The peer sent a size out of range")
      .doc("ERR_SocketConnError", "Never raised by the host; for scripts");
}

// ---- helpers

// Script numbers match every overload, so scripts always reach the first (uint32).
template <class Number>
void WriteTo(Bytes& bytes, int32_t offset, Number num) {
  ByteHelper::WriteTo(bytes, offset, num);
}

void BindByteHelper(js::ClassBuilder<ByteHelper>& c) {
  c.method<js::Select<std::string(uint8_t)>(&ByteHelper::ToHex)>("ToHex", {"b"})
      .method<js::Select<std::string(const Bytes&)>(&ByteHelper::ToHex)>("ToHex", {"bytes"})
      .method<js::Select<std::string(const Bytes&, std::string_view)>(&ByteHelper::ToHex)>(
          "ToHex", {"bytes", "format"})
      .method<js::Select<std::string(const Bytes&, int32_t, int32_t)>(&ByteHelper::ToHex)>(
          "ToHex", {"bytes", "offset", "count"})
      .method<js::Select<std::string(const Bytes&)>(&ByteHelper::ToStr)>("ToStr", {"bytes"})
      .method<js::Select<std::string(const Bytes&, int32_t, int32_t)>(&ByteHelper::ToStr)>(
          "ToStr", {"bytes", "index", "count"})
      .method<js::Select<std::string(const Bytes&)>(&ByteHelper::Utf8ToStr)>("Utf8ToStr", {"bytes"})
      .method<js::Select<std::string(const Bytes&, int32_t, int32_t)>(&ByteHelper::Utf8ToStr)>(
          "Utf8ToStr", {"bytes", "index", "count"})
      .method<&WriteTo<uint32_t>>("WriteTo", {"bytes", "offset", "num"})
      .method<&WriteTo<int32_t>>("WriteTo", {"bytes", "offset", "num"})
      .method<&WriteTo<uint8_t>>("WriteTo", {"bytes", "offset", "num"})
      .method<&WriteTo<int16_t>>("WriteTo", {"bytes", "offset", "num"})
      .method<&WriteTo<uint16_t>>("WriteTo", {"bytes", "offset", "num"})
      .doc("", "Hex and text views of byte arrays, and little-endian integer writes")
      .doc("ToHex",
           "Two upper-case hex digits per byte, or each byte in a numeric format (\"X2\", \"D3\", ...)")
      .doc("ToStr", "The bytes as UTF-8 text; malformed sequences read as U+FFFD")
      .doc("Utf8ToStr", "The bytes as UTF-8 text; malformed sequences read as U+FFFD")
      .doc("WriteTo",
           "num as 4 little-endian bytes at offset; past the end the bytes that fit, then a throw");
}

void BindTimeHelper(js::ClassBuilder<TimeHelper>& c) {
  c.method<&TimeHelper::ClientNow>("ClientNow")
      .method<&TimeHelper::ClientNowSeconds>("ClientNowSeconds")
      .method<&TimeHelper::Now>("Now")
      .doc("", "Wall-clock time since 1970")
      .doc("ClientNow", "Milliseconds since 1970")
      .doc("ClientNowSeconds", "Seconds since 1970")
      .doc("Now", "Milliseconds since 1970, as ClientNow");
}

std::string AddressOf(const IPEndPoint& endPoint) { return endPoint.Address().to_string(); }

void BindIPEndPoint(js::ClassBuilder<IPEndPoint>& c) {
  c.method<&IPEndPoint::ToString>("ToString")
      .property<&IPEndPoint::Port>("Port")
      .extensionProperty<&AddressOf>("Address")
      .doc("", "An IP address and a port")
      .doc("ToString", "\"address:port\", IPv6 in brackets")
      .doc("Port", "The port")
      .doc("Address", "The address as text");
}

void BindNetworkHelper(js::ClassBuilder<NetworkHelper>& c) {
  c.ctor<>()
      .method<&NetworkHelper::GetAddressIPs>("GetAddressIPs")
      .method<js::Select<IPEndPoint(std::string_view, int32_t)>(&NetworkHelper::ToIPEndPoint)>(
          "ToIPEndPoint", {"host", "port"})
      .method<js::Select<IPEndPoint(std::string_view)>(&NetworkHelper::ToIPEndPoint)>("ToIPEndPoint",
                                                                                      {"address"})
      .method<&NetworkHelper::RequestWebHttpGet>("RequestWebHttpGet", {"url", "timeOut"})
      .doc("", "Local addresses, host-and-port parsing and a one-shot HTTP GET")
      .doc("GetAddressIPs", "The addresses of every interface that is up, loopback last")
      .doc("ToIPEndPoint", "host (a literal IP address) and port, or \"host:port\" split at the last ':'")
      .doc("RequestWebHttpGet",
           "The body as text; errors, time-outs (whole seconds, 0 for none) and HTTP errors "
           "are logged and give \"\"");
}

}  // namespace

void RegisterNetTypes(js::TypeRegistry& registry) {
  js::AddType<Stream>(registry, "Keelson.Stream", &BindStream);
  js::AddType<MemoryStream>(registry, "Keelson.MemoryStream", &BindMemoryStream);
  js::AddType<CircularBuffer>(registry, "Keelson.CircularBuffer", &BindCircularBuffer);
  js::AddType<Packet>(registry, "Keelson.Packet", &BindPacket);
  js::AddType<PacketParser>(registry, "Keelson.PacketParser", &BindPacketParser);
  js::AddType<TChannel>(registry, "Keelson.TChannel", &BindTChannel);
  js::AddType<TService>(registry, "Keelson.TService", &BindTService);
  js::AddType<ServiceSingleton>(registry, "SceneSingleton<TService>", &BindServiceSingleton);
  js::AddType<MemoryStreamPoolView>(registry, "Keelson.MemoryStreamPool", &BindMemoryStreamPool);
  js::AddType<OneThreadSynchronizationContext>(registry, "Keelson.OneThreadSynchronizationContext",
                                               &BindSynchronizationContext);
  js::AddType<ErrorCode>(registry, "Keelson.ErrorCode", &BindErrorCode);
  js::AddType<ByteHelper>(registry, "Keelson.ByteHelper", &BindByteHelper);
  js::AddType<TimeHelper>(registry, "Keelson.TimeHelper", &BindTimeHelper);
  js::AddType<IPEndPoint>(registry, "Keelson.IPEndPoint", &BindIPEndPoint);
  js::AddType<NetworkHelper>(registry, "Keelson.NetworkHelper", &BindNetworkHelper);
}

}  // namespace Keelson
