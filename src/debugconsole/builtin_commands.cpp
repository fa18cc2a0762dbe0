#include "debugconsole/builtin_commands.h"

#include <algorithm>

#include "debugconsole/command_words.h"
#include "debugconsole/console.h"
#include "debugconsole/remote_viewer.h"
#include "debugconsole/system_report.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/preferences.h"

namespace Bramble::Debuger {

namespace {

using Words = std::vector<std::string>;
using Result = std::optional<std::string>;

// Console::Init reads the same key from its own constant, so both must stay equal or the stored
// channel list is lost on the next start.
constexpr const char* kTwoUPreference = "BRAMBLEDEBUG_2U_MSG";
constexpr const char* kRule = "--------------------------";

void PrintOutput(const std::vector<std::string>& lines) {
  for (const auto& line : lines) Console::Log(line, MessageType::OUTPUT);
}

Result Show(Console& console, const Words& args) {
  // Following the newest message is switched on again, since the old page position means nothing
  // under another filter.
  console.needAutoToMax = true;
  if (args.size() < 2) {
    console.SetCurrentShowMessageCustom("");
    return std::string("参数不正确，请传入一个自定义消息类型");
  }
  console.SetCurrentShowMessageCustom(args[1]);
  return args[1];
}

Result Help(const Console& console) {
  std::string text = std::string("可用命令列表: ") + "\n" + kRule + "\n";
  for (const auto& name : console.CommandNames())
    text += console.CommandDescription(name) + "    [enter]> " + name + "\n";
  return text + kRule + "PC端：数字键左边~键开关、[键←翻页，]键→翻页" + "\n";
}

Result ShowType(Console& console, const Words& args) {
  console.needAutoToMax = true;
  int type = 0;
  // A missing or malformed number falls back to -1, which shows all types.
  if (args.size() < 2 || !ParseDecimal(args[1], type)) {
    console.SetCurrentShowMessageType(-1);
    return std::string("参数不正确");
  }
  console.SetCurrentShowMessageType(type);
  if (type == -1) return std::string("ALL");
  if (auto name = MessageTypeName(type)) return std::string(*name);
  return std::to_string(type);
}

Result Fps(Console& console, const Words& args) {
  if (args.size() < 2) return std::string("请输入fps 1打开或者fps 0关闭");
  int mode = 0;
  // A word that is no number leaves the mode as it was; the answer is empty text in both cases.
  if (ParseDecimal(args[1], mode)) console.SetFpsMode(mode);
  return std::string();
}

Result TwoU(const Words& args) {
  // This is a copy, so the live list stays unchanged until the new one is handed over at the end.
  std::vector<std::string> channels = Console::OutputToEngineMsgType();
  if (args.size() < 2) {
    Console::SetOutputToEngineMsgType({});
    keelson::engine::Preferences::SetString(kTwoUPreference, "");
    return std::string("清理所有设置输出到Engine控制台的消息类型");
  }
  std::string added;
  for (size_t i = 1; i < args.size(); ++i) {
    // Channels are kept in lower case because the redirect test lowers the message's channel
    // before comparing. With "net" already set, "2u Net Asset" skips Net, adds "asset" and stores
    // "net asset ".
    const std::string channel = LowerCased(args[i]);
    if (std::find(channels.begin(), channels.end(), channel) != channels.end()) continue;
    channels.push_back(channel);
    added += channel + " ";
  }
  std::string stored;
  // Blanks separate the stored names, which is what SplitCommandLine expects when they are read
  // back; a name cannot contain one, as it came from a split line.
  for (const auto& channel : channels) stored += channel + " ";
  keelson::engine::Preferences::SetString(kTwoUPreference, stored);
  Console::SetOutputToEngineMsgType(std::move(channels));
  return "设置 " + added + "消息输出到Engine控制台";
}

Result Remote(Console& console, const Words& args) {
  int port = RemoteViewer::kDefaultPort;
  // The default is set again on failure because ParseDecimal may already have written to port:
  // "80x" leaves 80 there and answers false.
  if (args.size() < 2 || !ParseDecimal(args[1], port)) port = RemoteViewer::kDefaultPort;
  return "remote console listen on " + std::to_string(console.StartRemote(port));
}

Result NativeStack(const Words& args) {
  using keelson::engine::EngineLog;
  if (args.size() == 2 && (args[1] == "on" || args[1] == "off")) EngineLog::SetNativeStacks(args[1] == "on");
  else if (args.size() > 1) return std::string("nativestack on|off");
  return std::string(EngineLog::NativeStacks() ? "native stacks on" : "native stacks off");
}

}  // namespace

void BuiltinCommands::Register(Console& c) {
  auto add = [](const char* name, const char* describes, Console::Command command) {
    Console::RegisterCommand(name, std::move(command), describes);
  };
  add("clear", "清除调试信息[Clear All Log]", [](const Words&) -> Result {
    Console::Clear();
    return std::string("clear");
  });
  add("sys", "显示系统信息[Show System Info]", [](const Words&) -> Result {
    PrintOutput(SystemReportLines());
    return std::string("end.");
  });
  add("?", "显示可用命令[Show All CMD]", [&c](const Words&) { return Help(c); });
  add(":",
      "控制显示的消息类型[Control Show Log Type](-1:all,0:normal,1:warn,2:error,3:system,4:input,5:output,6:"
      "enginelog)",
      [&c](const Words& args) { return ShowType(c, args); });
  add("show", "控制显示自定义消息，默认不显示[Control Show Custom Log Type]",
      [&c](const Words& args) { return Show(c, args); });
  add("fps", "控制显示FPS，0表示不显示,1表示显示fps,2表示也显示fps&内存[Fps Conrtol]",
      [&c](const Words& args) { return Fps(c, args); });
  add("mem", "打印当前内存占用列表[Memory Detail Show]", [](const Words&) -> Result {
    PrintOutput(MemoryReportLines());
    return std::string("end.");
  });
  add("log", "开启异步写入Log文件", [&c](const Words& args) { return c.CMDStartAsyncLoging(args); });
  add("net", "显示网络信息 消息类型=[Net]", [&c](const Words&) -> Result {
    Show(c, {"show", "net"});
    return std::string("显示网络信息");
  });
  add("am", "显示AssetManager资源管理信息 消息类型=[Asset]", [&c](const Words&) -> Result {
    Show(c, {"show", "asset"});
    return std::string("显示Loader资源管理信息");
  });
  add("2u", "设置某些消息类型输出到Engine的Console,如果输入消息空则清空所有消息设置",
      [](const Words& args) { return TwoU(args); });
  add("remote", "打开远程控制台，参数port，默认8888", [&c](const Words& args) { return Remote(c, args); });
  add("nativestack", "引擎消息附带原生调用栈，on开启，off关闭，默认关闭[Native Stack On/Off]",
      [](const Words& args) { return NativeStack(args); });
}

}  // namespace Bramble::Debuger
