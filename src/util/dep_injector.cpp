#include "util/dep_injector.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "platform/engine/engine_object.h"

namespace Keelson {

std::string IProvider::ToString() const { return keelson::engine::SimpleTypeName(typeid(*this)); }
std::string IClient::ToString() const { return keelson::engine::SimpleTypeName(typeid(*this)); }

namespace {

struct Registry {
  std::vector<std::shared_ptr<IProvider>> providers;
  std::vector<std::shared_ptr<IClient>> clients;
  // Bumped by every change of either list, so a notification loop can tell it was changed under it.
  uint64_t version = 0;
  std::optional<std::thread::id> mainThreadId;
};

Registry& State() {
  static Registry registry;
  return registry;
}

void StampThread() {
  auto& id = State().mainThreadId;
  if (!id) id = std::this_thread::get_id();
}

// An object registered in both roles has two base addresses; the most-derived address is its identity.
template <class T>
const void* Identity(const T* object) {
  return dynamic_cast<const void*>(object);
}

template <class T>
bool Contains(const std::vector<std::shared_ptr<T>>& list, const T* object) {
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.get() == object; });
}

// Calls notify for every entry, in order. Indexing (not iterators) keeps a change made by a callback
// from touching freed memory; the change is then reported instead of carried on with.
template <class T, class Notify>
void ForEachEntry(const std::vector<std::shared_ptr<T>>& list, Notify notify) {
  const uint64_t version = State().version;
  for (size_t i = 0; i < list.size(); ++i) {
    std::shared_ptr<T> entry = list[i];  // alive through its own callback even if it is removed
    notify(entry);
    if (State().version != version)
      throw std::logic_error("DepInjector: the registrations were changed during a notification");
  }
}

template <class T>
std::string ListEntries(const std::vector<std::shared_ptr<T>>& list) {
  std::string text;
  text.reserve(2048);
  text += std::to_string(list.size());
  text += ' ';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ' ';
    text += '[';
    text += list[i]->ToString();
    text += ']';
  }
  return text;
}

}  // namespace

int32_t DepInjector::ProviderCount() { return static_cast<int32_t>(State().providers.size()); }
std::vector<std::shared_ptr<IProvider>> DepInjector::Providers() { return State().providers; }
std::vector<std::shared_ptr<IClient>> DepInjector::Clients() { return State().clients; }
int32_t DepInjector::ClientCount() { return static_cast<int32_t>(State().clients.size()); }

std::string DepInjector::ListProviders() {
  StampThread();
  return ListEntries(State().providers);
}

std::string DepInjector::ListClients() {
  StampThread();
  return ListEntries(State().clients);
}

void DepInjector::AddProvider(const std::shared_ptr<IProvider>& addProvider) {
  StampThread();
  auto& state = State();
  if (!addProvider || Contains(state.providers, addProvider.get())) return;

  ForEachEntry(state.clients,
               [&](const std::shared_ptr<IClient>& c) { c->NewProviderAvailable(addProvider); });
  // A provider that is also a client first learns about the providers registered before it.
  if (auto asClient = std::dynamic_pointer_cast<IClient>(addProvider)) AddClient(asClient);
  ForEachEntry(state.clients,
               [&](const std::shared_ptr<IClient>& c) { c->NewProviderFullyInstalled(addProvider); });

  state.providers.push_back(addProvider);
  ++state.version;
}

void DepInjector::AddClient(const std::shared_ptr<IClient>& addClient) {
  StampThread();
  auto& state = State();
  if (!addClient || Contains(state.clients, addClient.get())) return;

  ForEachEntry(state.providers, [&](const std::shared_ptr<IProvider>& p) {
    addClient->NewProviderAvailable(p);
    addClient->NewProviderFullyInstalled(p);
  });

  state.clients.push_back(addClient);
  ++state.version;
}

void DepInjector::RemoveProvider(const std::shared_ptr<IProvider>& removeProvider) {
  StampThread();
  auto& state = State();
  if (!removeProvider || !Contains(state.providers, removeProvider.get())) return;

  const void* self = Identity(removeProvider.get());
  ForEachEntry(state.clients, [&](const std::shared_ptr<IClient>& c) {
    if (Identity(c.get()) != self) c->ProviderRemoved(removeProvider);
  });

  std::erase(state.providers, removeProvider);
  ++state.version;
}

void DepInjector::RemoveClient(const std::shared_ptr<IClient>& client) {
  StampThread();
  auto& state = State();
  if (!client || !Contains(state.clients, client.get())) return;
  std::erase(state.clients, client);
  ++state.version;
}

std::optional<std::thread::id> DepInjector::MainThreadId() { return State().mainThreadId; }

}  // namespace Keelson
