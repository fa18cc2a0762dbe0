#pragma once
// Stored preferences: string, int and float values by key, kept in an SQLite file under the
// persistent data folder. Every write is its own transaction, so a crash or kill never loses or
// corrupts what was written before. A damaged store is moved aside (kept for inspection), reported
// in the log, and replaced by an empty one.
#include <cstdint>
#include <filesystem>
#include <string>

namespace keelson::engine {

class Preferences {
 public:
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static void SetInt(const std::string& key, int32_t value);
  static int32_t GetInt(const std::string& key, int32_t fallback = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float fallback = 0);
  // A value of another type than asked for reads as the fallback.
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes are durable when they return; this only folds the write-ahead log into the file.
  static void Save();

  // The store file: <persistent data>/preferences.db unless UseStore chose another.
  static std::filesystem::path StorePath();
  // Closes the open store and uses this file from now on (tests, tools).
  static void UseStore(std::filesystem::path path);
  static void Close();
};

}  // namespace keelson::engine
