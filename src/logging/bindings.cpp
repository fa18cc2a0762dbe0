// Script bindings of logging.
//
// A formatted message's format and arguments are script values of any kind. Each becomes a
// LogArgument that owns its text: null and undefined as null, booleans, integral numbers (up to 2^53)
// and BigInts as integers so that integer specifiers apply, other numbers as doubles, anything else as
// its script text.
//
// Scripts cannot implement ILogProvider: Log hands messages to its provider on whichever thread logs,
// and a script object can only be called on the main thread. Providers reach scripts from the host.
// A provider type is named by its full script name; "Keelson.ILogProvider" is the only provider type
// scripts can see, so GetProvider answers the provider itself for that name and null for any other.
#include "logging/bindings.h"

#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "logging/log.h"
#include "logging/log_cleanup.h"
#include "platform/jsrt/binding.h"

namespace keelson::js {

// Adapter: a log argument takes a script value of any kind, and keeps its kind where formatting
// tells kinds apart.
template <>
struct Convert<Keelson::LogArgument> {
  // Accepts every value because From ends in a branch without a condition, the conversion to text.
  static bool Matches(JSContext*, JS::HandleValue) { return true; }
  // The branches go from the narrowest kind to the widest, and the first that fits decides. The
  // text conversion has to stay last: placed earlier, it would take numbers and booleans as well,
  // and number specifiers would no longer apply to them.
  static Keelson::LogArgument From(JSContext* cx, JS::HandleValue v) {
    if (Convert<std::nullptr_t>::Matches(cx, v)) return {};
    if (Convert<bool>::Matches(cx, v)) return Convert<bool>::From(cx, v);
    if (Convert<double>::Matches(cx, v)) {
      const double d = Convert<double>::From(cx, v);
      constexpr double kSafe = 9007199254740992.0;  // 2^53
      // 3.0 becomes the integer 3, while 3.5 stays a double. NaN fails the first test because it
      // equals nothing, and infinity fails the second, so both stay doubles. The bound also keeps
      // the cast within the range of int64_t, outside which its result would be undefined.
      if (std::trunc(d) == d && std::fabs(d) <= kSafe) return static_cast<int64_t>(d);
      return d;
    }
    // The signed type is tried first, so only values from 2^63 up to 2^64 - 1 reach the unsigned
    // one. A BigInt too large for both is passed on as its text.
    if (Convert<int64_t>::Fits(cx, v)) return Convert<int64_t>::From(cx, v);
    if (Convert<uint64_t>::Fits(cx, v)) return Convert<uint64_t>::From(cx, v);
    return Convert<std::string>::From(cx, v);
  }
  static TypeRef Describe() { return PrimitiveType("any"); }
};

}  // namespace keelson::js

