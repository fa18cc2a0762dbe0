// DepInjector driven from script: script objects stand in for providers and clients.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "js_test_support.h"
#include "platform/jsrt/binding.h"
#include "util/bindings.h"
#include "util/dep_injector.h"

namespace {

using Keelson::DepInjector;
using Keelson::IClient;
using Keelson::IProvider;

// The C++ provider's text form, "Native", shows up in ListProviders as "[Native]"; script's own
// String() on the object does not use it.
class NativeProvider final : public IProvider {
 public:
  std::string ToString() const override { return "Native"; }
};

// A native client handed to the script, to call the IClient members from there.
class NativeClient final : public IClient {
 public:
  void NewProviderAvailable(const std::shared_ptr<IProvider>& p) override { Note("available", p); }
  void ProviderRemoved(const std::shared_ptr<IProvider>& p) override { Note("removed", p); }
  void NewProviderFullyInstalled(const std::shared_ptr<IProvider>& p) override { Note("installed", p); }

  // One "event provider" entry per call, in call order, which the test compares once the script
  // has run.
  std::vector<std::string> journal;

 private:
  // Accepts a null provider and writes "null" for it, because the script below passes null to
  // ProviderRemoved on purpose.
  void Note(const char* event, const std::shared_ptr<IProvider>& p) {
    journal.push_back(std::string(event) + " " + (p ? p->ToString() : "null"));
  }
};

// Hands a C++ client to the script. The test must fill the static slot before the script calls
// Client(), and empty it afterwards, since a static outlives the fixture.
struct Natives {
  static inline std::shared_ptr<NativeClient> client;
  static std::shared_ptr<IClient> Client() { return client; }
};

// Passed to Start for each environment. The util types appear under native.Keelson, and the
// test-only slot above as native.TEST.Natives.
void RegisterTypes(keelson::js::TypeRegistry& registry) {
  Keelson::RegisterUtilTypes(registry);
  keelson::js::AddType<Natives>(registry, "TEST.Natives", [](keelson::js::ClassBuilder<Natives>& c) {
    c.method<&Natives::Client>("Client");
  });
}

// The registry is process-wide: every test removes what its script registered.
class DepInjectorFromScript : public keelson::js::testing::ScriptTest {
 protected:
  // The two asserts come before Start, so entries left over from an earlier test fail here instead
  // of altering the counts and journals checked below.
  void SetUp() override {
    ASSERT_EQ(DepInjector::ProviderCount(), 0);
    ASSERT_EQ(DepInjector::ClientCount(), 0);
    Start(&RegisterTypes);
    // The helpers are globals so that later Eval calls can use them. An object passed through
    // keep() is cleaned up by TearDown; one registered without it has to be removed by its test.
    Eval(R"(
      var D = native.Keelson.DepInjector;
      var journal = [];
      var made = [];
      function keep(o) { made.push(o); return o; }
      function provider(name) { return keep({ name, ToString() { return name; } }); }
      function client(name) {
        return keep({
          name,
          ToString() { return name; },
          NewProviderAvailable(p) { journal.push(name + ': available ' + p.ToString()); },
          ProviderRemoved(p) { journal.push(name + ': removed ' + p.ToString()); },
          NewProviderFullyInstalled(p) { journal.push(name + ': installed ' + p.ToString()); },
        });
      }
    )");
  }
  // Each made object is taken out of both roles, whichever it had, since removing an unregistered
  // object does nothing. The script step is skipped when the test has already dropped its
  // environment, but the native counts are still checked.
  void TearDown() override {
    if (env && !env->IsDisposed()) Eval("for (const o of made) { D.RemoveProvider(o); D.RemoveClient(o); }");
    EXPECT_EQ(DepInjector::ProviderCount(), 0);
    EXPECT_EQ(DepInjector::ClientCount(), 0);
  }
};

// The first two lines are C catching up on A when it joins. Adding B then tells C, makes B a
// client that catches up on A as a pair, and runs the installed phase over both clients. Removing
// B reaches C alone.
TEST_F(DepInjectorFromScript, ScriptClientsHearEveryNotificationInOrder) {
  // B is both provider and client: it hears about A, and only the second phase about itself.
  EXPECT_EQ(Eval(R"(
    D.AddProvider(provider('A'));
    D.AddClient(client('C'));
    const b = client('B');
    D.AddProvider(b);
    D.RemoveProvider(b);
    journal.join('\n')
  )"),
            "C: available A\n"
            "C: installed A\n"
            "C: available B\n"
            "B: available A\n"
            "B: installed A\n"
            "C: installed B\n"
            "B: installed B\n"
            "C: removed B");
  // RemoveProvider ends only the provider role, so B still counts as a client: one provider, two
  // clients.
  EXPECT_EQ(Eval("D.ProviderCount + ' ' + D.ClientCount"), "1 2");
  // The text is the count, a space, then bracketed entries in the order of registration, hence C
  // before B.
  EXPECT_EQ(Eval("D.ListProviders() + '|' + D.ListClients()"), "1 [A]|2 [C] [B]");
}

// p === a requires the script object to come back from the registry as itself and not as a
// wrapper. this === c requires the notification to be called as a method of the client object.
TEST_F(DepInjectorFromScript, AProviderReachesScriptClientsAsItsOwnObject) {
  EXPECT_EQ(Eval(R"(
    const a = provider('A');
    const seen = [];
    const c = keep({
      NewProviderAvailable(p) { seen.push(p === a); },
      ProviderRemoved(p) { seen.push(p === a); },
      NewProviderFullyInstalled(p) { seen.push(p === a && this === c); },
    });
    D.AddClient(c);
    D.AddProvider(a);
    D.RemoveProvider(a);
    seen.join()
  )"),
            "true,true,true");
}

// The four journal lines are "available" and "installed" for A, then the same pair for C. Being a
// client already, C hears both phases about itself, unlike B in the first test, which joined
// between the phases.
TEST_F(DepInjectorFromScript, TheSameObjectIsOneEntry) {
  EXPECT_EQ(Eval(R"(
    const a = provider('A');
    const c = client('C');
    D.AddClient(c);
    D.AddProvider(a);
    D.AddProvider(a);
    D.AddProvider(c);  // already a client: not added twice, not told about A again
    D.AddClient(c);
    [D.ProviderCount, D.ClientCount, journal.length].join()
  )"),
            "2,1,4");
}

// The client is created inside a function and stored nowhere, so after the collections only its
// registration can keep it alive. Its callback saves `this` in a global, as the test needs a
// reference to remove it again.
TEST_F(DepInjectorFromScript, ARegisteredObjectStaysAliveWithoutScriptReferences) {
  Eval(R"(
    (function () {
      D.AddClient({
        NewProviderAvailable(p) { globalThis.unreferenced = this; journal.push('available ' + p.ToString()); },
        ProviderRemoved() {},
        NewProviderFullyInstalled() {},
      });
    })();
  )");
  CollectGarbage();
  CollectGarbage();
  EXPECT_EQ(Eval("D.AddProvider(provider('P')); journal.join()"), "available P");
  // The client never went through keep(), so TearDown would not remove it and its count check
  // would fail.
  Eval("D.RemoveClient(unreferenced)");
}

// The throwing client is registered first, so the loop ends before "Later" is reached and the
// journal stays empty. The provider must not remain registered either, which gives "0 0".
TEST_F(DepInjectorFromScript, AThrowingClientStopsTheRegistration) {
  Eval(R"(
    D.AddClient(keep({
      NewProviderAvailable() { throw new Error('client refused'); },
      ProviderRemoved() {},
      NewProviderFullyInstalled() {},
    }));
    D.AddClient(client('Later'));
  )");
  // The script's message has to survive the way through native code and back. It is searched for,
  // not compared, so the wording around it is free.
  const std::string error = ErrorOf("D.AddProvider(provider('A'))");
  EXPECT_NE(error.find("client refused"), std::string::npos) << error;
  EXPECT_EQ(Eval("D.ProviderCount + ' ' + journal.length"), "0 0");
}

// The cases cover an object lacking methods, a primitive, a host object of another type, and two
// types that script may not construct. The closing "0 0" also shows that the refused objects were
// not registered.
TEST_F(DepInjectorFromScript, BadArgumentsAreNamed) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"D.AddClient(keep({ NewProviderAvailable() {} }))",
       "TypeError: AddClient: a Keelson.IClient needs the methods NewProviderAvailable, ProviderRemoved and "
       "NewProviderFullyInstalled"},
      {"D.AddProvider(5)", "TypeError: AddProvider: expected an object, got a number"},
      {"D.AddProvider(new native.ByteArray(1))",
       "TypeError: AddProvider: expected a Keelson.IProvider, got a ByteArray"},
      {"new D()", "Error: invalid arguments to Keelson.DepInjector constructor"},
      {"new native.Keelson.IClient()", "Error: invalid arguments to Keelson.IClient constructor"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.script), c.error) << c.script;
  // Null, and objects that were never registered, change nothing.
  EXPECT_EQ(Eval("D.AddProvider(null); D.AddClient(undefined); D.RemoveProvider(provider('X')); "
                 "D.RemoveClient({}); D.ProviderCount + ' ' + D.ClientCount"),
            "0 0");
}

