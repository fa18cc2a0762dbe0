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
  // The call goes through Stream&, so name lookup starts in Stream and finds the byte-array form
  // even for a CircularBuffer, whose own Read would hide it. That is why this one adapter serves
  // both bindings. The result can be below count, so a caller must use the returned number, not
  // count, as the bytes filled in.
  return stream.Read(buffer, offset, count);
}
// The counterpart of ReadBytes, shared in the same way by the Stream and CircularBuffer bindings.
// The buffer is const here because bytes only leave it; nothing is returned, so there is no
// partial count for a script to check.
void WriteBytes(Stream& stream, const Bytes& buffer, int32_t offset, int32_t count) {
  stream.Write(buffer, offset, count);
}

// Registers no constructor, so a script obtains a Stream only as one of the concrete kinds. Read
// and Write are bound through the free adapters above, which fix the buffer type to the byte
// vector that scripts see as ByteArray.
void BindStream(js::ClassBuilder<Stream>& c) {
  c.property<&Stream::CanRead>("CanRead", "Whether Read is supported")
      .property<&Stream::CanSeek>("CanSeek", "Whether Seek and Position are supported")
      .property<&Stream::CanWrite>("CanWrite", "Whether Write is supported")
      .property<&Stream::Length>("Length", "The bytes held")
      .property<&Stream::Position, &Stream::SetPosition>("Position", "Where the next read or write starts")
      .method<&Stream::Flush>("Flush", {}, "Writes out anything buffered")
      .method<&Stream::Seek>("Seek", {"offset", "origin"},
                             "Moves the position by offset from the origin; answers the new position")
      .method<&Stream::SetLength>("SetLength", {"value"}, "Cuts or grows the stream to value bytes")
      .extensionMethod<&ReadBytes>(
          "Read", {"buffer", "offset", "count"},
          "Copies up to count bytes into buffer from offset; answers how many were copied")
      .extensionMethod<&WriteBytes>("Write", {"buffer", "offset", "count"},
                                    "Writes count bytes of buffer from offset")
      .doc("A byte stream; the packet parser moves bytes between its two kinds");
}

void BindMemoryStream(js::ClassBuilder<MemoryStream>& c) {
  // Naming Stream as the base lets the members registered in BindStream stand for this type too,
  // so only the additions are listed. Capacity and Length differ: a stream made with capacity 64
  // has room for 64 bytes before it grows, while Length counts the bytes actually held.
  c.base<Stream>()
      .ctor<>()
      .ctor<int32_t>({"capacity"})
      .method<&MemoryStream::ToArray>("ToArray", {}, "A copy of the bytes from offset 0 to the length")
      .property<&MemoryStream::Capacity>("Capacity", "The bytes the backing array holds before it grows")
      .doc("A growable in-memory byte stream; a payload lies in it from offset 0 to its length");
}

// Own Read and Write hide the stream's, so both forms of each are declared here.
void BindCircularBuffer(js::ClassBuilder<CircularBuffer>& c) {
  // Each js::Select names one signature, since &CircularBuffer::Read and &CircularBuffer::Write
  // are overloaded and ambiguous on their own. The two forms of Read behave differently on a
  // shortage: with 3 bytes held and a count of 5, the stream form fails and leaves all 3 in place,
  // while the byte-array form copies 3 and answers 3. The help text on the first form of each pair
  // covers both.
  c.base<Stream>()
      .ctor<>()
      .method<&CircularBuffer::AddLast>("AddLast", {}, "Appends a chunk, a reused one when there is one")
      .method<&CircularBuffer::RemoveFirst>("RemoveFirst", {}, "Moves the first chunk to the reuse cache")
      .method<js::Select<void(Stream&, int32_t)>(&CircularBuffer::Read)>(
          "Read", {"stream", "count"},
          "Moves count bytes into a stream (failing, consuming nothing, when fewer are held), or "
          "copies up to count into a byte array")
      .extensionMethod<&ReadBytes>("Read", {"buffer", "offset", "count"})
      .method<js::Select<void(Stream&)>(&CircularBuffer::Write)>(
          "Write", {"stream"},
          "Appends what a stream holds from its position, or count bytes of a byte array")
      .extensionMethod<&WriteBytes>("Write", {"buffer", "offset", "count"})
      .property<&CircularBuffer::LastIndex, &CircularBuffer::SetLastIndex>(
          "LastIndex", "Bytes written into the last chunk")
      .property<&CircularBuffer::FirstIndex, &CircularBuffer::SetFirstIndex>(
          "FirstIndex", "Bytes already consumed from the first chunk")
      .property<&CircularBuffer::First>("First", "The first chunk")
      .property<&CircularBuffer::Last>("Last", "The last chunk")
      .property<&CircularBuffer::ChunkSize, &CircularBuffer::SetChunkSize>(
          "ChunkSize", "Every chunk's size; only the current value can be assigned")
      .doc("A first-in first-out byte store of fixed-size chunks, reused once consumed");
}

