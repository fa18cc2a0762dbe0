#pragma once
// A provider that keeps what it is handed, to see what Log and LogProviderMultiple pass on.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "logging/log_provider.h"

namespace Keelson::testing {

class RecordingLogProvider : public ILogProvider {
 public:
  // Every call, as "VERBOSE <log>", "CLOSE" and so on.
  std::vector<std::string> Calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
  }
  int CloseCount() const {
    std::lock_guard lock(_mutex);
    return _closeCount;
  }
  // Runs inside every writing call, after it is recorded.
  std::function<void()> onWrite;

  void Verbose(std::string_view log) override { Record("VERBOSE ", log); }
  void Debug(std::string_view log) override { Record("DEBUG ", log); }
  void Warning(std::string_view log) override { Record("WARN ", log); }
  void Error(std::string_view log) override { Record("ERROR ", log); }
  void CloseLog() override {
    std::lock_guard lock(_mutex);
    ++_closeCount;
    _calls.push_back("CLOSE");
  }
  ILogProvider* GetProvider(const LogProviderType& type) override {
    return type.Accepts(*this) ? this : nullptr;
  }

 private:
  void Record(const char* level, std::string_view log) {
    {
      std::lock_guard lock(_mutex);
      _calls.push_back(level + std::string(log));
    }
    if (onWrite) onWrite();
  }

  mutable std::mutex _mutex;
  std::vector<std::string> _calls;
  int _closeCount = 0;
};

// A second class, for lookups by class.
class OtherRecordingLogProvider final : public RecordingLogProvider {};

}  // namespace Keelson::testing
