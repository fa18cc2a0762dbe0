/*
 * Tests the native global, the object tree through which scripts reach registered host types, and
 * the registry that fills it. SetUp starts an environment with the shared test types, and scripts
 * then probe the tree's shape, the moment a type is built and what a script may change. Tests that
 * count bindings or add names call Start again, which replaces that environment.
 */
#include "js_test_support.h"
#include "platform/jsrt/binding.h"
#include "test_types.h"

namespace keelson::js {
namespace {

class JsNativeRoot : public testing::ScriptTest {
 protected:
  void SetUp() override { Start(&testing::RegisterTestTypes); }
};

TEST_F(JsNativeRoot, TypesNestByTheDotsOfTheirFullName) {
  // SceneSingleton<TService> is no identifier, so scripts reach it with brackets. Reading Instance
  // twice must give the identical script object, and an unknown name reads as undefined instead of
  // throwing.
  const struct {
    const char* script;
    const char* result;
  } cases[] = {
      {"typeof native.Keelson.TChannel", "function"},
      {"native.Keelson.TChannel.name", "TChannel"},
      {"typeof native.TEST.Deep.Inner.Counted", "function"},
      {"native['SceneSingleton<TService>'].Instance.Name()", "singleton"},
      {"native['SceneSingleton<TService>'].Instance === native['SceneSingleton<TService>'].Instance", "true"},
      {"typeof native.ByteArray + ' ' + typeof native.StringArray", "function function"},
      {"Object.keys(native.TEST.Deep).join()", "Inner"},
      {"require('native').Keelson === native.Keelson", "true"},
      {"typeof native.Keelson.Nothing", "undefined"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.script), c.result) << c.script;
}

TEST_F(JsNativeRoot, ATypeIsBuiltTheFirstTimeItIsUsed) {
  // binds is static and outlives environments, so it is set to zero before a fresh Start.
  // Registering must leave it at 0; naming the type and wrapping the result of Make then share one
  // binding.
  testing::Counted::binds = 0;
  Start(&testing::RegisterTestTypes);
  EXPECT_EQ(testing::Counted::binds, 0);
  Eval("var C = native.TEST.Deep.Inner.Counted; var made = C.Make();");
  EXPECT_EQ(testing::Counted::binds, 1);
  EXPECT_EQ(Eval("native.TEST.Deep.Inner.Counted === C && made instanceof C"), "true");
  EXPECT_EQ(testing::Counted::binds, 1);

  // A native result builds its type's binding even when no script named the type yet.
  Start(&testing::RegisterTestTypes);
  Eval("var service = new native.Keelson.TService(); var channel = service.Create(1n);");
  EXPECT_EQ(Eval("channel instanceof native.Keelson.TChannel"), "true");
}

TEST_F(JsNativeRoot, TypesCannotBeReplacedByScripts) {
  // Reading TChannel first has the type built, so the assignment meets the finished property.
  // Strict mode is needed because sloppy code ignores a refused assignment without an error.
  EXPECT_EQ(
      ErrorOf("'use strict'; native.Keelson.TChannel; native.Keelson.TChannel = 1").rfind("TypeError:", 0),
      0u);
  EXPECT_EQ(ErrorOf("'use strict'; native = {}").rfind("TypeError:", 0), 0u);
}

TEST_F(JsNativeRoot, AnUnregisteredTypeNeverReachesTheScript) {
  const std::string error = ErrorOf("native.TEST.Leaks.Get()");
  EXPECT_EQ(error.rfind("TypeError: native type ", 0), 0u) << error;
  EXPECT_NE(error.find("is not visible to scripts"), std::string::npos) << error;
}

TEST_F(JsNativeRoot, RegistrationRefusesDuplicatesAndClashes) {
  TypeRegistry registry;
  testing::RegisterTestTypes(registry);
  // Echo already has the name TEST.Echo, and one C++ type cannot be added under a second; AddAlias
  // exists for that.
  EXPECT_THROW(AddType<testing::Echo>(registry, "TEST.Other", [](ClassBuilder<testing::Echo>&) {}),
               std::invalid_argument);
  EXPECT_THROW(AddType<testing::TService>(registry, "TEST.Echo", [](ClassBuilder<testing::TService>&) {}),
               std::invalid_argument);
  // A name that is both a type and a namespace cannot be laid out.
  EXPECT_THROW(Start([](TypeRegistry& r) {
                 testing::RegisterTestTypes(r);
                 AddType<testing::TService>(r, "TEST.Deep", [](ClassBuilder<testing::TService>&) {});
               }),
               std::invalid_argument);
}

TEST_F(JsNativeRoot, AnAliasReachesTheSameConstructorAndTakesNoNameTwice) {
  // A type is built at first use, so each name gets a fresh environment in which it is read first.
  // Whichever triggers the building, both must give the same constructor.
  for (const char* first : {"native.OldEcho", "native.TEST.Echo"}) {
    Start([](TypeRegistry& r) {
      testing::RegisterTestTypes(r);
      r.AddAlias("OldEcho", kTypeInfo<testing::Echo>);
    });
    EXPECT_EQ(Eval(std::string(first) + " === native.OldEcho && native.OldEcho === native.TEST.Echo"), "true")
        << first;
  }
  TypeRegistry registry;
  testing::RegisterTestTypes(registry);
  EXPECT_THROW(registry.AddAlias("TEST.Echo", kTypeInfo<testing::Echo>), std::invalid_argument);
  // An alias needs a type that is already registered, and std::string is not.
  EXPECT_THROW(registry.AddAlias("Unknown", kTypeInfo<std::string>), std::invalid_argument);
}

}  // namespace
}  // namespace keelson::js
