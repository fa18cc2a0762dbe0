/*
 * Checks the process-wide registry that introduces providers to clients, using C++ doubles that
 * write each notification into one shared journal. Adding a provider runs two passes over the
 * clients, "available" and then "installed", and most tests compare the journal with the exact
 * order expected. The registry outlives a test, so objects are built through the fixture's Make,
 * which records a removal for each; TearDown runs the removals and requires both counts to be
 * zero. Later tests cover mapping by type, exceptions and registrations changed from inside a
 * notification.
 */
#include "util/dep_injector.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Keelson::IClient;
using Keelson::IProvider;
// The fixture takes the module's name, so the registry goes by another.
using Registry = Keelson::DepInjector;

using Journal = std::vector<std::string>;

class Provider : public IProvider {
 public:
  explicit Provider(std::string name) : name_(std::move(name)) {}
  std::string ToString() const override { return name_; }

 private:
  std::string name_;
};

// Leaves ToString alone, which shows the default list text, and serves as the distinct type that
// the mapping test looks for.
class OtherProvider : public IProvider {};

// Writes every notification to a shared journal, as "client: event provider".
class Client : public IClient {
 public:
  // The journal is held by reference and has to outlive the client. In the fixture it is declared
  // before made_, whose removals own the clients, so it is destroyed after them.
  Client(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
  void NewProviderAvailable(const std::shared_ptr<IProvider>& p) override { Note("available", p); }
  void ProviderRemoved(const std::shared_ptr<IProvider>& p) override { Note("removed", p); }
  void NewProviderFullyInstalled(const std::shared_ptr<IProvider>& p) override { Note("installed", p); }
  std::string ToString() const override { return name_; }

  // Optional hook that lets a test throw or change the registry in the middle of a notification.
  std::function<void(const std::shared_ptr<IProvider>&)> onAvailable;

 private:
  // p must not be null. The line is written before the hook runs, so a client whose hook throws
  // still leaves its "available" entry in the journal.
  void Note(const char* event, const std::shared_ptr<IProvider>& p) {
    journal_.push_back(name_ + ": " + event + " " + p->ToString());
    if (onAvailable && std::string(event) == "available") onAvailable(p);
  }
  std::string name_;
  Journal& journal_;
};

// Both bases have a ToString; this one override serves them both, so the object carries the same
// name in either list.
class ProviderAndClient : public IProvider, public Client {
 public:
  using Client::Client;
  std::string ToString() const override { return Client::ToString(); }
};

// The registry is process-wide: every test removes what it registered.
class DepInjector : public ::testing::Test {
 protected:
  // The recorded removal holds a shared_ptr, so the object lives as long as the fixture even if
  // the test drops it. Remove covers both roles and ignores what is not registered, so one call
  // fits any kind of object.
  template <class T, class... Args>
  std::shared_ptr<T> Make(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    made_.push_back([object] { Registry::Remove(object); });
    return object;
  }
  std::shared_ptr<Provider> MakeProvider(const std::string& name) { return Make<Provider>(name); }
  std::shared_ptr<Client> MakeClient(const std::string& name) { return Make<Client>(name, journal); }

  void SetUp() override {
    ASSERT_EQ(Registry::ProviderCount(), 0);
    ASSERT_EQ(Registry::ClientCount(), 0);
  }
  // Clients still registered may hear "removed" here and write to the journal, which still exists.
  // The onAvailable hooks do not run, which matters because some refer to locals of a test body
  // that has already ended.
  void TearDown() override {
    for (auto& remove : made_) remove();
    EXPECT_EQ(Registry::ProviderCount(), 0);
    EXPECT_EQ(Registry::ClientCount(), 0);
  }

  Journal journal;

