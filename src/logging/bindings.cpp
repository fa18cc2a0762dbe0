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

template <>
struct Convert<Keelson::LogArgument> {
  static bool Matches(JSContext*, JS::HandleValue) { return true; }
  static Keelson::LogArgument From(JSContext* cx, JS::HandleValue v) {
    if (v.isNullOrUndefined()) return {};
    if (v.isBoolean()) return v.toBoolean();
    if (v.isInt32()) return v.toInt32();
    if (v.isDouble()) {
      const double d = v.toDouble();
      constexpr double kSafe = 9007199254740992.0;  // 2^53
      if (std::trunc(d) == d && std::fabs(d) <= kSafe) return static_cast<int64_t>(d);
      return d;
    }
    if (v.isBigInt()) {
      int64_t i;
      if (JS::BigIntFits(v.toBigInt(), &i)) return i;
      uint64_t u;
      if (JS::BigIntFits(v.toBigInt(), &u)) return u;
    }
    return Convert<std::string>::From(cx, v);
  }
  static TypeRef Describe() { return PrimitiveType("any"); }
};

}  // namespace keelson::js

namespace Keelson {
namespace {

namespace js = keelson::js;

using Arguments = std::optional<js::ScriptArray<LogArgument>>;
using TextOp = void (*)(LogGroups, std::string_view);
using FormattedOp = void (*)(LogGroups, const LogArgument&, std::span<const LogArgument>);
using AssertOp = void (*)(bool, LogGroups, const LogArgument&, std::span<const LogArgument>);

std::span<const LogArgument> View(const Arguments& arguments) {
  if (!arguments) return {};
  return arguments->items;
}

template <FormattedOp Op>
void Formatted(LogGroups group, const LogArgument& format, const Arguments& paramList) {
  Op(group, format, View(paramList));
}

template <AssertOp Op>
void Assertion(bool exprTrue, LogGroups group, const LogArgument& format, const Arguments& paramList) {
  Op(exprTrue, group, format, View(paramList));
}

void BindLog(js::ClassBuilder<Log>& c) {
  c.method<&Log::SetLogProvider>("SetLogProvider")
      .method<&Log::EnableLogGroup>("EnableLogGroup")
      .method<&Log::DisableLogGroup>("DisableLogGroup")
      .method<&Log::EnableAllLogGroups>("EnableAllLogGroups")
      .method<static_cast<TextOp>(&Log::Verbose)>("Verbose")
      .method<&Formatted<static_cast<FormattedOp>(&Log::Verbose)>>("Verbose")
      .method<static_cast<TextOp>(&Log::Debug)>("Debug")
      .method<&Formatted<static_cast<FormattedOp>(&Log::Debug)>>("Debug")
      .method<static_cast<TextOp>(&Log::Warning)>("Warning")
      .method<&Formatted<static_cast<FormattedOp>(&Log::Warning)>>("Warning")
      .method<static_cast<TextOp>(&Log::Error)>("Error")
      .method<&Formatted<static_cast<FormattedOp>(&Log::Error)>>("Error")
      .method<&Assertion<static_cast<AssertOp>(&Log::Assert)>>("Assert")
      .method<&Assertion<static_cast<AssertOp>(&Log::AssertDev)>>("AssertDev")
      .method<&Log::Shutdown>("Shutdown")
      .method<&Log::LoadLogSettingsFromLogSettingsAsset>("LoadLogSettingsFromLogSettingsAsset")
      .property<&Log::LogPath>("LogPath")
      .property<&Log::LogLevel, &Log::SetLogLevel>("LogLevel");
}

void BindLogSettings(js::ClassBuilder<LogSettings>& c) {
  c.ctor<>()
      .property<&LogSettings::LogGroups>("LogGroups")
      .property<&LogSettings::LogLevel>("LogLevel")
      .property<&LogSettings::LogToFile>("LogToFile")
      .property<&LogSettings::LogFileDir>("LogFileDir");
}

constexpr std::string_view kILogProviderName = "Keelson.ILogProvider";

ILogProvider* GetProvider(ILogProvider& provider, const std::optional<std::string>& typeName) {
  if (!typeName) throw std::invalid_argument("GetProvider: no type given");
  if (*typeName != kILogProviderName) return nullptr;
  return provider.GetProvider(LogProviderType::Of<ILogProvider>());
}

void BindILogProvider(js::ClassBuilder<ILogProvider>& c) {
  c.method<&ILogProvider::Verbose>("Verbose")
      .method<&ILogProvider::Debug>("Debug")
      .method<&ILogProvider::Warning>("Warning")
      .method<&ILogProvider::Error>("Error")
      .method<&ILogProvider::CloseLog>("CloseLog")
      .extensionMethod<&GetProvider>("GetProvider");
}

void BindLogCleanup(js::ClassBuilder<LogCleanup>& c) { c.ctor<>(); }

}  // namespace

void RegisterLoggingTypes(js::TypeRegistry& registry) {
  js::AddType<Log>(registry, "Keelson.Log", &BindLog);
  js::AddType<LogSettings>(registry, "Keelson.LogSettings", &BindLogSettings);
  js::AddType<ILogProvider>(registry, "Keelson.ILogProvider", &BindILogProvider);
  js::AddType<LogCleanup>(registry, "Keelson.LogCleanup", &BindLogCleanup);
}

}  // namespace Keelson
