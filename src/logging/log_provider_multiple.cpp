/*
 * Forwards each call to a list of providers that is never altered once published. Readers take the
 * current list through Snapshot and walk it without the mutex; writers build a new list and swap
 * the pointer under the mutex. Lookups go depth first through nested lists, and adding and
 * removing build on them.
 */
#include "logging/log_provider_multiple.h"

#include <algorithm>
#include <stdexcept>

namespace Keelson {

LogProviderMultiple::LogProviderMultiple(Providers loggers) {
  // Refused here because FanOut and GetProvider call through the members without a null test.
  if (std::find(loggers.begin(), loggers.end(), nullptr) != loggers.end())
    throw std::invalid_argument("LogProviderMultiple: a member provider is null");
  _loggers = std::make_shared<const Providers>(std::move(loggers));
}

std::shared_ptr<const LogProviderMultiple::Providers> LogProviderMultiple::Snapshot() const {
  std::lock_guard lock(_mutex);
  return _loggers;
}

void LogProviderMultiple::Replace(std::shared_ptr<const Providers> loggers) {
  std::lock_guard lock(_mutex);
  _loggers = std::move(loggers);
}

template <class Call>
void LogProviderMultiple::FanOut(Call call) {
  // The snapshot keeps the list and its providers alive until the loop ends, and with the mutex
  // free a member may change the list without a deadlock.
  const auto loggers = Snapshot();
  for (const auto& logger : *loggers) call(*logger);
}

void LogProviderMultiple::Verbose(std::string_view log) {
  FanOut([&](ILogProvider& p) { p.Verbose(log); });
}
void LogProviderMultiple::Debug(std::string_view log) {
  FanOut([&](ILogProvider& p) { p.Debug(log); });
}
void LogProviderMultiple::Warning(std::string_view log) {
  FanOut([&](ILogProvider& p) { p.Warning(log); });
}
void LogProviderMultiple::Error(std::string_view log) {
  FanOut([&](ILogProvider& p) { p.Error(log); });
}

void LogProviderMultiple::CloseLog() {
  FanOut([](ILogProvider& p) { p.CloseLog(); });
  Replace(std::make_shared<const Providers>());
}

ILogProvider* LogProviderMultiple::GetProvider(const LogProviderType& type) {
  if (type.Accepts(*this)) return this;
  for (const auto& logger : *Snapshot())
    if (ILogProvider* found = logger->GetProvider(type)) return found;
  return nullptr;
}

ILogProvider* LogProviderMultiple::GetProviderInMultiple(const LogProviderType& type) {
  ILogProvider* found = GetProvider(type);
  const auto loggers = Snapshot();
  // A match inside a nested list, or this list itself, is no direct member and gives null.
  const bool direct =
      std::any_of(loggers->begin(), loggers->end(), [&](const auto& p) { return p.get() == found; });
  return direct ? found : nullptr;
}

bool LogProviderMultiple::HasProviderInMultiple(const LogProviderType& type) {
  return GetProviderInMultiple(type) != nullptr;
}

void LogProviderMultiple::RemoveProviderFromMultiple(const LogProviderType& type) {
  ILogProvider* member = GetProviderInMultiple(type);
  if (member == nullptr) return;
  // Locked after the lookup, which takes the same non-recursive mutex in Snapshot.
  std::lock_guard lock(_mutex);
  auto next = std::make_shared<Providers>(*_loggers);
  const auto at = std::find_if(next->begin(), next->end(), [&](const auto& p) { return p.get() == member; });
  // Another thread may have removed the member between the lookup and the lock.
  if (at == next->end()) return;
  next->erase(at);
  _loggers = std::move(next);
}

void LogProviderMultiple::AddProviderToMultiple(std::shared_ptr<ILogProvider> loggerNew) {
  if (!loggerNew) throw std::invalid_argument("AddProviderToMultiple: the provider is null");
  // Takes the mutex itself, so it has to finish before the lock below.
  RemoveProviderFromMultiple(LogProviderType::ClassOf(*loggerNew));
  std::lock_guard lock(_mutex);
  auto next = std::make_shared<Providers>(*_loggers);
  next->push_back(std::move(loggerNew));
  _loggers = std::move(next);
}

}  // namespace Keelson