 private:
  std::vector<std::function<void()>> made_;
};

// Both clients hear "available" before either hears "installed", so a client can rely on the first
// phase being complete when the second begins.
TEST_F(DepInjector, AddProviderTellsEveryClientInTwoPhases) {
  Registry::AddClient(MakeClient("c1"));
  Registry::AddClient(MakeClient("c2"));
  Registry::AddProvider(MakeProvider("p"));
  EXPECT_EQ(journal, (Journal{"c1: available p", "c2: available p", "c1: installed p", "c2: installed p"}));
  EXPECT_EQ(Registry::ProviderCount(), 1);
}

// Repeated and null additions are ignored without an error: the journal keeps a single pair and
// both counts stay at 1.
TEST_F(DepInjector, AddingTwiceNotifiesOnceAndKeepsOneEntry) {
  auto client = MakeClient("c");
  auto provider = MakeProvider("p");
  Registry::AddClient(client);
  Registry::AddClient(client);
  Registry::AddProvider(provider);
  Registry::AddProvider(provider);
  Registry::AddProvider(nullptr);
  Registry::AddClient(nullptr);
  EXPECT_EQ(journal, (Journal{"c: available p", "c: installed p"}));
  EXPECT_EQ(Registry::ProviderCount(), 1);
  EXPECT_EQ(Registry::ClientCount(), 1);
}

// Catching up differs from a live addition: each existing provider is announced and completed
// before the next one, in the order of registration.
TEST_F(DepInjector, LateClientGetsEachProviderAsAPairInOrder) {
  for (const char* name : {"p1", "p2", "p3"}) Registry::AddProvider(MakeProvider(name));
  Registry::AddClient(MakeClient("c"));
  EXPECT_EQ(journal, (Journal{"c: available p1", "c: installed p1", "c: available p2", "c: installed p2",
                              "c: available p3", "c: installed p3"}));
}

// During the first phase b is not yet a client, so only c hears "available b". Then b joins and
// catches up on p1, and the second phase covers both, which is why b hears "installed b" about
// itself.
TEST_F(DepInjector, ProviderThatIsAlsoAClient) {
  Registry::AddProvider(MakeProvider("p1"));
  Registry::AddClient(MakeClient("c"));
  journal.clear();

  auto both = Make<ProviderAndClient>("b", journal);
  Registry::AddProvider(both);
  EXPECT_EQ(journal, (Journal{"c: available b", "b: available p1", "b: installed p1", "c: installed b",
                              "b: installed b"}));
  EXPECT_EQ(Registry::ProviderCount(), 2);
  EXPECT_EQ(Registry::ClientCount(), 2);
  EXPECT_EQ(Registry::ListClients(), "2 [c] [b]");

  journal.clear();
  Registry::RemoveProvider(both);
  EXPECT_EQ(journal, (Journal{"c: removed b"}));  // not told about its own removal
  EXPECT_EQ(Registry::ProviderCount(), 1);
  EXPECT_EQ(Registry::ClientCount(), 2);  // still a client

  // As b kept its client role, it hears about p2 in both phases like any other client.
  journal.clear();
  Registry::AddProvider(MakeProvider("p2"));
  EXPECT_EQ(journal, (Journal{"c: available p2", "b: available p2", "c: installed p2", "b: installed p2"}));
}

TEST_F(DepInjector, RemovingAProviderNeverAddedTellsNobody) {
  Registry::AddClient(MakeClient("c"));
  Registry::RemoveProvider(MakeProvider("stranger"));
  Registry::RemoveProvider(nullptr);
  EXPECT_TRUE(journal.empty());
}

// Removing a client sends no notification, and afterwards neither the removal of p nor the arrival
// of q reaches it.
TEST_F(DepInjector, RemovedClientHearsNothingMore) {
  auto client = MakeClient("c");
  auto provider = MakeProvider("p");
  Registry::AddClient(client);
  Registry::AddProvider(provider);
  journal.clear();
  Registry::RemoveClient(client);
  EXPECT_TRUE(journal.empty());
  Registry::RemoveProvider(provider);
  Registry::AddProvider(MakeProvider("q"));
  EXPECT_TRUE(journal.empty());
}

// One call is enough for an object that joined in both roles, unlike RemoveProvider, which leaves
// the client role in place.
TEST_F(DepInjector, RemoveTakesAnObjectOutOfBothRoles) {
  auto both = Make<ProviderAndClient>("b", journal);
  Registry::AddProvider(both);
  Registry::Remove(both);
  EXPECT_EQ(Registry::ProviderCount(), 0);
  EXPECT_EQ(Registry::ClientCount(), 0);
  Registry::Remove(std::shared_ptr<ProviderAndClient>());  // null: nothing
}

// The space after the count is there even with no entries, hence "0 ".
TEST_F(DepInjector, ListFormats) {
  EXPECT_EQ(Registry::ListProviders(), "0 ");
  EXPECT_EQ(Registry::ListClients(), "0 ");
  Registry::AddProvider(MakeProvider("A"));
  EXPECT_EQ(Registry::ListProviders(), "1 [A]");
  Registry::AddProvider(MakeProvider("B"));
  Registry::AddProvider(Make<OtherProvider>());  // the class name unless ToString is overridden
  EXPECT_EQ(Registry::ListProviders(), "3 [A] [B] [OtherProvider]");
}

// A client that keeps the one service it uses.
class Consumer : public IClient {
 public:
  // The type of `service` does the selecting: MapProvider returns true and stores p when p is an
  // OtherProvider, and returns false otherwise.
  void NewProviderAvailable(const std::shared_ptr<IProvider>& p) override {
    mapped.push_back(Registry::MapProvider(p, service));
  }
  void ProviderRemoved(const std::shared_ptr<IProvider>& p) override {
    unmapped.push_back(Registry::UnmapProvider(p, service));
  }
  void NewProviderFullyInstalled(const std::shared_ptr<IProvider>&) override {}

