/*
 * Turns a resource name into JSON text and the text into LogSettings. LoadLogSettingsResource
 * reads the file and passes its text, with the quoted path as origin, to ParseLogSettings, which
 * starts from the defaults and overwrites the fields it meets. The first bad value or unknown name
 * ends parsing through Fail, so no half-read settings reach the caller.
 */
#include "logging/log_settings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/engine/application.h"

namespace Keelson {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(std::string_view origin, std::string_view what) {
  throw std::invalid_argument("log settings " + std::string(origin) + ": " + std::string(what));
}

int32_t ReadInt32(const json& value, std::string_view origin, std::string_view field) {
  // 3.0 is a float to the JSON library and is refused, as is 2147483648, one past the 32-bit
  // maximum; both reach the Fail below.
  if (value.is_number_integer()) {
    const auto number = value.get<int64_t>();
    if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(number);
  }
  Fail(origin, std::string(field) + " " + value.dump() + " is not a 32-bit integer");
}

}  // namespace

LogSettings ParseLogSettings(std::string_view text, std::string_view origin) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& e) {
    Fail(origin, std::string("not valid JSON (") + e.what() + ")");
  }
  if (!document.is_object()) Fail(origin, "expected a JSON object");

  LogSettings settings;
  for (const auto& [field, value] : document.items()) {
    if (field == "LogGroups") {
      if (value.is_string()) {
        try {
          // ParseLogGroups isn't told the origin, so its error is caught and thrown again with
          // origin and field name added.
          settings.LogGroups = ParseLogGroups(value.get<std::string>());
        } catch (const std::invalid_argument& e) {
          Fail(origin, std::string("LogGroups: ") + e.what());
        }
      } else {
        // A boolean or null lands here too and is refused by ReadInt32; an accepted number isn't
        // tested against named groups.
        settings.LogGroups = Keelson::LogGroups{ReadInt32(value, origin, "LogGroups")};
      }
    } else if (field == "LogLevel") {
      if (value.is_string()) {
        const auto level = ParseLogLevel(value.get<std::string>());
        if (!level) Fail(origin, "LogLevel " + value.dump() + " is neither a level name nor a number");
        settings.LogLevel = *level;
      } else {
        settings.LogLevel = Keelson::LogLevel{ReadInt32(value, origin, "LogLevel")};
      }
    } else if (field == "LogToFile") {
      if (!value.is_boolean()) Fail(origin, "LogToFile " + value.dump() + " is not true or false");
      settings.LogToFile = value.get<bool>();
    } else if (field == "LogFileDir") {
      if (!value.is_string()) Fail(origin, "LogFileDir " + value.dump() + " is not a string");
      settings.LogFileDir = value.get<std::string>();
    } else {
      // A misspelled field would otherwise leave its default in place unnoticed.
      Fail(origin, "unknown field \"" + field + "\"");
    }
  }
  return settings;
}

std::optional<LogSettings> LoadLogSettingsResource(std::string_view resourceNameNoExtension) {
  const auto path = keelson::engine::Application::DataPath() / "Resources" /
                    (std::string(resourceNameNoExtension) + ".json");
  std::error_code ec;
  // With ec, a failed status check counts as no file instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::string origin = '"' + path.string() + '"';
  std::ifstream file(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // An unopened file reads as empty text, which without this test would be reported as invalid
  // JSON.
  if (!file.is_open() || file.bad()) throw std::runtime_error("cannot read log settings " + origin);
  return ParseLogSettings(text, origin);
}

}  // namespace Keelson