namespace Keelson {
namespace {

namespace js = keelson::js;

using Arguments = std::optional<js::ScriptArray<LogArgument>>;
using TextOp = void(LogGroups, std::string_view);
using FormattedOp = void(LogGroups, const LogArgument&, std::span<const LogArgument>);
using AssertOp = void(bool, LogGroups, const LogArgument&, std::span<const LogArgument>);

// A call without paramList gives an empty span. The span only borrows the array's items, so the
// arguments must stay alive until the logging call returns; the adapters below ensure that by
// holding them by reference throughout.
std::span<const LogArgument> View(const Arguments& arguments) {
  if (!arguments) return {};
  return arguments->items;
}

// Adapts a formatted logging function to what a script can pass: an optional array in place of a
// span. The function is a template argument, not a parameter, so each severity gets a function of
// its own whose address the builder can take at compile time.
template <FormattedOp* Op>
void Formatted(LogGroups group, const LogArgument& format, const Arguments& paramList) {
  Op(group, format, View(paramList));
}

// The same adapter for the assertions, which take the condition first. The condition is handed
// through untested; deciding on it is left to the assertion itself.
template <AssertOp* Op>
void Assertion(bool exprTrue, LogGroups group, const LogArgument& format, const Arguments& paramList) {
  Op(exprTrue, group, format, View(paramList));
}

void BindLog(js::ClassBuilder<Log>& c) {
  const js::Args text = {"group", "message"};
  const js::Args formatted = {"group", "format", "paramList"};
  const js::Args assertion = {"exprTrue", "group", "format", "paramList"};
  c.method<&Log::SetLogProvider>("SetLogProvider", {"logProvider"},
                                 "Closes the current provider and installs this one; null is ignored")
      .method<&Log::EnableLogGroup>("EnableLogGroup", {"group"}, "Lets the group's messages through")
      .method<&Log::DisableLogGroup>("DisableLogGroup", {"group"}, "Drops the group's messages")
      .method<&Log::EnableAllLogGroups>("EnableAllLogGroups", {}, "Lets every group's messages through")
      .method<js::Select<TextOp>(&Log::Verbose)>(
          "Verbose", text, "A verbose message; with paramList, format is formatted with those arguments")
      .method<&Formatted<js::Select<FormattedOp>(&Log::Verbose)>>("Verbose", formatted)
      .method<js::Select<TextOp>(&Log::Debug)>(
          "Debug", text, "A debug message; with paramList, format is formatted with those arguments")
      .method<&Formatted<js::Select<FormattedOp>(&Log::Debug)>>("Debug", formatted)
      .method<js::Select<TextOp>(&Log::Warning)>(
          "Warning", text, "A warning; with paramList, format is formatted with those arguments")
      .method<&Formatted<js::Select<FormattedOp>(&Log::Warning)>>("Warning", formatted)
      .method<js::Select<TextOp>(&Log::Error)>(
          "Error", text, "An error; with paramList, format is formatted with those arguments")
      .method<&Formatted<js::Select<FormattedOp>(&Log::Error)>>("Error", formatted)
      .method<&Assertion<js::Select<AssertOp>(&Log::Assert)>>(
          "Assert", assertion,
          "When exprTrue is false: an error \"Assertion failed: \" and the formatted message")
      .method<&Assertion<js::Select<AssertOp>(&Log::AssertDev)>>(
          "AssertDev", assertion, "Assert in development and staging builds; nothing in the shipping build")
      .method<&Log::Shutdown>("Shutdown", {}, "Closes the provider but leaves it installed")
      .method<&Log::LoadLogSettingsFromLogSettingsAsset>(
          "LoadLogSettingsFromLogSettingsAsset", {"logSettings"},
          "Applies the settings' groups and level and picks the log file; false for null")
      .property<&Log::LogPath>("LogPath", "Where the log file is or would be written; null when none")
      .property<&Log::LogLevel, &Log::SetLogLevel>("LogLevel", "The severities that pass")
      .doc("The host's logger: a message passes when its group is on and the level lets it through");
}

void BindLogSettings(js::ClassBuilder<LogSettings>& c) {
  c.ctor<>()
      .property<&LogSettings::LogGroups>("LogGroups", "The groups switched on")
      .property<&LogSettings::LogLevel>("LogLevel", "The severities that pass")
      .property<&LogSettings::LogToFile>("LogToFile", "Whether messages are also written to a file")
      .property<&LogSettings::LogFileDir>(
          "LogFileDir", "The log file's folder, relative to the persistent data folder unless absolute")
      .doc("Logging settings as a data asset");
}

// Must stay equal to the name under which RegisterLoggingTypes registers ILogProvider; otherwise
// GetProvider would answer null for the name scripts know.
constexpr std::string_view kILogProviderName = "Keelson.ILogProvider";

// Bound as an extension method: the provider is the object the script calls it on, so only the
// type name is passed, and only that one is listed among the argument names.
ILogProvider* GetProvider(ILogProvider& provider, const std::optional<std::string>& typeName) {
  // A missing name is treated as a caller's mistake and throws, while an unknown name is an
  // ordinary question with the answer null. The comparison is exact, including case.
  if (!typeName) throw std::invalid_argument("GetProvider: no type given");
  if (*typeName != kILogProviderName) return nullptr;
  // Scripts give a type as a string, but the provider's own method expects a C++ type token, so
  // the one accepted name is translated here.
  return provider.GetProvider(LogProviderType::Of<ILogProvider>());
}

void BindILogProvider(js::ClassBuilder<ILogProvider>& c) {
  c.method<&ILogProvider::Verbose>("Verbose", {"log"}, "Writes a verbose message")
      .method<&ILogProvider::Debug>("Debug", {"log"}, "Writes a debug message")
      .method<&ILogProvider::Warning>("Warning", {"log"}, "Writes a warning")
      .method<&ILogProvider::Error>("Error", {"log"}, "Writes an error")
      .method<&ILogProvider::CloseLog>("CloseLog", {}, "Closes the provider's output")
      .extensionMethod<&GetProvider>(
          "GetProvider", {"type"},
          "The provider itself for \"Keelson.ILogProvider\", null for any other type name")
      .doc("Where the logger sends a message that passed, as \"[group] text\"; scripts cannot make one");
}

void BindLogCleanup(js::ClassBuilder<LogCleanup>& c) {
  c.ctor<>().doc(
      "On a scene object that lives as long as logging should: destroying it shuts the logger down");
}

}  // namespace

// Scripts see the types under these names, so changing one breaks the scripts that use it.
void RegisterLoggingTypes(js::TypeRegistry& registry) {
  js::AddType<Log>(registry, "Keelson.Log", &BindLog);
  js::AddType<LogSettings>(registry, "Keelson.LogSettings", &BindLogSettings);
  js::AddType<ILogProvider>(registry, "Keelson.ILogProvider", &BindILogProvider);
  js::AddType<LogCleanup>(registry, "Keelson.LogCleanup", &BindLogCleanup);
}

}  // namespace Keelson
