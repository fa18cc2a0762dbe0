// The network layer as scripts see it: a real script environment with the net types, a running
// engine (the service is a scene singleton), and keelson-harbor on loopback as the far end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "harbor_process.h"
#include "js_test_support.h"
#include "loopback_peer.h"
#include "net/bindings.h"
#include "net/tchannel.h"
#include "net/tservice.h"
#include "platform/engine/engine.h"
#include "platform/jsrt/engine_bindings.h"
#include "platform/jsrt/typings.h"
#include "support/frames_until.h"

namespace Keelson {
namespace {

using ::testing::HasSubstr;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::StartsWith;

// Helpers the snippets share: byte arrays from numbers, and hex views of buffers.
constexpr const char* kPrelude = R"(
  var K = native.Keelson;
  var service = native['SceneSingleton<TService>'].Instance;
  function bytes(...values) {
    const b = new native.ByteArray(values.length);
    values.forEach((v, i) => { b[i] = v; });
    return b;
  }
  function hex(buffer) {
    const view = buffer instanceof ArrayBuffer ? new Uint8Array(buffer) : buffer.ToArray();
    return Array.from(view, (b) => b.toString(16).padStart(2, '0')).join(' ');
  }
)";

class NetBindings : public keelson::js::testing::ScriptTest {
 protected:
  void SetUp() override {
    // The net types build on the engine's: in script a TService is an Engine.Component.
    Start([](keelson::js::TypeRegistry& registry) {
      keelson::js::RegisterEngineTypes(registry);
      RegisterNetTypes(registry);
    });
    // The prelude's var and function declarations are globals, so later snippets can use them.
    // Reading Instance here also means that the service exists before a test starts.
    Eval(kPrelude);
  }
  // The script's channels and callbacks go before the engine and its service.
  void TearDown() override { env.reset(); }

