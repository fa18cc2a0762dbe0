#pragma once
// Process-wide registry that connects service providers with the clients that need them.
//
// Entries are shared_ptr so that a script-held object can stand in for either interface: the binding
// wraps the script object in a class deriving from IProvider and/or IClient and keeps one wrapper per
// script object, which gives the reference identity the registry relies on. An object that is both
// derives from both interfaces; identity is the address of the most-derived object.
//
// Main thread only, no locking. Changing the registrations from inside a notification is not supported:
// the change itself goes through, then the running notification loop stops with an error.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Keelson {

class IProvider {
 public:
  virtual ~IProvider() = default;
  // The text form shown by DepInjector::ListProviders; the class name unless overridden.
  virtual std::string ToString() const;
};

class IClient {
 public:
  virtual ~IClient() = default;
  virtual void NewProviderAvailable(const std::shared_ptr<IProvider>& newProvider) = 0;
  virtual void ProviderRemoved(const std::shared_ptr<IProvider>& removeProvider) = 0;
  // Every client has been told about newProvider.
  virtual void NewProviderFullyInstalled(const std::shared_ptr<IProvider>& newProvider) = 0;
  // The text form shown by DepInjector::ListClients; the class name unless overridden.
  virtual std::string ToString() const;
};

class DepInjector {
 public:
  DepInjector() = delete;

  static int32_t ProviderCount();
  static int32_t ClientCount();
  static std::string ListProviders();
  static std::string ListClients();

  static void AddProvider(const std::shared_ptr<IProvider>& addProvider);
  static void AddClient(const std::shared_ptr<IClient>& addClient);
  static void RemoveProvider(const std::shared_ptr<IProvider>& removeProvider);
  static void RemoveClient(const std::shared_ptr<IClient>& client);
  // Copies of the lists, in registration order.
  static std::vector<std::shared_ptr<IProvider>> Providers();
  static std::vector<std::shared_ptr<IClient>> Clients();

  // Removes o from whichever roles it is registered in, provider first.
  template <class T>
  static void Remove(const std::shared_ptr<T>& o) {
    if (!o) return;
    if (auto provider = std::dynamic_pointer_cast<IProvider>(o)) RemoveProvider(provider);
    if (auto client = std::dynamic_pointer_cast<IClient>(o)) RemoveClient(client);
  }

  // For a client's NewProviderAvailable: keeps provider in existingValue when it is a T.
  template <class T>
  static bool MapProvider(const std::shared_ptr<IProvider>& provider, std::shared_ptr<T>& existingValue) {
    auto typed = std::dynamic_pointer_cast<T>(provider);
    if (!typed) return false;
    existingValue = std::move(typed);
    return true;
  }

  // For a client's ProviderRemoved: forgets existingValue when provider is a T, whichever T it held.
  template <class T>
  static bool UnmapProvider(const std::shared_ptr<IProvider>& provider, std::shared_ptr<T>& existingValue) {
    if (!std::dynamic_pointer_cast<T>(provider)) return false;
    existingValue.reset();
    return true;
  }

  // The thread that made the first registry call; empty until then.
  static std::optional<std::thread::id> MainThreadId();
};

}  // namespace Keelson
