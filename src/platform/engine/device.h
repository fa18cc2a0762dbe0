#pragma once
// The device: a stable unique identifier and what the system says about itself.
#include <string>

namespace keelson::engine {

struct SystemInfo {
  std::string operatingSystem;  // "Linux 6.1.0 x86_64"
  std::string deviceModel;      // the machine's hardware name
  std::string deviceName;       // host name
  std::string processorType;
  int processorCount = 0;
  int systemMemorySizeMb = 0;
};

class Device {
 public:
  // 32 hex digits, made once and kept in the persistent data folder; the same on every later run.
  static std::string UniqueIdentifier();
  static SystemInfo Info();
};

}  // namespace keelson::engine