  std::shared_ptr<OtherProvider> service;
  // One result per notification, in order, so the lengths also show how many notifications came.
  std::vector<bool> mapped, unmapped;
};

// The unrelated provider maps to false, and first and second to true. The later match replaces the
// earlier one, so service ends up as second.
TEST_F(DepInjector, MapAndUnmapByType) {
  auto consumer = Make<Consumer>();
  auto first = Make<OtherProvider>(), second = Make<OtherProvider>();
  Registry::AddClient(consumer);
  Registry::AddProvider(MakeProvider("unrelated"));
  Registry::AddProvider(first);
  Registry::AddProvider(second);
  EXPECT_EQ(consumer->mapped, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(consumer->service, second);

  Registry::RemoveProvider(first);  // a T, though not the one held: still cleared
  EXPECT_EQ(consumer->service, nullptr);
  // An object never added causes no ProviderRemoved call, so `unmapped` still has its single
  // entry.
  Registry::Remove(MakeProvider("never added"));
  EXPECT_EQ(consumer->unmapped, (std::vector<bool>{true}));

  // Called directly, a null provider or one of another type returns false and leaves the held
  // pointer as it was.
  std::shared_ptr<OtherProvider> kept = second;
  EXPECT_FALSE(Registry::MapProvider(nullptr, kept));
  EXPECT_EQ(kept, second);
  EXPECT_FALSE(Registry::UnmapProvider(std::make_shared<Provider>("x"), kept));
  EXPECT_EQ(kept, second);
}

// The exception reaches the caller of AddProvider with its type intact. The client "after" hears
// nothing, and p is not left in the registry.
TEST_F(DepInjector, ThrowingClientStopsTheAddition) {
  auto thrower = MakeClient("thrower");
  thrower->onAvailable = [](const auto&) { throw std::runtime_error("client failed"); };
  Registry::AddClient(thrower);
  Registry::AddClient(MakeClient("after"));

  EXPECT_THROW(Registry::AddProvider(MakeProvider("p")), std::runtime_error);
  EXPECT_EQ(journal, (Journal{"thrower: available p"}));
  EXPECT_EQ(Registry::ProviderCount(), 0);
}

// The hook adds a client while AddProvider is going through the clients. That ends in a
// logic_error and p is not kept, but newcomer stays, so three clients remain: meddler, after and
// newcomer.
TEST_F(DepInjector, RegistrationChangedDuringNotificationIsAnError) {
  auto newcomer = MakeClient("newcomer");
  auto meddler = MakeClient("meddler");
  meddler->onAvailable = [&](const auto&) { Registry::AddClient(newcomer); };
  Registry::AddClient(meddler);
  Registry::AddClient(MakeClient("after"));

  EXPECT_THROW(Registry::AddProvider(MakeProvider("p")), std::logic_error);
  EXPECT_EQ(journal, (Journal{"meddler: available p"}));  // the loop stopped before "after"
  EXPECT_EQ(Registry::ProviderCount(), 0);
  EXPECT_EQ(Registry::ClientCount(), 3);  // the change itself went through
}

// The hook captures `leaver` by reference, so the client does not own itself. The local pointer
// keeps it alive while its own hook takes it out of the registry; only "after" remains.
TEST_F(DepInjector, ClientRemovingItselfDuringNotificationIsAnError) {
  auto leaver = MakeClient("leaver");
  leaver->onAvailable = [&](const auto&) { Registry::RemoveClient(leaver); };
  Registry::AddClient(leaver);
  Registry::AddClient(MakeClient("after"));
  EXPECT_THROW(Registry::AddProvider(MakeProvider("p")), std::logic_error);
  EXPECT_EQ(Registry::ClientCount(), 1);
}

// A call from a second thread must not move the stamp. join() lets that call finish before the
// stamp is compared.
TEST_F(DepInjector, FirstCallStampsTheThread) {
  Registry::ListProviders();
  const auto stamped = Registry::MainThreadId();
  ASSERT_TRUE(stamped.has_value());
  EXPECT_EQ(*stamped, std::this_thread::get_id());
  std::thread([] { Registry::ListClients(); }).join();
  EXPECT_EQ(Registry::MainThreadId(), stamped);
}

}  // namespace
