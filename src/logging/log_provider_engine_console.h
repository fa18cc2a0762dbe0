#pragma once
// The default provider: messages go to the engine log unchanged, verbose and debug ones as information.
#include "logging/log_provider.h"

namespace Keelson {

class LogProviderEngineConsole final : public ILogProvider {
 public:
  void Verbose(std::string_view log) override;
  void Debug(std::string_view log) override;
  void Warning(std::string_view log) override;
  void Error(std::string_view log) override;
  void CloseLog() override {}
  ILogProvider* GetProvider(const LogProviderType& type) override;
};

}  // namespace Keelson