// ---- framing

void BindPacket(js::ClassBuilder<Packet>& c) {
  // Only constants are exposed, so a script can take a payload apart without repeating the
  // numbers. A message of 10 bytes makes a payload of 12 with its opcode, and 16 bytes on the wire
  // with the size field. OpcodeIndex and MessageIndex count from the start of the payload, not
  // from the size field.
  c.constant("PacketSizeLength", Packet::PacketSizeLength, "Bytes of the size field")
      .constant("MinPacketSize", Packet::MinPacketSize, "The smallest payload: the opcode alone")
      .constant("OpcodeIndex", Packet::OpcodeIndex, "Where the opcode starts in a payload")
      .constant("MessageIndex", Packet::MessageIndex, "Where the message starts in a payload")
      .doc("The wire format: a 4-byte big-endian size, then the payload (a 2-byte opcode and the message)");
}

// The payload's stream as the parser shares it, so a script never holds a borrowed pointer into a
// stream the parser may release.
std::shared_ptr<MemoryStream> GetPacket(PacketParser& parser) {
  // The native result is dropped on purpose: the call is kept for what it does to the parser, and
  // the script gets the shared pointer below instead.
  parser.GetPacket();
  // Returning a copy of the shared pointer makes the script a co-owner. The stream then outlives a
  // release by the parser, but its contents are not frozen, as the next completed Parse writes
  // into the same stream.
  return parser.memoryStream;
}

// A script loops on Parse until it answers false and must use or copy each payload before the next
// round, because all payloads pass through one scratch stream. Both constructor arguments are
// shared pointers, so the parser and the script can hold the same buffer and stream at once.
void BindPacketParser(js::ClassBuilder<PacketParser>& c) {
  c.ctor<std::shared_ptr<CircularBuffer>, std::shared_ptr<MemoryStream>>({"buffer", "memoryStream"})
      .method<&PacketParser::Parse>(
          "Parse", {},
          "True when a payload is ready in the memory stream, false while more bytes are needed; "
          "throws on a size out of range")
      .extensionMethod<&GetPacket>(
          "GetPacket", {},
          "The stream holding the payload from offset 0; the next completed Parse overwrites it")
      .property<&PacketParser::memoryStream>("memoryStream",
                                             "The scratch stream payloads are written to; null once released")
      .doc("Cuts complete payloads out of a receive buffer, one per Parse");
}

// ---- channel

void Send(TChannel& channel, const js::ArrayBuffer& ab) { channel.Send(ab.bytes); }

// A script function assigned to readCallback: each payload is handed over as an ArrayBuffer.
struct ScriptReadCallback {
  // Never empty when built by SetReadCallback, which checks first. This is a named type rather
  // than a lambda so that GetReadCallback can recognise it inside the channel's callback and hand
  // back the script's own function.
  std::function<void(js::ArrayBuffer)> script;
  // The payload is taken by value and moved on, so the adapter itself adds no copy of the bytes
  // and the script gets a buffer nobody else writes to.
  void operator()(Bytes payload) const { script(js::ArrayBuffer{std::move(payload)}); }
};

// Reading the property has three outcomes: a function set from script comes back unwrapped, an
// unset callback comes back empty, and a native one comes back inside an adapter that takes an
// ArrayBuffer. Without the first case, each read and reassignment from script would add another
// layer of wrapping.
std::function<void(js::ArrayBuffer)> GetReadCallback(const TChannel& channel) {
  // GCC 12 sees an uninitialised pointer inside std::function::target (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  if (const auto* fromScript = channel.readCallback.target<ScriptReadCallback>()) return fromScript->script;
#pragma GCC diagnostic pop
  // Must come before the wrapping below: a lambda around an empty function would look set to the
  // script and throw std::bad_function_call when called.
  if (!channel.readCallback) return {};
  // Captures a copy of the native callback, not the channel. The returned function therefore stays
  // callable after the channel is gone, and it keeps calling the old callback if readCallback is
  // assigned again later.
  return [native = channel.readCallback](js::ArrayBuffer ab) { native(std::move(ab.bytes)); };
}

