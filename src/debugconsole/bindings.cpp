// Script bindings of the debug console. A script command receives the array of words and its result
// is printed as text ("<null>" for null or undefined). The two delegates are static: both are read
// when the console is made or later, so a script sets them before first use.
#include "debugconsole/bindings.h"

#include "debugconsole/bramble_debuger.h"
#include "debugconsole/console.h"
#include "debugconsole/counters.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/environment.h"

namespace Bramble::Debuger {
namespace {

namespace js = keelson::js;

using ScriptCommand = std::function<std::optional<std::string>(js::ScriptArray<std::string>)>;
using Text = std::optional<std::string>;

// Adapts a script callback to the console's command type: the returned lambda packs the words into
// a script array and passes the callback's optional text back unchanged. Both registration
// functions below go through it, so they treat callbacks alike.
Console::Command FromScript(ScriptCommand command) {
  // Checked at registration, so the script that passed null gets the error at once. Otherwise the
  // empty function would throw std::bad_function_call only when somebody ran the command.
  if (!command) throw std::invalid_argument("RegisterCommand: the callback is null");
  // The lambda owns the callback by move, because it outlives this call and the parameter with it.
  return [command = std::move(command)](const std::vector<std::string>& words) {
    return command(js::ScriptArray<std::string>{words});
  };
}

// FromScript runs while the arguments are evaluated, before the facade is entered. A null callback
// therefore throws whatever EnableLog says, and nothing is registered.
void RegisterScriptCommand(const std::string& name, ScriptCommand command, const std::string& describes) {
  BrambleDebuger::RegisterCommand(name, FromScript(std::move(command)), describes);
}
// Registers with Console directly, without passing through BrambleDebuger and its EnableLog
// switch. The callback check is the same as for the facade.
void ConsoleRegisterCommand(const std::string& name, ScriptCommand command, const std::string& describes) {
  Console::RegisterCommand(name, FromScript(std::move(command)), describes);
}

// Lets a script leave out the argument: an absent array becomes an empty word list, so the console
// method receives a vector in both cases.
Text StartLogging(Console& console, std::optional<js::ScriptArray<std::string>> args) {
  return console.CMDStartAsyncLoging(args ? args->items : std::vector<std::string>{});
}
// Scripts pass the log type as a plain number. The cast keeps that number as it is, so callers
// have to pass one that LogType defines.
void HandleEngineLog(Console& console, const std::string& condition, const std::string& stackTrace,
                     int32_t type) {
  console.HandleEngineLog(condition, stackTrace, static_cast<keelson::engine::LogType>(type));
}
// Takes the console as its first parameter, the form that the extension bindings in BindConsole
// use for functions that are not members. ClearConsole and TheConsole take no console and are
// bound with the ordinary method and property calls.
std::string LogFilePath(const Console& console) { return console.currentAsyncLogFilePath(); }
void ClearConsole() { Console::Clear(); }
Console* TheConsole() { return Console::Instance(); }

// Wraps the runtime's function of the same name to give the signed 64-bit result that the memory
// counter's probe is set with. The js:: qualifier matters: without it the call would find this
// function itself and recurse.
int64_t ScriptHeapBytes(bool collectFirst) { return static_cast<int64_t>(js::ScriptHeapBytes(collectFirst)); }

// Log, LogWarning and LogError each have two overloads, and a bare member address would be
// ambiguous, so Select names the signature wanted. Each overload is bound under the same script
// name, once with the message alone and once with customType; the description stands on the first.
// RegisterCommand is bound to the wrapper above instead of the facade's own method, so that script
// callbacks are converted and checked.
void BindFacade(js::ClassBuilder<BrambleDebuger>& c) {
  using Log1 = void(const Text&);
  using Log2 = void(const Text&, const std::string&);
  c.ctor<>()
      .property<&BrambleDebuger::EnableLog, &BrambleDebuger::SetEnableLog>(
          "EnableLog", "Whether the console is in use; switching it off closes the console first")
      .method<js::Select<Log1>(&BrambleDebuger::Log)>("Log", {"message"},
                                                      "A message, under customType's channel when given")
      .method<js::Select<Log2>(&BrambleDebuger::Log)>("Log", {"message", "customType"})
      .method<js::Select<Log1>(&BrambleDebuger::LogWarning)>(
          "LogWarning", {"message"}, "A warning, under customType's channel when given")
      .method<js::Select<Log2>(&BrambleDebuger::LogWarning)>("LogWarning", {"message", "customType"})
      .method<js::Select<Log1>(&BrambleDebuger::LogError)>("LogError", {"message"},
                                                           "An error, under customType's channel when given")
      .method<js::Select<Log2>(&BrambleDebuger::LogError)>("LogError", {"message", "customType"})
      .method<&RegisterScriptCommand>(
          "RegisterCommand", {"commandString", {"callback", js::Params{"args"}}, "describes"},
          "A command run by its first word; the callback gets the words and answers the text printed")
      .method<&BrambleDebuger::UnRegisterCommand>("UnRegisterCommand", {"commandString"},
                                                  "Removes the command")
      .method<&BrambleDebuger::RegisterButton>("RegisterButton", {"btnName", "cmd"}, "A button that runs cmd")
      .method<&BrambleDebuger::UnRegisterButton>("UnRegisterButton", {"btnName"}, "Removes the button")
      .method<&BrambleDebuger::ProcessCmd>("ProcessCmd", {"cmd"}, "Runs a command line as if typed")
      .doc("The scripts' front door to the console; while EnableLog is false every call does nothing");
}

// No constructor: the console is a component that Instance makes.
void BindConsole(js::ClassBuilder<Console>& c) {
  // Instance is given a getter and no setter, while IsOpen has both. Script names need not match
  // the C++ ones: Start calls OnStart. RegisterCommand, HandleEngineLog and CMDStartAsyncLoging go
  // through the adapters above, which convert script values first. The nested Params name the
  // arguments of a callback, not of the bound member: the function in delegateInitCMD receives
  // "console", and a command callback receives "args".
  c.base<keelson::engine::Component>()
      .property<&TheConsole>("Instance", "The console, made on first use; null once it has been destroyed")
      .property<&Console::IsOpen, &Console::SetIsOpen>("IsOpen", "Whether the console's page is shown")
      .property<&Console::isNeedBindEngineLog>("isNeedBindEngineLog",
                                               "Whether the engine's log reaches the console")
      .property<&Console::delegateInitEventSystem>("delegateInitEventSystem",
                                                   "Called after each scene load; set it before first use")
      .property<&Console::delegateInitCMD>("delegateInitCMD", js::Params{"console"},
                                           "Called when the console is made; set it before first use")
      .extensionProperty<&LogFilePath>("currentAsyncLogFilePath",
                                       "The log file being written; empty while none is")
      .method<&ClearConsole>("Clear", {}, "Drops every message kept")
      .method<&ConsoleRegisterCommand>(
          "RegisterCommand", {"commandString", {"callback", js::Params{"args"}}, "describes"},
          "A command run by its first word; the callback gets the words and answers the text printed")
      .method<&Console::UnRegisterCommand>("UnRegisterCommand", {"commandString"}, "Removes the command")
      .method<&Console::RegisterButton>("RegisterButton", {"btnName", "cmd"}, "A button that runs cmd")
      .method<&Console::UnRegisterButton>("UnRegisterButton", {"btnName"}, "Removes the button")
      .method<&Console::ProcessCmd>("ProcessCmd", {"cmd"},
                                    "Runs a command line as if typed and follows the newest message")
      .method<&Console::ExecCMDInputString>("ExecCMDInputString", {"inputCMD"},
                                            "Runs a command line as if typed")
      .method<&Console::Update>("Update", {},
                                "The per-frame step: log rotation, overlay, remote lines, keys and the page")
      .method<&Console::OnStart>("Start", {}, "The start hook; a console placed by hand removes its object")
      .method<&Console::OnDestroy>("OnDestroy", {},
                                   "The destroy hook: ends the console for the rest of the run")
      .extensionMethod<&HandleEngineLog>("HandleEngineLog", {"condition", "stackTrace", "type"},
                                         "Adds an engine log message with its stack trace")
      .extensionMethod<&StartLogging>("CMDStartAsyncLoging", {"args"},
                                      "Starts writing every message to the log files")
      .doc("The debug console: messages, commands, the overlay, the log files and the remote viewer");
}

// A script can make its own counter, independent of the overlay's. It has to call Update for each
// frame and read current after a true result, since the figure is refreshed there. Select picks
// the overload of Update without arguments.
void BindFpsCounter(js::ClassBuilder<FPSCounter>& c) {
  c.ctor<>()
      .method<js::Select<bool()>(&FPSCounter::Update)>(
          "Update", {}, "Takes the last frame; true when current was refreshed")
      .property<&FPSCounter::current>("current", "Frames per second")
      .property<&FPSCounter::updateInterval>("updateInterval", "Seconds averaged over")
      .doc("The overlay's frame rate, averaged over updateInterval");
}

// The figures are plain fields that Update refreshes, so a script calls it before reading them or
// ToString. MEMORY_DIVIDER is a factor to multiply by, despite its name: 52428800 bytes times 1 /
// 1048576 gives 50 megabytes.
void BindMemoryCounter(js::ClassBuilder<MemoryCounter>& c) {
  c.ctor<>()
      .constant("MEMORY_DIVIDER", MemoryCounter::MEMORY_DIVIDER, "Megabytes per byte (1 / 1048576)")
      .method<&MemoryCounter::Update>(
          "Update", {"updateInterval"},
          "Refreshes the figures when a second has passed (true then); the argument does not change that")
      .method<&MemoryCounter::ToString>("ToString", {}, "The figures as the overlay shows them")
      .property<&MemoryCounter::totalReserved>("totalReserved", "The process's resident memory")
      .property<&MemoryCounter::allocated>("allocated", "The allocator's heap in use")
      .property<&MemoryCounter::monoMemory>("monoMemory", "The script heap")
      .doc("The overlay's memory figures, refreshed at most once a second");
}

}  // namespace

// Adds the console's four types to the registry. The quoted names are the ones scripts see, so
// changing one breaks the scripts that use it, while renaming the C++ class alone does not. Each
// type is paired with the function above that describes its members.
void RegisterDebugConsoleTypes(js::TypeRegistry& registry) {
  // The unqualified name is the wrapper in this namespace, not the runtime's js::ScriptHeapBytes.
  // The probe is set on the class, not on one counter, and comes before the types are added, so it
  // is in place by the time a script can make a MemoryCounter.
  MemoryCounter::SetScriptHeapProbe(&ScriptHeapBytes);
  js::AddType<BrambleDebuger>(registry, "Bramble.Debuger.BrambleDebuger", &BindFacade);
  js::AddType<Console>(registry, "Bramble.Debuger.Console", &BindConsole);
  js::AddType<FPSCounter>(registry, "Bramble.Debuger.FPSCounter", &BindFpsCounter);
  js::AddType<MemoryCounter>(registry, "Bramble.Debuger.MemoryCounter", &BindMemoryCounter);
}

}  // namespace Bramble::Debuger
