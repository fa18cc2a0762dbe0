#pragma once
// The script debugger: editors attach over the Debug Adapter Protocol (a TCP port, loopback unless a
// setting widens it). The protocol is served by dap_adapter.js on SpiderMonkey's Debugger API, in a
// global of its own beside the environment it debugs. While the game is stopped (a breakpoint, a
// step, an exception, a pause) the main thread serves the protocol in a nested loop: frames stop,
// timers do not fire, sockets keep their buffers.
//
// The listener and the client outlive an environment: a restart of the script keeps the connection,
// and the new environment gets the breakpoints the client set. Main thread only.
#include <jsapi.h>

#include <memory>
#include <string>

namespace keelson::js::debugger {

struct DebuggerOptions {
  int port = 0;                     // 0: no debugger
  std::string address = "127.0.0.1";
  bool waitForClient = false;       // hold the start until a client has attached and configured
  std::string sourceRoot;           // the content folder on disk, for the paths the client sees
};

class ScriptDebugger {
 public:
  // The debugger of the environment whose global is `debuggee`; null when the options name no port
  // or the port cannot be listened on (a warning says why; the game runs without a debugger).
  static std::unique_ptr<ScriptDebugger> Attach(JSContext* cx, JS::HandleObject debuggee,
                                                const DebuggerOptions& options);
  ~ScriptDebugger();
  ScriptDebugger(const ScriptDebugger&) = delete;
  ScriptDebugger& operator=(const ScriptDebugger&) = delete;

  // Serves what the client sent; called at every tick.
  void Poll();

  struct Natives;

 private:
  ScriptDebugger(JSContext* cx, const DebuggerOptions& options);
  void Start(JS::HandleObject debuggee);
  void WaitUntilConfigured();
  // Calls the adapter's global function `name` with string arguments.
  void Call(const char* name, std::initializer_list<std::string_view> arguments);
  void FlushOutput();

  JSContext* cx_;
  DebuggerOptions options_;
  JS::PersistentRootedObject global_;
  uint64_t logToken_ = 0;
  bool hooksMayRemain_ = false;  // a client was there at the last tick: its step hooks may need clearing
};

}  // namespace keelson::js::debugger