  // Runs frames (socket completions, then promise jobs) until `condition` holds in script; bounded,
  // so that a lost event fails the test instead of hanging it.
  void PumpUntil(const std::string& condition) {
    // Eval returns text, so the condition has to evaluate to the boolean true. A merely truthy
    // value such as a length of 3 would never end the wait.
    if (!keelson::testing::FramesUntil([&] { Frame(); }, [&] { return Eval(condition) == "true"; }))
      FAIL() << "never happened: " << condition;
  }
  // For checks that something does not happen: time for anything in flight to arrive.
  void PumpFrames(int frames) {
    // Each turn sleeps at least a millisecond, so 20 frames leave at least 20 ms for a late event.
    for (int i = 0; i < frames; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The step comes first, so that promises settled by its completions can run their jobs in the
  // same frame.
  void Frame() {
    engine.Step(0.001);
    Tick();
  }

  // A channel whose callbacks record what they see in the script array `events`.
  void OpenRecordingChannel() {
    // Events are kept as text in order of arrival, so one join compares both content and order. A
    // wrong channel or a payload that is no ArrayBuffer adds a remark to the text and so fails the
    // comparison. The variables are globals, for the snippets that follow.
    Eval(R"(
      var events = [];
      var ch = service.GetChannel();
      ch.errorCallback = (c, code) => events.push('code ' + code + (c === ch ? '' : ' (another channel)'));
      ch.readCallback = (ab) => events.push('read ' + (ab instanceof ArrayBuffer ? '' : '(no ArrayBuffer) ') + hex(ab));
    )");
  }

  // Constructed before SetUp runs, so the prelude finds a running engine when it asks for the
  // service.
  keelson::engine::Engine engine;
};

TEST_F(NetBindings, ChannelConnectsSendsAndReceivesTheEchoThroughScriptCallbacks) {
  harbor::HarborProcess harbor;
  OpenRecordingChannel();
  // Sent before the connect, from a view into a larger buffer: only the view's bytes leave.
  Eval(
      "var wire = new Uint8Array([9, 9, 1, 0, 0x68, 0x69, 9]);"
      "ch.Send(wire.subarray(2, 6));"
      "ch.Connect('" +
      harbor.Address() + "');");
  // The connect report and the echo. The payload sent early has to wait in the channel until the
  // connection stands.
  PumpUntil("events.length >= 2");
  // The view covers 01 00 68 69, opcode 1 and "hi". A 09 in the echo would mean that the view's
  // offset or length had been ignored.
  EXPECT_EQ(Eval("events.join('|')"), "code 100000|read 01 00 68 69");
  // Error holds the last reported code, which is also set on success.
  EXPECT_EQ(Eval("ch.Error + ' ' + ch.RemoteAddress"), "100000 " + harbor.Address());
  EXPECT_EQ(Eval("ch.Service === service && ch.IsSending === false"), "true");
}

TEST_F(NetBindings, EveryPayloadIsAFreshArrayBufferAndAThrowingCallbackLosesNone) {
  harbor::HarborProcess harbor;
  // The reader stores the packet before it throws, so the first one counts too, and the other two
  // must still be delivered after the exception.
  Eval(R"(
    var got = [];
    var ch = service.GetChannel();
    var reader = (ab) => {
      got.push(ab);
      if (got.length === 1) throw new Error('the first packet upsets the script');
    };
    ch.readCallback = reader;
    // Repeat (opcode 7): three packets of opcode 7 followed by "AB".
    ch.Send(new Uint8Array([7, 0, 3, 0, 0, 0, 0x41, 0x42]).buffer);
  )");
  Eval("ch.Connect('" + harbor.Address() + "');");
  PumpUntil("got.length === 3");
  EXPECT_EQ(Eval("got.map(hex).join('|')"), "07 00 41 42|07 00 41 42|07 00 41 42");
  // Private copies: changing one payload changes no other.
  EXPECT_EQ(Eval("new Uint8Array(got[0])[2] = 0; got[0] !== got[1] && hex(got[1])"), "07 00 41 42");
  // The getter hands back the very function that was assigned, and null once it is cleared, not
  // undefined.
  EXPECT_EQ(Eval("ch.readCallback === reader"), "true");
  EXPECT_EQ(Eval("ch.readCallback = null; ch.readCallback"), "null");
}

// A script lets a finished channel go by removing it and clearing its callbacks (they close over the
// channel, which would otherwise live as long as the environment), often from inside a callback.
TEST_F(NetBindings, CallbacksMayClearThemselvesWhileTheyRun) {
  harbor::HarborProcess harbor;
  // One run covers both callbacks: the echo makes readCallback clear itself while it runs, then
  // the server's close makes errorCallback remove the channel and clear itself. The success code
  // passes through without either.
  Eval(R"(
    var codes = [], reads = 0;
    var ch = service.GetChannel();
    ch.readCallback = () => { reads++; ch.readCallback = null; };
    ch.errorCallback = (c, code) => {
      codes.push(code);
      if (code !== K.ErrorCode.ERR_SocketConnSucc) {
        service.Remove(c.Id);
        c.errorCallback = null;
      }
    };
    // Echo, then Close (opcode 4): the server closes after the echo.
    ch.Send(new Uint8Array([1, 0, 0x41]).buffer);
    ch.Send(new Uint8Array([4, 0]).buffer);
  )");
  Eval("ch.Connect('" + harbor.Address() + "');");
  PumpUntil("codes.length === 2");
  // Both codes are in by now; the extra frames would let a repeated report or a second read show
  // itself.
  PumpFrames(10);
  // Connect and disconnect codes, one read, and the Id of 0 that a removed channel has.
  EXPECT_EQ(Eval("codes.join() + ' ' + reads + ' ' + ch.Id"), "100000,102008 1 0");
  EXPECT_EQ(Eval("ch.errorCallback === null && ch.readCallback === null"), "true");
}

// A game that reconnects whenever the server leaves, with callbacks that refer to their own channel
// and are never cleared: a removed channel lets go of them, so a thousand reconnects hold one channel.
TEST_F(NetBindings, ReconnectingAThousandTimesHoldsOneChannel) {
  harbor::HarborProcess harbor;
  // The counts cover the whole process, so they are taken before this test opens a channel and
  // only the difference is judged.
  const size_t liveBefore = TChannel::LiveCount();
  const size_t holdingBefore = TChannel::HoldingCallbacksCount();
  // Each round runs inside callbacks: success sends Close, the server hangs up, and the disconnect
  // report removes the channel and opens the next one. Both callbacks close over ch, which forms a
  // cycle from the channel through its callbacks back to itself. The guard stops the chain at
  // exactly 1000.
  Eval("var address = '" + harbor.Address() + "';" + R"(
    var reconnects = 0, unexpected = [];
    function connect() {
      const ch = service.GetChannel();
      ch.errorCallback = (c, code) => {
        if (code === K.ErrorCode.ERR_SocketConnSucc) {
          ch.Send(new Uint8Array([4, 0]).buffer);  // Close: the server hangs up
          return;
        }
        if (code !== K.ErrorCode.ERR_PeerDisconnect) unexpected.push(code);
        service.Remove(ch.Id);
        if (++reconnects < 1000) connect();
      };
      ch.readCallback = (ab) => { ch.last = ab; };
      ch.Connect(address);
    }
    connect();
  )");
  PumpUntil("reconnects === 1000");
  EXPECT_EQ(Eval("unexpected.join()"), "");
  // Channels that only unreachable script objects still hold go with the collection, so it has to
  // run before the counts are read.
  CollectGarbage();
  Frame();
  // One channel may still be alive, but none may hold callbacks beyond those counted at the start.
  EXPECT_LE(TChannel::LiveCount(), liveBefore + 1);
  EXPECT_EQ(TChannel::HoldingCallbacksCount(), holdingBefore);
}

TEST_F(NetBindings, RefusedPortReportsConnectionRefusedAndNeverSuccess) {
  OpenRecordingChannel();
  Eval("ch.Connect('127.0.0.1:" + std::to_string(testing::ClosedPort()) + "');");
  PumpUntil("events.length > 0");
  // The first event has arrived; a later success or a second error would be appended and break the
  // exact match below.
  PumpFrames(20);
  EXPECT_EQ(Eval("events.join('|')"), "code 10061");
}

TEST_F(NetBindings, IdIsABigIntThatGoesBackToRemoveUnchanged) {
  // Ids are 64-bit and a script number is exact only up to 2^53, so they cross as BigInt.
  Eval("var ch = service.GetChannel(); var id = ch.Id; var other = service.GetChannel();");
  EXPECT_EQ(Eval("typeof id + ' ' + (id !== 0n) + ' ' + (other.Id !== id)"), "bigint true true");
  // The list keeps duplicates, and no frame runs before the check, so both entries are still
  // there.
  Eval("service.MarkNeedStartSend(id); service.MarkNeedStartSend(id);");
  EXPECT_EQ(
      Eval(
          "service.needStartSendChannel.length === 2 && service.needStartSendChannel.every((x) => x === id)"),
      "true");
  // The second id belongs to neither channel: removing it raises no error and leaves other in
  // place.
  Eval("service.Remove(id); service.Remove(id + 1n);");
  EXPECT_EQ(Eval("ch.Id"), "0");
  EXPECT_EQ(Eval("other.Id !== 0n"), "true");
  // The script still holds the removed channel, so Send has to fail with an error it can catch.
  EXPECT_THAT(ErrorOf("ch.Send(new ArrayBuffer(2))"),
              Eq("Error: native exception: TChannel已经被Dispose, 不能发送消息"));
}

TEST_F(NetBindings, SendTakesAnArrayBufferAndRefusesTooLargePayloads) {
  Eval("var ch = service.GetChannel();");
  EXPECT_THAT(ErrorOf("ch.Send('01 00')"), HasSubstr("expected an ArrayBuffer"));
  // The limit is 1048560 bytes with the opcode included. One byte more is refused, and the message
  // names the size.
  EXPECT_THAT(ErrorOf("ch.Send(new ArrayBuffer(1048561))"),
              EndsWith(": send packet too large: 1048561"));
  // ErrorOf gives an empty text when nothing was thrown. The channel is not connected, so this
  // also shows that a payload of full size may be sent ahead of the connect.
  EXPECT_EQ(ErrorOf("ch.Send(new ArrayBuffer(1048560))"), "");
}

TEST_F(NetBindings, WriteToFromScriptTakesTheUnsigned32BitForm) {
  struct Case {
    const char* call;
    const char* bytes;
  };
  // Four bytes are written, low byte first: 0x0102 at index 2 becomes 02 01 00 00. A negative
  // number wraps to its unsigned form, so -2 is stored as fe ff ff ff.
  for (const Case& c :
       {Case{"WriteTo(b, 0, 1)", "01 00 00 00 00 00"}, Case{"WriteTo(b, 2, 0x0102)", "00 00 02 01 00 00"},
        Case{"WriteTo(b, 0, -2)", "fe ff ff ff 00 00"},
        Case{"WriteTo(b, 1, 0xFFFFFFFF)", "00 ff ff ff ff 00"}}) {
    EXPECT_EQ(Eval(std::string("var b = bytes(0, 0, 0, 0, 0, 0); K.ByteHelper.") + c.call + "; hex(b)"),
              c.bytes)
        << c.call;
  }
  // Running off the end stores what fits, then fails.
  EXPECT_THAT(ErrorOf("var b = bytes(0, 0, 0); K.ByteHelper.WriteTo(b, 1, 0x04030201)"),
              HasSubstr("ByteHelper.WriteTo: index 3 is outside an array of 3"));
  // 01 and 02 went to indexes 1 and 2 before index 3 failed. b was declared by the failing snippet
  // and is still readable here.
  EXPECT_EQ(Eval("hex(b)"), "00 01 02");
}

TEST_F(NetBindings, ByteHelperPicksItsOverloadByArgumentKind) {
  struct Case {
    const char* call;
    const char* result;
  };
  // A number, a ByteArray, a ByteArray with a format and one with a start and a count each reach
  // their own overload: start 1 and count 2 of 0a ff 01 give FF01.
  for (const Case& c :
       {Case{"ToHex(10)", "0A"}, Case{"ToHex(bytes(0x0a, 0xff))", "0AFF"},
        Case{"ToHex(bytes(0x0a, 0xff), 'x2')", "0aff"}, Case{"ToHex(bytes(0x0a, 0xff, 0x01), 1, 2)", "FF01"},
        Case{"Utf8ToStr(bytes(0x68, 0xc3, 0xa9))", "h\xc3\xa9"},
        Case{"ToStr(bytes(0x61, 0x62, 0x63), 1, 2)", "bc"}}) {
    EXPECT_EQ(Eval(std::string("K.ByteHelper.") + c.call), c.result) << c.call;
  }
  // Neither a string nor a plain script array counts as a ByteArray, so no overload matches.
  EXPECT_EQ(ErrorOf("K.ByteHelper.ToHex('0a')"), "Error: invalid arguments to ToHex");
  EXPECT_EQ(ErrorOf("K.ByteHelper.ToHex([10, 255])"), "Error: invalid arguments to ToHex");
}

TEST_F(NetBindings, TypesWithoutAConstructorRefuseNewAndTheOthersConstruct) {
  for (const char* type :
       {"Keelson.TimeHelper", "Keelson.ByteHelper", "Keelson.Packet", "SceneSingleton<TService>",
        "Keelson.TService", "Keelson.OneThreadSynchronizationContext", "Keelson.Stream",
        "Keelson.MemoryStreamPool", "Keelson.IPEndPoint"}) {
    // Only the SceneSingleton name begins with S. Its angle brackets cannot follow a dot, so it is
    // looked up as native['...']; the other names work as dotted paths.
    std::string access =
        std::string("native") + (type[0] == 'S' ? std::string("['") + type + "']" : std::string(".") + type);
    EXPECT_EQ(ErrorOf("new " + access + "()"),
              std::string("Error: invalid arguments to ") + type + " constructor");
  }
  // Object.prototype.toString shows the type name that each new object carries, so one joined line
  // checks all the constructors. MemoryStream appears twice because it can be made with or without
  // an argument.
  EXPECT_EQ(Eval("[new K.CircularBuffer(), new K.ErrorCode(), new K.NetworkHelper(), new K.MemoryStream(),"
                 " new K.MemoryStream(16), new K.PacketParser(new K.CircularBuffer(), new K.MemoryStream())]"
                 ".map((o) => Object.prototype.toString.call(o)).join()"),
            "[object Keelson.CircularBuffer],[object Keelson.ErrorCode],[object Keelson.NetworkHelper],"
            "[object Keelson.MemoryStream],[object Keelson.MemoryStream],[object Keelson.PacketParser]");
}

TEST_F(NetBindings, ErrorCodesAndPacketLayoutAreConstants) {
  EXPECT_EQ(Eval("const E = K.ErrorCode; [E.ERR_SocketConnSucc, E.ERR_PeerDisconnect, E.ERR_SocketCantSend,"
                 " E.ERR_SocketError, E.ERR_SocketConnError].join()"),
            "100000,102008,102009,102010,102011");
  // A four-byte size field comes first; the indexes count from the start of the payload behind it,
  // with the opcode at 0 and the message at 2.
  EXPECT_EQ(
      Eval("const P = K.Packet; [P.PacketSizeLength, P.MinPacketSize, P.OpcodeIndex, P.MessageIndex].join()"),
      "4,2,0,2");
  // Outside strict mode an assignment to a read-only property is ignored silently, so there would
  // be no error to check.
  EXPECT_THAT(ErrorOf("'use strict'; K.ErrorCode.ERR_SocketConnSucc = 1"), HasSubstr("read-only"));
}

TEST_F(NetBindings, CircularBufferReadsAndWritesByteArraysAndStreamsFromScript) {
  // Start 1 and count 4 store 2, 3, 4 and 5.
  Eval("var buf = new K.CircularBuffer(); buf.Write(bytes(1, 2, 3, 4, 5), 1, 4);");
  EXPECT_EQ(Eval("typeof buf.Length + ' ' + buf.Length + ' ' + buf.LastIndex"), "bigint 4 4");
  // The chunks are the buffer's own, not copies: a receive writes into Last at LastIndex.
  Eval("buf.Last[buf.LastIndex] = 6; buf.LastIndex += 1;");
  // The 6 put straight into the chunk counts once LastIndex has moved past it. Five bytes fit in a
  // single chunk of 8192, so First and Last are the same array.
  EXPECT_EQ(Eval("buf.Length + ' ' + buf.First.length + ' ' + (buf.First === buf.Last)"), "5 8192 true");

  Eval("var into = new K.MemoryStream(); buf.Read(into, 2);");
  // Reading takes the bytes out: 2 and 3 are in the stream, and 4, 5 and 6 remain.
  EXPECT_EQ(Eval("hex(into) + ' / ' + buf.Length"), "02 03 / 3");
  // The array form returns what there is: asked for 5, it gives 3 and stores them from index 1,
  // leaving the other bytes at 0.
  EXPECT_EQ(Eval("var out = bytes(0, 0, 0, 0, 0, 0); buf.Read(out, 1, 5) + ' ' + hex(out.ToArrayBuffer())"),
            "3 00 04 05 06 00 00");

  // The stream is written from its position onwards, and the read left that behind the last byte.
  // Without the rewind nothing would be copied.
  Eval("into.Position = 0n; buf.Write(into);");
  EXPECT_EQ(Eval("buf.Length + ' ' + into.Position"), "2 2");
  // The stream form gives no short read: with 2 bytes held and 10 asked for, it throws.
  EXPECT_THAT(ErrorOf("buf.Read(new K.MemoryStream(), 10)"),
              EndsWith(": bufferList length < count, 2 10"));
  // Start 2 plus count 4 goes past the 4 bytes of the array, which is checked before anything is
  // taken.
  EXPECT_THAT(ErrorOf("buf.Read(bytes(0, 0, 0, 0), 2, 4)"),
              EndsWith(": bufferList length < coutn, buffer length: 4 2 4"));
  EXPECT_THAT(ErrorOf("buf.Flush()"), Eq("Error: native exception: "));
  // None of the three failed calls took or added a byte.
  EXPECT_EQ(Eval("buf.Length"), "2");
}

TEST_F(NetBindings, PacketParserCutsPayloadsOutOfACircularBufferFromScript) {
  // The size field 00 00 00 03 is big-endian and is followed by the payload 07 00 41. The last two
  // FF bytes are the first half of the next size field.
  Eval(R"(
    var buf = new K.CircularBuffer();
    var parser = new K.PacketParser(buf, new K.MemoryStream(64));
    buf.Write(bytes(0, 0, 0, 3, 7, 0, 0x41, 0xFF, 0xFF), 0, 9);
  )");
  EXPECT_EQ(Eval("parser.Parse() && hex(parser.GetPacket())"), "07 00 41");
  // GetPacket returns the parser's own stream, not a copy, so a packet has to be used before the
  // next Parse.
  EXPECT_EQ(Eval("parser.GetPacket() === parser.memoryStream"), "true");
  // These complete the second size field as FF FF FF FF, which is read as the signed value -1 and
  // refused.
  Eval("buf.Write(bytes(0xFF, 0xFF), 0, 2);");
  EXPECT_THAT(ErrorOf("parser.Parse()"), EndsWith(": recv packet size error, 可能是外网探测端口: -1"));
}

TEST_F(NetBindings, NetworkHelperParsesEndPointsAndFetchesIntoAPromise) {
  EXPECT_EQ(Eval("var e = K.NetworkHelper.ToIPEndPoint('127.0.0.1:7000'); e.Address + ' ' + e.Port + ' ' + "
                 "e.ToString()"),
            "127.0.0.1 7000 127.0.0.1:7000");
  // An IPv6 address is printed in brackets, which keeps its colons apart from the port's.
  EXPECT_EQ(Eval("K.NetworkHelper.ToIPEndPoint('::1', 80).ToString()"), "[::1]:80");
  // Host names are not resolved; the call fails and names the text it could not parse.
  EXPECT_THAT(ErrorOf("K.NetworkHelper.ToIPEndPoint('example.org:80')"),
              HasSubstr("ToIPEndPoint: \"example.org\" is not a literal IP address"));

  // Nothing listens on that port, so the request fails. Only the then handler sets body, so the
  // wait ends only if the promise is fulfilled despite the failure.
  Eval("var body = null; K.NetworkHelper.RequestWebHttpGet('http://127.0.0.1:" +
       std::to_string(testing::ClosedPort()) + "/', 5).then((b) => { body = b; });");
  PumpUntil("body !== null");
  // JSON.stringify puts quotes around a string, so null or a number could not pass for one.
  EXPECT_EQ(Eval("JSON.stringify(body)"), "\"\"");
}

TEST_F(NetBindings, DispatcherRunsScriptPostsAtOnceWithTheirState) {
  Eval("var ctx = K.OneThreadSynchronizationContext.Instance; var seen = [];");
  EXPECT_EQ(Eval("ctx === K.OneThreadSynchronizationContext.Instance"), "true");
  // Each state type has to reach the callback unchanged: false must not be taken for a missing
  // state (!s gives true), and 5n must stay a BigInt. The last push shows whether the posts ran at
  // once or were put off.
  Eval(R"(
    ctx.Post(() => seen.push('bare'));
    ctx.Post((s) => seen.push(s), 'text');
    ctx.Post((s) => seen.push(s), null);
    ctx.Post((s) => seen.push(s + 1), 41);
    ctx.Post((s) => seen.push(!s), false);
    ctx.Post((s) => seen.push(typeof s + ' ' + s), 5n);
    ctx.Post((s) => seen.push(s.byteLength), new ArrayBuffer(3));
    seen.push('returned');
  )");
  // The gap between the two bars is the null state, which join prints as nothing. "returned" comes
  // last because every callback ran inside its Post.
  EXPECT_EQ(Eval("seen.join('|')"), "bare|text||42|true|bigint 5|3|returned");
  // A plain object is not among the accepted kinds of state, so no overload matches.
  EXPECT_EQ(ErrorOf("ctx.Post((s) => s, {})"), "Error: invalid arguments to Post");
  EXPECT_THAT(ErrorOf("ctx.Post(null)"), HasSubstr("Post: the callback is null"));
}

TEST_F(NetBindings, ServiceIsTheSceneSingletonAndItsPoolOutlivesItSafely) {
  EXPECT_EQ(Eval("service === K.TService.Instance && service instanceof native['SceneSingleton<TService>'] &&"
                 " service instanceof native.Engine.Component && service.enabled"),
            "true");
  Eval("var pool = service.MemoryStreamManager; var stream = pool.GetStream(16);");
  EXPECT_EQ(Eval("stream instanceof K.MemoryStream && stream.Capacity >= 16 && stream.Length === 0n"),
            "true");
  // Assigning an array replaces the contents of the service's list; Update then works through the
  // list and leaves it empty.
  Eval("service.needStartSendChannel = [1n, 2n];");
  EXPECT_EQ(Eval("service.needStartSendChannel.join()"), "1,2");
  Eval("service.Update();");
  EXPECT_EQ(Eval("service.needStartSendChannel.length"), "0");

  Eval("var ch = service.GetChannel(); service.DestroySelf();");
  // A frame runs between DestroySelf and the checks, so they see the state after the destruction.
  engine.Step(0.001);
  // The channel outlives its service in script and answers null instead of a destroyed object.
  EXPECT_EQ(Eval("native.isDestroyed(service) + ' ' + ch.Service"), "true null");
  // The script still holds the pool, which belonged to the service, so using it has to throw.
  EXPECT_THAT(ErrorOf("pool.GetStream(16)"),
              HasSubstr("MemoryStreamManager: its TService has been destroyed"));
  // Asking for Instance again gives a new, live service; the prelude's variable still refers to
  // the old one.
  EXPECT_EQ(Eval("var again = native['SceneSingleton<TService>'].Instance; again !== service && "
                 "!native.isDestroyed(again)"),
            "true");
}

// The send list is the service's own: a script's push reaches the service's step, the service's own
// changes show in the array a script holds, and a change that would leave a bad id writes nothing.
TEST_F(NetBindings, TheSendListIsTheServicesOwnListLive) {
  // A reference to the service's own vector, to compare both sides directly. It is valid only
  // while the service lives, so it is not read after DestroySelf below.
  std::vector<int64_t>& native = TService::Instance()->needStartSendChannel;
  Eval("var list = service.needStartSendChannel;");
  EXPECT_EQ(Eval("Array.isArray(list) && list.length === 0"), "true");
  Eval("list.push(7n, 8);");  // an integral number is an id too
  EXPECT_EQ(native, (std::vector<int64_t>{7, 8}));
  native.push_back(9);
  EXPECT_EQ(Eval("list.join() + ' ' + list.every((x) => typeof x === 'bigint') + ' ' + [...list].length"),
            "7,8,9 true 3");
  // From 7, 8, 9: splice leaves 8, 9; the assignment makes 8, 10; push gives 8, 10, 11, 12; shift
  // and pop leave 10, 11.
  Eval("list.splice(0, 1); list[1] = 10n; list.push(11n, 12n); list.shift(); list.pop();");
  EXPECT_EQ(native, (std::vector<int64_t>{10, 11}));
  Eval("list.unshift(8n); list.pop();");
  EXPECT_EQ(native, (std::vector<int64_t>{8, 10}));

  // Every row starts from 8, 10. A value that is no integer cannot be an id; a gap from an index
  // or length past the end, or from delete, would leave an entry without one; and a frozen list
  // could no longer be changed by the service.
  const struct {
    const char* change;
    const char* error;
  } refused[] = {
      {"list.push('x')", "TypeError"},      {"list.push(1.5)", "RangeError"},
      {"list[3] = 1n", "TypeError"},  // a hole at 2
      {"list.length = 4", "TypeError"},     {"delete list[0]", "TypeError"},
      {"Object.freeze(list)", "TypeError"},
  };
  for (const auto& r : refused) {
    EXPECT_THAT(ErrorOf(r.change), StartsWith(r.error)) << r.change;
    // Both sides are checked after each refusal, so a partial write is pinned to the row that
    // caused it.
    EXPECT_EQ(native, (std::vector<int64_t>{8, 10})) << r.change;
    EXPECT_EQ(Eval("list.join()"), "8,10") << r.change;
  }

  // Shortening leaves no gap, so it is allowed.
  Eval("list.length = 1;");
  EXPECT_EQ(native, (std::vector<int64_t>{8}));
  Eval("service.Update();");
  // The array the script has held since the start shows that Update emptied the list.
  EXPECT_EQ(Eval("list.length"), "0");

  Eval("service.DestroySelf();");
  engine.Step(0.001);
  // A list kept beyond its service throws instead of reaching into a vector that is gone.
  EXPECT_THAT(ErrorOf("list.push(1n)"), HasSubstr("needStartSendChannel: its TService has been destroyed"));
}

// The properties added beside the builder describe themselves as the builder's own do.
TEST(NetBindingsTypings, AdaptedPropertiesAreDeclaredWithTheirScriptTypes) {
  // The typings come from the registry alone, so this test needs neither an engine nor a script
  // environment.
  keelson::js::TypeRegistry registry;
  keelson::js::RegisterEngineTypes(registry);
  RegisterNetTypes(registry);
  const std::string text = keelson::js::GenerateTypings(registry);
  // The indentation and the line end are part of each match, so a property has to stand on a line
  // exactly as written. The callbacks include null because scripts may clear them, and
  // SceneSingleton<TService> gets underscores because angle brackets cannot be part of a
  // TypeScript name.
  for (const char* line :
       {"      readCallback: ((payload: ArrayBuffer) => void) | null;\n",
        "      errorCallback: ((channel: KeelsonNative.Keelson.TChannel, code: number) => void) | null;\n",
        "      readonly MemoryStreamManager: KeelsonNative.Keelson.MemoryStreamPool;\n",
        "      needStartSendChannel: (bigint)[];\n", "      readonly Address: string;\n",
        "    class TService extends KeelsonNative.SceneSingleton_TService_ {\n"})
    EXPECT_THAT(text, HasSubstr(line));
}

}  // namespace
}  // namespace Keelson