// Clearing from script has to leave a truly empty ReadCallback. Wrapping an empty function would
// produce a callback that tests as set and then throws on the first payload. The emptiness test
// runs before the move, as a moved-from function can no longer be relied on to tell.
void SetReadCallback(TChannel& channel, std::function<void(js::ArrayBuffer)> callback) {
  channel.readCallback = callback ? ReadCallback(ScriptReadCallback{std::move(callback)}) : ReadCallback();
}

// Send and readCallback go through the adapters above because their payloads change type at the
// border; the other members are bound directly. The callback code mixes two ranges, ErrorCode
// values and socket error numbers, and success is reported through it too, so a script must
// compare with ERR_SocketConnSucc before treating a code as a failure.
void BindTChannel(js::ClassBuilder<TChannel>& c) {
  c.ctor<TService&>({"service"})
      .method<&TChannel::Connect>(
          "Connect", {"address"},
          "Connects once to a literal IP address, ':' and a port; a bad address throws")
      .extensionMethod<&Send>(
          "Send", {"ab"},
          "Frames the payload for the service's next step; throws when disposed, too large or over "
          "the send buffer limit")
      .method<&TChannel::StartSend>(
          "StartSend", {}, "Writes what is queued until the socket would block or the queue is empty")
      .method<&TChannel::SendAsync>("SendAsync", {"buffer", "offset", "count"},
                                    "One send of exactly that range of a chunk")
      .method<&TChannel::StartRecv>(
          "StartRecv", {},
          "Reads until the socket would block, the frame's budget is spent or the read fails")
      .method<&TChannel::RecvAsync>("RecvAsync", {"buffer", "offset", "count"},
                                    "One receive into that range of a chunk")
      .method<&TChannel::Dispose>(
          "Dispose", {}, "Id becomes 0, the scratch stream goes back to the pool and the socket is shut down")
      .property<&TChannel::Service>("Service",
                                    "The service that made the channel; null once it has been destroyed")
      .property<&TChannel::Id, &TChannel::SetId>("Id", "The channel's id in its service; 0 once disposed")
      .property<&TChannel::IsSending>("IsSending", "Whether a send is in flight")
      .property<&TChannel::Error, &TChannel::SetError>("Error", "The last code passed to the error callback")
      .property<&TChannel::RemoteAddress>("RemoteAddress", "The address connected to")
      .property<&TChannel::errorCallback>(
          "errorCallback", js::Params{"channel", "code"},
          "Hears ErrorCode.ERR_SocketConnSucc, another ErrorCode value or a socket error number")
      .extensionProperty<&GetReadCallback, &SetReadCallback>(
          "readCallback", js::Params{"payload"},
          "Receives each payload (opcode first, no size field) as an ArrayBuffer of its own")
      .doc("One client TCP connection carrying length-prefixed packets");
}

// ---- service

// The service's stream pool as scripts hold it. It follows the service's weak handle: a pool read
// from a service that has since been destroyed fails clearly instead of pointing into freed memory.
struct MemoryStreamPoolView {
  // Not an owner: holding a view in script does not keep the service alive.
  keelson::engine::Handle<TService> service;

  // Looks the service up again on every call, so destruction between two uses of one view is
  // noticed. The reference points into the service itself and should be used at once, never
  // stored. The const covers only the handle; the pool that comes back can be changed.
  MemoryStreamPool& Pool() const {
    TService* owner = service.Get();
    if (!owner) throw std::runtime_error("MemoryStreamManager: its TService has been destroyed");
    return owner->MemoryStreamManager;
  }
  std::shared_ptr<MemoryStream> GetStream(int32_t capacity) const { return Pool().GetStream(capacity); }
  // The stream is moved along instead of copied because the pool refuses a stream that someone
  // else still holds; a copy left in this call would count as such a holder.
  void Return(std::shared_ptr<MemoryStream> stream) const { Pool().Return(std::move(stream)); }
};

// Registered without a constructor, since a view makes sense only when tied to a service; scripts
// get one from TService.MemoryStreamManager.
void BindMemoryStreamPool(js::ClassBuilder<MemoryStreamPoolView>& c) {
  c.method<&MemoryStreamPoolView::GetStream>("GetStream", {"capacity"},
                                             "An empty stream with at least capacity bytes of backing array")
      .method<&MemoryStreamPoolView::Return>(
          "Return", {"stream"}, "Keeps the stream for reuse unless another holds it or the pool is full")
      .doc("Scratch streams the service's channels reuse; fails once its service has been destroyed");
}