// An empty list is the count and a space, "0 ". Without a ToString method the constructor's name
// is used, as for Radar; an object with no prototype has no constructor to ask and is still shown
// as Object.
TEST_F(DepInjectorFromScript, ListsShowTheScriptTextForm) {
  EXPECT_EQ(Eval("D.ListProviders() + '|' + D.ListClients()"), "0 |0 ");
  EXPECT_EQ(Eval(R"(
    class Radar {}
    D.AddProvider(keep(new Radar()));
    D.AddProvider(provider('Named'));
    D.AddProvider(keep({}));
    D.AddProvider(keep(Object.create(null)));
    D.ListProviders()
  )"),
            "4 [Radar] [Named] [Object] [Object]");
}

// The provider is registered before the client, so it arrives as catch-up. The same native
// provider must reach script as the same host object both times, or the === comparison would give
// false.
TEST_F(DepInjectorFromScript, NativeProvidersReachScriptClientsAsHostObjects) {
  auto nativeProvider = std::make_shared<NativeProvider>();
  DepInjector::AddProvider(nativeProvider);
  EXPECT_EQ(Eval(R"(
    const seen = [];
    D.AddClient(keep({
      NewProviderAvailable(p) { globalThis.hostProvider = p; seen.push(String(p)); },
      ProviderRemoved(p) { seen.push('removed ' + (p === hostProvider)); },
      NewProviderFullyInstalled() {},
    }));
    D.RemoveProvider(hostProvider);  // a host object goes back as the native provider
    seen.join()
  )"),
            "[object Keelson.IProvider],removed true");
  // nativeProvider is not in `made`, so the script's RemoveProvider call is what has to clear it.
  EXPECT_EQ(DepInjector::ProviderCount(), 0);
}

