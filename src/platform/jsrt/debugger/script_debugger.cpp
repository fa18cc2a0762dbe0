/*
 * Runs a debug adapter written in script, in a global of its own, and joins it to the socket and
 * the engine log. Attach opens or reuses the listener, then Start evaluates the adapter, hands it
 * the debuggee and replays what an earlier environment was told. Each Poll passes log lines and
 * client messages into the adapter, which answers through the functions in Natives. The socket and
 * the log queue are process-wide, so they outlive any one ScriptDebugger.
 */
#include "platform/jsrt/debugger/script_debugger.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Debug.h>
#include <js/GlobalObject.h>
#include <js/SourceText.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"
#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/debugger/dap_connection.h"
#include "platform/jsrt/runtime_internal.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/script_source.h"

namespace keelson::js::debugger {

extern const char* const kAdapterSource;  // dap_adapter.js, built in

namespace {

// What outlives one environment: the socket, and what the client asked for that a new environment
// must know again.
struct Server {
  // Null before the first successful listen and after a failed one, so the natives test it before
  // use.
  std::unique_ptr<DapConnection> connection;
  std::string address;
  int port = 0;
  std::map<std::string, std::string> remembered;  // breakpoints per module, exception filters
  // Outlives an environment: a restarted script does not wait for the client again until
  // host.forget clears this.
  bool configured = false;
  uint64_t initializedClient = 0;  // the connection that sent initialize: only it is served
};

Server& TheServer() {
  static Server server;
  return server;
}

// Until its initialize a client gets nothing but the answer that it must send one: no game log, no
// effect of any other request.
bool ClientInitialized() {
  // Connected() must be tested too: initializedClient starts at 0, which is also what Client()
  // gives when nobody is connected. A new connection has another number and so must send its own
  // initialize.
  const Server& server = TheServer();
  return server.connection && server.connection->Connected() &&
         server.initializedClient == server.connection->Client();
}

// Engine log lines wait here (from any thread) to go to the client as output events.
struct OutputQueue {
  static constexpr size_t kLimit = 10000;
  std::atomic<bool> clientConnected{false};  // no client, nothing kept
  std::mutex mutex;
  std::deque<std::pair<std::string, std::string>> lines;
  void Add(std::string category, std::string text) {
    // Read without the lock, so a logging thread pays little when no client is there. A line that
    // slips in as the client leaves does no harm: FlushOutput takes it and throws it away.
    if (!clientConnected.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex);
    // At 10000 lines the oldest goes first, so the queue stays bounded while the main thread is
    // not flushing.
    if (lines.size() == kLimit) lines.pop_front();
    lines.emplace_back(std::move(category), std::move(text));
  }
  std::deque<std::pair<std::string, std::string>> Take() {
    std::lock_guard lock(mutex);
    // The lines are moved out under the lock and sent after it is released. A warning logged while
    // they are being sent can then enter Add without waiting on a mutex its own thread holds.
    return std::exchange(lines, {});
  }
};

OutputQueue& Output() {
  static OutputQueue queue;
  return queue;
}

// The first slot after those SpiderMonkey keeps for itself in a global; the class below asks for
// exactly one more.
constexpr uint32_t kSelfSlot = JSCLASS_GLOBAL_SLOT_COUNT;
const JSClass kDebuggerGlobalClass = {"KeelsonDebuggerGlobal", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(1),
                                      &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

// Works only in the realm of the debugger's global, where Start stored the pointer. The host
// functions run there because they were created there. The result is null once the destructor has
// cleared the slot.
ScriptDebugger* Self(JSContext* cx) {
  return JS::GetMaybePtrFromReservedSlot<ScriptDebugger>(JS::CurrentGlobalOrNull(cx), kSelfSlot);
}

// Takes a flag so that Next can declare it whether or not it waits; the destructor gives the hold
// back on each way out.
class WatchdogHold {
 public:
  explicit WatchdogHold(bool held) : held_(held) {
    if (held_) detail::Runtime::HoldWatchdog(true);
  }
  ~WatchdogHold() {
    if (held_) detail::Runtime::HoldWatchdog(false);
  }
  WatchdogHold(const WatchdogHold&) = delete;
  WatchdogHold& operator=(const WatchdogHold&) = delete;

 private:
  bool held_;
};

std::string StringArgument(JSContext* cx, const JS::CallArgs& args, unsigned i) {
  // A missing argument reads as undefined through get(), so it gives an empty string just as a
  // number or an object does.
  if (!args.get(i).isString()) return {};
  return detail::ToUtf8(cx, args[i].toString());
}

}  // namespace

// The functions of the adapter's `host` object.
struct ScriptDebugger::Natives {
  static bool Send(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (TheServer().connection) TheServer().connection->Send(StringArgument(cx, args, 0));
    args.rval().setUndefined();
    return true;
  }
  // next(wait): the client's next message, or null (nothing yet, or the client has gone).
  static bool Next(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // This calls the adapter's onOutput while the adapter is still inside its own call to next, so
    // the client sees what was logged before the stop.
    Self(cx)->FlushOutput();
    const bool wait = JS::ToBoolean(args.get(0));
    // Waiting for the client is the game held at a breakpoint: no script time passes.
    const WatchdogHold hold(wait);
    std::optional<std::string> message;
    Server& server = TheServer();
    // A wait is cut into slices of 100 ms, and between them new log lines go out and a quit
    // request is noticed. Without wait the loop polls once.
    while (server.connection && !message) {
      message = server.connection->Next(wait ? 100 : 0);
      // TakeDisconnected answers true only once, so a departure seen here is not reported again by
      // Poll. A call without wait leaves the flag alone, for Poll to find.
      if (!wait || server.connection->TakeDisconnected() || engine::Application::QuitRequested()) break;
      Self(cx)->FlushOutput();
    }
    if (!message) {
      args.rval().setNull();
      return true;
    }
    args.rval().setString(detail::NewStringFromUtf8(cx, *message));
    return true;
  }
  static bool Remember(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // A later request under the same key replaces the earlier one, so a new environment is given
    // only the latest.
    TheServer().remembered[StringArgument(cx, args, 0)] = StringArgument(cx, args, 1);
    args.rval().setUndefined();
    return true;
  }
  static bool Forget(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TheServer().remembered.clear();
    TheServer().configured = false;
    args.rval().setUndefined();
    return true;
  }
  static bool Configured(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TheServer().configured = true;
    args.rval().setUndefined();
    return true;
  }
  static bool Initialize(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (TheServer().connection) TheServer().initializedClient = TheServer().connection->Client();
    Output().clientConnected = true;  // the log from now on, not from the next tick's flush
    args.rval().setUndefined();
    return true;
  }
  static bool Initialized(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setBoolean(ClientInitialized());
    return true;
  }
  static bool Warn(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    engine::EngineLog::Warning(StringArgument(cx, args, 0));
    args.rval().setUndefined();
    return true;
  }
};

namespace {
// The numbers only set each function's length property; a call with fewer arguments still arrives.
const JSFunctionSpec kHostFunctions[] = {
    JS_FN("send", &ScriptDebugger::Natives::Send, 1, 0),
    JS_FN("next", &ScriptDebugger::Natives::Next, 1, 0),
    JS_FN("remember", &ScriptDebugger::Natives::Remember, 2, 0),
    JS_FN("forget", &ScriptDebugger::Natives::Forget, 0, 0),
    JS_FN("configured", &ScriptDebugger::Natives::Configured, 0, 0),
    JS_FN("initialize", &ScriptDebugger::Natives::Initialize, 0, 0),
    JS_FN("initialized", &ScriptDebugger::Natives::Initialized, 0, 0),
    JS_FN("warn", &ScriptDebugger::Natives::Warn, 1, 0),
    JS_FS_END,
};
}  // namespace

std::unique_ptr<ScriptDebugger> ScriptDebugger::Attach(JSContext* cx, JS::HandleObject debuggee,
                                                       const DebuggerOptions& options) {
  if (options.port == 0) return nullptr;
  Server& server = TheServer();
  // The same address and port keep the listener, its client and the remembered requests across a
  // restart. Any change discards them all, and the old listener is closed before the new one
  // opens. After a failure the connection stays null, so the next Attach tries again.
  if (!server.connection || server.port != options.port || server.address != options.address) {
    server = Server{};
    try {
      server.connection = std::make_unique<DapConnection>(options.address, options.port);
    } catch (const std::exception& e) {
      engine::EngineLog::Warning(std::string(e.what()) + "; the game runs without a script debugger");
      return nullptr;
    }
    server.address = options.address;
    server.port = options.port;
    if (options.address != "127.0.0.1")
      engine::EngineLog::Warning("script debugger: listening on " + options.address +
                                 ", not only on loopback: anyone who reaches this port can run code in the game");
  }
  engine::EngineLog::Info("script debugger: listening on " + options.address + ":" +
                          std::to_string(server.connection->Port()) + " (Debug Adapter Protocol)");
  // The constructor is private, so std::make_unique cannot reach it. If Start throws, this pointer
  // destroys the debugger, which also ends the log subscription.
  std::unique_ptr<ScriptDebugger> debugger(new ScriptDebugger(cx, options));
  debugger->Start(debuggee);
  // Comes after Start, because the wait hands messages to an adapter that must already be running.
  if (options.waitForClient && !server.configured) debugger->WaitUntilConfigured();
  return debugger;
}

ScriptDebugger::ScriptDebugger(JSContext* cx, const DebuggerOptions& options)
    : cx_(cx), options_(options), global_(cx) {
  // The handler captures nothing and touches only the process-wide queue, since a log line may
  // come from any thread. Ordinary lines become "stdout", every other type "stderr".
  logToken_ = engine::EngineLog::MessageReceived().Subscribe([](const engine::LogMessage& m) {
    Output().Add(m.type == engine::LogType::Log ? "stdout" : "stderr", m.message);
  });
}

ScriptDebugger::~ScriptDebugger() {
  engine::EngineLog::MessageReceived().Unsubscribe(logToken_);
  // Null when Start failed before it had a global.
  if (!global_) return;
  JSAutoRealm realm(cx_, global_);
  JS::RootedValue ignored(cx_);
  // A destructor has nobody to report to, and an exception left pending would surface in unrelated
  // script code. The call also fails when Start stopped before the adapter defined detach.
  if (!JS_CallFunctionName(cx_, global_, "detach", JS::HandleValueArray::empty(), &ignored))
    JS_ClearPendingException(cx_);
  // The global may live until a later collection, so it must not keep a pointer to this object.
  JS::SetReservedSlot(global_, kSelfSlot, JS::UndefinedValue());
}

void ScriptDebugger::Start(JS::HandleObject debuggee) {
  JS::RealmOptions realmOptions;
  JS::RootedObject global(cx_, JS_NewGlobalObject(cx_, &kDebuggerGlobalClass, nullptr, JS::FireOnNewGlobalHook,
                                                  realmOptions));
  if (!global) throw std::runtime_error("the script debugger could not create its global");
  // Stored before the steps that can fail, so the destructor can clean up after any of them.
  global_ = global;
  JSAutoRealm realm(cx_, global);
  JS::SetReservedSlot(global, kSelfSlot, JS::PrivateValue(this));
  JS::RootedObject host(cx_, JS_NewPlainObject(cx_));
  JS::RootedValue root(cx_);
  Convert<std::string>::To(cx_, options_.sourceRoot, &root);
  JS::CompileOptions compile(cx_);
  compile.setFileAndLine("keelson-debugger/dap_adapter.js", 1);
  JS::SourceText<char16_t> text;
  JS::RootedValue result(cx_), debuggeeValue(cx_, JS::ObjectValue(*debuggee));
  // The order matters: the adapter may use the standard classes, Debugger and host as soon as it
  // is evaluated, and attach exists only after that. The debuggee belongs to another compartment,
  // so it is wrapped before it is passed in. The first failing step stops the chain and leaves its
  // exception for TakePendingFailure.
  if (!JS::InitRealmStandardClasses(cx_) || !JS_DefineDebuggerObject(cx_, global) || !host ||
      !JS_DefineFunctions(cx_, host, kHostFunctions) || !JS_DefineProperty(cx_, host, "sourceRoot", root, 0) ||
      !JS_DefineProperty(cx_, global, "host", host, 0) ||
      !detail::InitSourceText(cx_, kAdapterSource, "dap_adapter.js", text) ||
      !JS::Evaluate(cx_, compile, text, &result) || !JS_WrapValue(cx_, &debuggeeValue) ||
      !JS_CallFunctionName(cx_, global, "attach", JS::HandleValueArray(debuggeeValue), &result)) {
    const detail::ScriptFailure failure = detail::TakePendingFailure(cx_);
    throw std::runtime_error("the script debugger could not start: " + failure.message);
  }
  // A replay that fails in the adapter only logs a warning through Call, whereas the steps above
  // throw.
  for (const auto& [key, request] : TheServer().remembered) Call("replay", {request});
}

void ScriptDebugger::Call(const char* name, std::initializer_list<std::string_view> arguments) {
  // Callers may be in another realm or in none, so the debugger's own is entered here.
  JSAutoRealm realm(cx_, global_);
  JS::RootedValueVector argv(cx_);
  for (std::string_view argument : arguments) {
    JS::RootedValue value(cx_, JS::StringValue(detail::NewStringFromUtf8(cx_, argument)));
    if (!argv.append(value)) break;
  }
  JS::RootedValue ignored(cx_);
  JS::RootedObject global(cx_, global_);
  if (!JS_CallFunctionName(cx_, global, name, argv, &ignored)) {
    const detail::ScriptFailure failure = detail::TakePendingFailure(cx_);
    engine::EngineLog::Warning("script debugger: " + failure.message);
  }
}

void ScriptDebugger::FlushOutput() {
  const bool connected = ClientInitialized();
  Output().clientConnected = connected;
  // Taken even with no client, so lines meant for one that has left do not go to the next.
  auto lines = Output().Take();
  if (!connected) return;
  for (const auto& [category, text] : lines) Call("onOutput", {category, text});
}

void ScriptDebugger::Poll() {
  Server& server = TheServer();
  if (!server.connection) return;
  // A departure is reported before any new messages are read, so the adapter drops the old
  // client's state before it hears the next one. The second test below catches a client that
  // leaves while its messages are being read.
  if (server.connection->TakeDisconnected()) Call("onClientGone", {});
  FlushOutput();
  while (auto message = server.connection->Next(0)) Call("onMessage", {*message});
  if (server.connection->TakeDisconnected()) Call("onClientGone", {});
  // With no client there is nothing to clear: frames without one make no call into the adapter.
  if (server.connection->Connected() || hooksMayRemain_) Call("afterTick", {});
  // Gives one more afterTick once the client has gone. If it leaves during tick 2, that tick still
  // makes the call because tick 1 set this to true, and tick 3 makes none.
  hooksMayRemain_ = server.connection->Connected();
}

void ScriptDebugger::WaitUntilConfigured() {
  engine::EngineLog::Info("script debugger: waiting for a client to attach and set its breakpoints");
  Server& server = TheServer();
  // The adapter sets configured through host.configured while it handles a message. Each wait
  // lasts at most 100 ms, so a quit request still ends the loop.
  while (!server.configured && !engine::Application::QuitRequested()) {
    if (auto message = server.connection->Next(100)) Call("onMessage", {*message});
    // The result is dropped on purpose: a client that leaves before it has configured does not end
    // the wait, and another may connect.
    server.connection->TakeDisconnected();
  }
}

}  // namespace keelson::js::debugger