// Builds a fresh view on each read. Two reads give separate views, but both lead to the same pool
// while the service lives.
MemoryStreamPoolView MemoryStreamManagerOf(const TService& service) {
  return {keelson::engine::Handle<TService>(service.Id())};
}
// The service's own list, live: a push from script reaches the next step. It follows the service's
// weak handle, as the pool does.
js::LiveArray<int64_t> NeedStartSendChannel(const TService& service) {
  // The handle is copied into the lambdas below; capturing the service by reference would dangle
  // once a script kept the array longer than the service.
  const keelson::engine::Handle<TService> handle(service.Id());
  // The return type is spelled out because a lambda would otherwise deduce a plain vector and
  // return a copy, and the assignment in the setter below would change that temporary instead of
  // the service's list.
  const auto list = [handle]() -> std::vector<int64_t>& {
    TService* owner = handle.Get();
    if (!owner) throw std::runtime_error("needStartSendChannel: its TService has been destroyed");
    return owner->needStartSendChannel;
  };
  // The first function deduces its return type, so it yields a copy of the list; changes reach the
  // service only through the second, which replaces the whole list. With {5} stored, adding 7
  // means storing {5, 7}, not just {7}.
  return {[list] { return list(); }, [list](std::vector<int64_t> ids) { list() = std::move(ids); }};
}
// Assignment replaces the list, so ids marked earlier and absent from the new array lose their
// pending send. To add one channel, a script uses MarkNeedStartSend or pushes onto the live array.
void SetNeedStartSendChannel(TService& service, js::ScriptArray<int64_t> ids) {
  service.needStartSendChannel = std::move(ids.items);
}

// No constructor: a service is a component on a scene object; scripts reach the one that exists
// through SceneSingleton<TService>.Instance.
void BindTService(js::ClassBuilder<TService>& c) {
  // Instance, Startup, DestroySelf and Dispose come from the singleton base. The two extension
  // properties return objects that follow the weak handle, so a script may keep them, but using
  // them after the service is destroyed throws.
  c.base<ServiceSingleton>()
      .method<&TService::GetChannel>("GetChannel", {}, "A new, unconnected channel registered under its id")
      .method<&TService::MarkNeedStartSend>("MarkNeedStartSend", {"id"},
                                            "Has the next step start a send on that channel")
      .method<&TService::Remove>("Remove", {"id"},
                                 "Unregisters and disposes the channel; an unknown id does nothing")
      .method<&TService::Update>("Update", {}, "The per-frame step")
      .extensionProperty<&MemoryStreamManagerOf>("MemoryStreamManager", "The pool of scratch streams")
      .extensionProperty<&NeedStartSendChannel, &SetNeedStartSendChannel>(
          "needStartSendChannel", "The ids of the channels whose send the next step starts")
      .doc("The owner of every TCP channel; each step serves completions, pending receives and marked sends");
}

// A component: "Engine.Component" comes from the engine's own registrations.
void BindServiceSingleton(js::ClassBuilder<ServiceSingleton>& c) {
  // Reading Instance has a side effect, creating the service when there is none, so it cannot
  // serve as a test for whether one exists.
  c.base<keelson::engine::Component>()
      .property<&ServiceSingleton::Instance>("Instance", "The one instance, created on first use")
      .method<&ServiceSingleton::Startup>(
          "Startup", {}, "Does nothing: reading Instance to call it brings the service into being")
      .method<&ServiceSingleton::DestroySelf>(
          "DestroySelf", {},
          "Disposes the service, forgets it and destroys its object at the end of the frame")
      .method<&ServiceSingleton::Dispose>("Dispose", {}, "Releases what the service holds")
      .doc("A component that exists once for the whole run, under the scene object \"Boot\"");
}

// ---- dispatcher

void Post(OneThreadSynchronizationContext& context, std::function<void()> callback) {
  // Checked here so that the error surfaces at the Post call; an empty function queued for later
  // would throw only when run, far from the code that passed it.
  if (!callback) throw std::invalid_argument("Post: the callback is null");
  context.Post(std::move(callback));
}

