#pragma once
// Where Log sends a message that passed its group and level tests. `log` is the finished message:
// "[" group "] " text.
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace Keelson {

class ILogProvider;

// A provider class to look for: a class accepts a provider of that class or of one derived from it.
class LogProviderType {
 public:
  template <class T>
  static LogProviderType Of() {
    static_assert(std::is_base_of_v<ILogProvider, T>, "a log provider type");
    return LogProviderType(typeid(T), [](const ILogProvider& provider, const std::type_info&) {
      if constexpr (std::is_same_v<T, ILogProvider>) {
        return true;
      } else {
        return dynamic_cast<const T*>(&provider) != nullptr;
      }
    });
  }
  // The run-time class of `provider`. Only providers of exactly that class are accepted, which is the
  // same as the rule above for final provider classes.
  static LogProviderType ClassOf(const ILogProvider& provider);

  bool Accepts(const ILogProvider& provider) const { return _accepts(provider, *_type); }

 private:
  using Test = bool (*)(const ILogProvider&, const std::type_info&);
  LogProviderType(const std::type_info& type, Test accepts) : _type(&type), _accepts(accepts) {}

  const std::type_info* _type;
  Test _accepts;
};

class ILogProvider {
 public:
  virtual ~ILogProvider() = default;
  virtual void Verbose(std::string_view log) = 0;
  virtual void Debug(std::string_view log) = 0;
  virtual void Warning(std::string_view log) = 0;
  virtual void Error(std::string_view log) = 0;
  virtual void CloseLog() = 0;
  // This provider, or one inside it, that `type` accepts; null when none.
  virtual ILogProvider* GetProvider(const LogProviderType& type) = 0;
};

inline LogProviderType LogProviderType::ClassOf(const ILogProvider& provider) {
  return LogProviderType(typeid(provider), [](const ILogProvider& candidate, const std::type_info& type) {
    return typeid(candidate) == type;
  });
}

}  // namespace Keelson