// The registry is not involved: script calls the C++ virtual methods directly. A script object
// arrives as an IProvider whose ToString runs the script method, and null arrives as a null
// pointer.
TEST_F(DepInjectorFromScript, ScriptCallsTheMembersOfANativeClient) {
  Natives::client = std::make_shared<NativeClient>();
  Eval(R"(
    const c = native.TEST.Natives.Client();
    const s = provider('Scripted');
    c.NewProviderAvailable(s);
    c.NewProviderFullyInstalled(s);
    c.ProviderRemoved(null);
  )");
  EXPECT_EQ(Natives::client->journal,
            (std::vector<std::string>{"available Scripted", "installed Scripted", "removed null"}));
  Natives::client.reset();
}

// Right after the restart the native count is 2, the old script provider plus the new native one.
// By the time the new script reads the counts, the old provider and client are gone and only
// Native is left.
TEST_F(DepInjectorFromScript, RegistrationsOfADisposedEnvironmentAreDropped) {
  Eval("D.AddClient(client('Old')); D.AddProvider(provider('OldProvider'));");
  Start(&RegisterTypes);  // a restart: the old environment is disposed
  // Its client can no longer be told anything, and native registrations go on regardless.
  auto nativeProvider = std::make_shared<NativeProvider>();
  EXPECT_NO_THROW(DepInjector::AddProvider(nativeProvider));
  EXPECT_EQ(DepInjector::ProviderCount(), 2);

  // The new environment has none of the globals from SetUp, so the ones used here are declared
  // again.
  Eval("var D = native.Keelson.DepInjector; var journal = [];");
  EXPECT_EQ(Eval("D.ProviderCount + ' ' + D.ClientCount + ' ' + D.ListProviders()"), "1 0 1 [Native]");
  DepInjector::RemoveProvider(nativeProvider);
  // Makes TearDown skip its script, which walks `made`, a variable this second environment never
  // declared.
  env.reset();
}

}  // namespace