// The state travels with the callback as a native copy, so it can be any value the bindings convert:
// a string (or null), a number, a boolean, a BigInt or an ArrayBuffer.
template <class State>
void PostWithState(OneThreadSynchronizationContext& context, std::function<void(State)> callback,
                   State state) {
  if (!callback) throw std::invalid_argument("Post: the callback is null");
  // The lambda owns both callback and state, so neither depends on the caller's variables if the
  // work runs later. Its captures are const, so the callback receives a copy of the state.
  context.Post([callback = std::move(callback), state = std::move(state)] { callback(state); });
}

// No constructor: there is one dispatcher for the whole process.
void BindSynchronizationContext(js::ClassBuilder<OneThreadSynchronizationContext>& c) {
  // Every Post overload shares one script name and is told apart by its arguments. PostWithState
  // needs a concrete type, hence one registration per kind of state; supporting another kind means
  // adding one more instantiation here.
  c.property<&OneThreadSynchronizationContext::SharedInstance>("Instance", "The process's one dispatcher")
      .method<&OneThreadSynchronizationContext::Update>("Update", {}, "Runs the queued work, oldest first")
      .extensionMethod<&Post>(
          "Post", {{"callback", js::NotNull}},
          "Runs the callback, with state when given: at once from the main thread, where scripts run")
      .extensionMethod<&PostWithState<std::optional<std::string>>>(
          "Post", {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<double>>("Post",
                                               {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<bool>>("Post",
                                             {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<int64_t>>("Post",
                                                {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .extensionMethod<&PostWithState<js::ArrayBuffer>>(
          "Post", {{"callback", js::Params{"state"}, js::NotNull}, "state"})
      .doc("The main thread's dispatcher for socket completions and task continuations");
}

void BindErrorCode(js::ClassBuilder<ErrorCode>& c) {
  c.ctor<>()
      .constant("ERR_SocketConnSucc", ErrorCode::ERR_SocketConnSucc, "Connected")
      .constant("ERR_PeerDisconnect", ErrorCode::ERR_PeerDisconnect, "A receive or send moved 0 bytes")
      .constant("ERR_SocketCantSend", ErrorCode::ERR_SocketCantSend,
                "A Send was refused: the send buffer is full")
      .constant("ERR_SocketError", ErrorCode::ERR_SocketError, "The peer sent a size out of range")
      .constant("ERR_SocketConnError", ErrorCode::ERR_SocketConnError,
                "Never raised by the host; for scripts")
      .doc("Codes a channel's error callback hears, beside socket error numbers");
}

// ---- helpers

// Script numbers match every overload, so scripts always reach the first (uint32).
template <class Number>
void WriteTo(Bytes& bytes, int32_t offset, Number num) {
  // The Number type picks the native overload and with it how many bytes are written. As uint32,
  // 258 at offset 0 becomes 2, 1, 0, 0. At offset 2 of a 4-byte array only 2, 1 fit; they are
  // written before the throw, so a caught error still leaves the array changed.
  ByteHelper::WriteTo(bytes, offset, num);
}

// Keep the uint32 form of WriteTo ahead of the others: script numbers take the first match, so
// moving the uint8 form up would make scripts write one byte instead of four. ToHex of the bytes 1
// and 171 gives "01AB", leading zeros included.
void BindByteHelper(js::ClassBuilder<ByteHelper>& c) {
  c.method<js::Select<std::string(uint8_t)>(&ByteHelper::ToHex)>(
       "ToHex", {"b"},
       "Two upper-case hex digits per byte, or each byte in a numeric format (\"X2\", \"D3\", ...)")
      .method<js::Select<std::string(const Bytes&)>(&ByteHelper::ToHex)>("ToHex", {"bytes"})
      .method<js::Select<std::string(const Bytes&, std::string_view)>(&ByteHelper::ToHex)>(
          "ToHex", {"bytes", "format"})
      .method<js::Select<std::string(const Bytes&, int32_t, int32_t)>(&ByteHelper::ToHex)>(
          "ToHex", {"bytes", "offset", "count"})
      .method<js::Select<std::string(const Bytes&)>(&ByteHelper::ToStr)>(
          "ToStr", {"bytes"}, "The bytes as UTF-8 text; malformed sequences read as U+FFFD")
      .method<js::Select<std::string(const Bytes&, int32_t, int32_t)>(&ByteHelper::ToStr)>(
          "ToStr", {"bytes", "index", "count"})
      .method<js::Select<std::string(const Bytes&)>(&ByteHelper::Utf8ToStr)>(
          "Utf8ToStr", {"bytes"}, "The bytes as UTF-8 text; malformed sequences read as U+FFFD")
      .method<js::Select<std::string(const Bytes&, int32_t, int32_t)>(&ByteHelper::Utf8ToStr)>(
          "Utf8ToStr", {"bytes", "index", "count"})
      .method<&WriteTo<uint32_t>>(
          "WriteTo", {"bytes", "offset", "num"},
          "num as 4 little-endian bytes at offset; past the end the bytes that fit, then a throw")
      .method<&WriteTo<int32_t>>("WriteTo", {"bytes", "offset", "num"})
      .method<&WriteTo<uint8_t>>("WriteTo", {"bytes", "offset", "num"})
      .method<&WriteTo<int16_t>>("WriteTo", {"bytes", "offset", "num"})
      .method<&WriteTo<uint16_t>>("WriteTo", {"bytes", "offset", "num"})
      .doc("Hex and text views of byte arrays, and little-endian integer writes");
}

// The units differ by a factor of 1000: 1700000000000 from ClientNow corresponds to 1700000000
// from ClientNowSeconds. Wall-clock time can jump when the system clock is set, so differences
// between two readings are not a dependable measure of elapsed time.
void BindTimeHelper(js::ClassBuilder<TimeHelper>& c) {
  c.method<&TimeHelper::ClientNow>("ClientNow", {}, "Milliseconds since 1970")
      .method<&TimeHelper::ClientNowSeconds>("ClientNowSeconds", {}, "Seconds since 1970")
      .method<&TimeHelper::Now>("Now", {}, "Milliseconds since 1970, as ClientNow")
      .doc("Wall-clock time since 1970");
}

std::string AddressOf(const IPEndPoint& endPoint) { return endPoint.Address().to_string(); }

// There is no constructor; among the types bound here, scripts get an end point from
// NetworkHelper.ToIPEndPoint or TChannel.RemoteAddress. ToString puts IPv6 in brackets, as in
// "[::1]:7000", so that the port's colon stands apart from those of the address.
void BindIPEndPoint(js::ClassBuilder<IPEndPoint>& c) {
  c.method<&IPEndPoint::ToString>("ToString", {}, "\"address:port\", IPv6 in brackets")
      .property<&IPEndPoint::Port>("Port", "The port")
      .extensionProperty<&AddressOf>("Address", "The address as text")
      .doc("An IP address and a port");
}

void BindNetworkHelper(js::ClassBuilder<NetworkHelper>& c) {
  c.ctor<>()
      .method<&NetworkHelper::GetAddressIPs>("GetAddressIPs", {},
                                             "The addresses of every interface that is up, loopback last")
      .method<js::Select<IPEndPoint(std::string_view, int32_t)>(&NetworkHelper::ToIPEndPoint)>(
          "ToIPEndPoint", {"host", "port"},
          "host (a literal IP address) and port, or \"host:port\" split at the last ':'")
      .method<js::Select<IPEndPoint(std::string_view)>(&NetworkHelper::ToIPEndPoint)>("ToIPEndPoint",
                                                                                      {"address"})
      .method<&NetworkHelper::RequestWebHttpGet>(
          "RequestWebHttpGet", {"url", "timeOut"},
          "The body as text; errors, time-outs (whole seconds, 0 for none) and HTTP errors "
          "are logged and give \"\"")
      .doc("Local addresses, host-and-port parsing and a one-shot HTTP GET");
}

}  // namespace

// Pairs each native type with its script name and the function that describes it. The names are
// what scripts refer to, so changing one breaks them. A new type needs both a Bind function and a
// line here.
void RegisterNetTypes(js::TypeRegistry& registry) {
  js::AddType<Stream>(registry, "Keelson.Stream", &BindStream);
  js::AddType<MemoryStream>(registry, "Keelson.MemoryStream", &BindMemoryStream);
  js::AddType<CircularBuffer>(registry, "Keelson.CircularBuffer", &BindCircularBuffer);
  js::AddType<Packet>(registry, "Keelson.Packet", &BindPacket);
  js::AddType<PacketParser>(registry, "Keelson.PacketParser", &BindPacketParser);
  js::AddType<TChannel>(registry, "Keelson.TChannel", &BindTChannel);
  js::AddType<TService>(registry, "Keelson.TService", &BindTService);
  js::AddType<ServiceSingleton>(registry, "SceneSingleton<TService>", &BindServiceSingleton);
  // Registers the view under the pool's name, so scripts work with a MemoryStreamPool without ever
  // holding the native one.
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
