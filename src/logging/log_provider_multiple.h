#pragma once
// Fans every message out to a list of providers, in list order. The list is copied on change and read
// through a snapshot, so a message from another thread never sees it half-changed, and a member that
// changes the list while it is being called does not disturb the message in progress.
#include <memory>
#include <mutex>
#include <vector>

#include "logging/log_provider.h"

namespace Keelson {

class LogProviderMultiple final : public ILogProvider {
 public:
  using Providers = std::vector<std::shared_ptr<ILogProvider>>;

  // Throws std::invalid_argument for a null member.
  explicit LogProviderMultiple(Providers loggers);

  // A member that throws stops the fan-out of that message; the exception reaches the caller.
  void Verbose(std::string_view log) override;
  void Debug(std::string_view log) override;
  void Warning(std::string_view log) override;
  void Error(std::string_view log) override;
  // Closes every member in list order, then empties the list.
  void CloseLog() override;
  // Itself when `type` accepts this class, else the first answer of the members, nested lists included.
  ILogProvider* GetProvider(const LogProviderType& type) override;

  // The answer of GetProvider when it is a direct member, else null.
  ILogProvider* GetProviderInMultiple(const LogProviderType& type);
  bool HasProviderInMultiple(const LogProviderType& type);
  // Removes GetProviderInMultiple(type) from the list, without closing it.
  void RemoveProviderFromMultiple(const LogProviderType& type);
  // Replaces the member of loggerNew's class, if any (without closing it), and appends loggerNew last.
  // Throws std::invalid_argument for null.
  void AddProviderToMultiple(std::shared_ptr<ILogProvider> loggerNew);

 private:
  std::shared_ptr<const Providers> Snapshot() const;
  void Replace(std::shared_ptr<const Providers> loggers);
  template <class Call>
  void FanOut(Call call);

  mutable std::mutex _mutex;  // guards the pointer, not the members
  std::shared_ptr<const Providers> _loggers;
};

}  // namespace Keelson
