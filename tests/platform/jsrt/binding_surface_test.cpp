// What bindings files build their adapters from: typed errors, records, script objects native code
// keeps, and side tables kept per environment.
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "js_test_support.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/typings.h"

namespace keelson::js {
namespace {

// The messages are passed on without a member name. The script sees it put in front, so "wrong
// kind" arrives as "TypeError: Type: wrong kind".
struct Failures {
  static void Type(std::string message) { ThrowTypeError(std::move(message)); }
  static void Range(std::string message) { ThrowRangeError(std::move(message)); }
  static void Plain(std::string message) { ThrowError(std::move(message)); }
};

// Records cross as std::map, so keys are in sorted byte order and the script's insertion order is
// lost: 'ui/a.js' given before 'b.js' comes back after it.
struct Records {
  static int32_t Sum(const std::map<std::string, int32_t>& record) {
    int32_t sum = 0;
    for (const auto& [key, value] : record) sum += value;
    return sum;
  }
  static std::map<std::string, std::string> Texts(std::map<std::string, std::string> record) {
    return record;
  }
  // Both null and undefined arrive as an empty optional and print as "(null)", so a key without a
  // value is still kept in the record.
  static std::string Optional(const std::map<std::string, std::optional<std::string>>& record) {
    std::string out;
    for (const auto& [key, value] : record) out += key + "=" + value.value_or("(null)") + ";";
    return out;
  }
};

// A table kept by one environment: counts its uses and its destruction.
struct Uses {
  ~Uses() { ++destroyed; }
  int count = 0;
  // Static, so the count can be read after the tables themselves are gone. A test that relies on
  // it must set it to zero first.
  static inline int destroyed = 0;
};

struct Keeper {
  // Static, so the object stays held after the environment it came from is disposed. The lifetime
  // test depends on this.
  static inline std::optional<ScriptObject> held;
  static void Keep(ScriptObject object) { held = std::move(object); }
  // Keep must have run first, because an empty optional must not be dereferenced.
  static ScriptObject Held() { return *held; }
  static bool Same(const ScriptObject& a, const ScriptObject& b) { return a == b; }
  // The object serves to find its environment's table. The count belongs to the table, so calls
  // with different objects add to the same number.
  static int32_t Use(const ScriptObject& object) { return ++SideTable<Uses>(object).count; }
};

// Used both to start an environment and to generate typings. The type, method and parameter names
// given here appear in the expected error texts and declarations.
void RegisterSurfaceTypes(TypeRegistry& registry) {
  AddType<Failures>(registry, "TEST.Failures", [](ClassBuilder<Failures>& c) {
    c.method<&Failures::Type>("Type", {"message"})
        .method<&Failures::Range>("Range", {"message"})
        .method<&Failures::Plain>("Plain", {"message"});
  });
  AddType<Records>(registry, "TEST.Records", [](ClassBuilder<Records>& c) {
    c.method<&Records::Sum>("Sum", {"record"})
        .method<&Records::Texts>("Texts", {"record"})
        .method<&Records::Optional>("Optional", {"record"});
  });
  AddType<Keeper>(registry, "TEST.Keeper", [](ClassBuilder<Keeper>& c) {
    // The methods are static, but the constructor lets scripts make a native-backed object, which
    // the tests pass where a script's own object is required.
    c.ctor<>()
        .method<&Keeper::Keep>("Keep", {"object"})
        .method<&Keeper::Held>("Held")
        .method<&Keeper::Same>("Same", {"a", "b"})
        .method<&Keeper::Use>("Use", {"object"});
  });
}

class JsBindingSurface : public testing::ScriptTest {
 protected:
  void SetUp() override {
    Start(&RegisterSurfaceTypes);
    // T is a variable of this environment, so a test that starts another one must spell out
    // native.TEST.
    Eval("var T = native.TEST;");
  }
  // Without the reset, the static would carry one test's script object into the next.
  void TearDown() override { Keeper::held.reset(); }
  const ScriptObject& Held() { return *Keeper::held; }
};

struct Case {
  const char* script;
  const char* result;  // or, for a failure, the error text
};

TEST_F(JsBindingSurface, TypedErrorsNameTheMember) {
  // The last case catches the error in script to test it with instanceof, then throws the answer,
  // because ErrorOf reads the outcome from a failure.
  const Case cases[] = {
      {"T.Failures.Type('wrong kind')", "TypeError: Type: wrong kind"},
      {"T.Failures.Range('too far')", "RangeError: Range: too far"},
      {"T.Failures.Plain('gone')", "Error: Plain: gone"},
      {"try { T.Failures.Type('x') } catch (e) { throw new Error(String(e instanceof TypeError)) }",
       "Error: true"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.script), c.result) << c.script;
}

TEST_F(JsBindingSurface, RecordsAreObjectsOfOwnEnumerableProperties) {
  // The numeric key 3 becomes text and still counts: 1 + 2 + 4 = 7. An inherited property and a
  // non-enumerable one are both skipped, which leaves 0. Returned records are frozen.
  const Case cases[] = {
      {"T.Records.Sum({ a: 1, b: 2, 3: 4 })", "7"},
      {"T.Records.Sum({})", "0"},
      {"T.Records.Sum(Object.create({ inherited: 5 }, { hidden: { value: 6 } }))", "0"},
      {"JSON.stringify(T.Records.Texts({ 'ui/a.js': 'A', 'b.js': 'B', 'é': 'ü' }))",
       R"({"b.js":"B","ui/a.js":"A","é":"ü"})"},
      {"const r = T.Records.Texts({ a: 'x' }); Object.isFrozen(r) + ' ' + (Object.getPrototypeOf(r) === "
       "Object.prototype)",
       "true true"},
      {"T.Records.Optional({ a: null, b: 'x', c: undefined })", "a=(null);b=x;c=(null);"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.script), c.result) << c.script;
}

TEST_F(JsBindingSurface, ARecordOfTheWrongShapeIsATypeErrorNamingTheKey) {
  // A bad value is reported with its key, and null is refused unless the value type is optional.
  // An error thrown by a getter passes through unchanged, without the member's name in front.
  const Case cases[] = {
      {"T.Records.Sum('text')", "TypeError: Sum: expected a plain object, got a string"},
      {"T.Records.Sum(null)", "TypeError: Sum: expected a plain object, got null"},
      {"T.Records.Sum(new T.Keeper())", "TypeError: Sum: expected a plain object, got an object"},
      {"T.Records.Sum({ a: 1, b: 'two' })", "TypeError: Sum: the value of b is not a number"},
      {"T.Records.Texts({ a: null })", "TypeError: Texts: the value of a is not a string"},
      {"T.Records.Texts({ a: 42 })", "TypeError: Texts: the value of a is not a string"},
      {"T.Records.Sum({ get a() { throw new RangeError('getter'); } })", "RangeError: getter"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.script), c.result) << c.script;
}

TEST_F(JsBindingSurface, AHeldScriptObjectAnswersForItsMethodsAndProperties) {
  Eval(R"(
    var boat = { name: 'Skiff', knots: 7, Sail(by, unit) { return this.name + ' +' + by + unit; },
                 Sink() { throw new Error('holed'); } };
    T.Keeper.Keep(boat);
  )");
  EXPECT_TRUE(Held().IsAlive());
  // Each listed name must be callable. An inherited method such as toString counts, while the
  // string property name makes the whole answer false.
  EXPECT_TRUE(Held().HasMethods({"Sail", "Sink", "toString"}));
  EXPECT_FALSE(Held().HasMethods({"Sail", "name"}));
  EXPECT_FALSE(Held().HasMethods({"Anchor"}));
  // The result contains this.name, so the call must pass the held object as the receiver.
  EXPECT_EQ(Held().CallMethod<std::string>("Sail", 3, std::string(" kn")), "Skiff +3 kn");
  EXPECT_EQ(Held().Get<std::string>("name"), "Skiff");
  EXPECT_EQ(Held().Get<int32_t>("knots"), 7);
  EXPECT_EQ(Held().Get<int32_t>("name"), std::nullopt);  // not a number
  // A missing property gives the same empty result as one of the wrong type, so callers can't tell
  // the two apart.
  EXPECT_EQ(Held().Get<ScriptObject>("missing"), std::nullopt);
  try {
    Held().CallMethod("Sink");
    FAIL() << "nothing thrown";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "Error: holed");
  }
  // Calling a method that doesn't exist throws, unlike reading a missing property.
  EXPECT_THROW(Held().CallMethod("Anchor"), ScriptError);
}

TEST_F(JsBindingSurface, AHeldObjectIsTheScriptsOwnAndGoesBackAsItself) {
  Eval("var a = {}; var f = () => 1; T.Keeper.Keep(a);");
  EXPECT_EQ(Eval("T.Keeper.Held() === a"), "true");
  // Equality is by identity, so two empty objects differ. Functions are accepted as objects too.
  EXPECT_EQ(Eval("[T.Keeper.Same(a, a), T.Keeper.Same(a, {}), T.Keeper.Same(f, f)].join()"),
            "true,false,true");
  const Case errors[] = {
      {"T.Keeper.Keep(5)", "TypeError: Keep: expected an object, got a number"},
      {"T.Keeper.Keep(null)", "TypeError: Keep: expected an object, got null"},
      {"T.Keeper.Keep(new T.Keeper())",
       "TypeError: Keep: expected an object of the script's own, got a TEST.Keeper"},
  };
  for (const Case& c : errors) EXPECT_EQ(ErrorOf(c.script), c.result) << c.script;
}

TEST_F(JsBindingSurface, AHeldObjectOutlivesItsEnvironmentAsNotAlive) {
  Eval("T.Keeper.Keep({ Sail() { return 1; } });");
  // No script variable refers to the object, so the collection would free it if the native handle
  // did not keep it alive.
  CollectGarbage();
  EXPECT_EQ(Held().CallMethod<int32_t>("Sail"), 1);  // kept alive by the native side
  env->Dispose();
  EXPECT_FALSE(Held().IsAlive());
  EXPECT_FALSE(Held().HasMethods({"Sail"}));
  // After disposal a handle doesn't even equal itself, so code must not count on finding it again
  // by comparison.
  EXPECT_FALSE(Held() == Held());
  // IsAlive and HasMethods answer false after disposal, but calls and reads throw. Both of these
  // go through the same check of the message.
  for (const auto& use : std::initializer_list<std::function<void()>>{
           [this] { Held().CallMethod("Sail"); }, [this] { Held().Get<int32_t>("Sail"); }}) {
    try {
      use();
      FAIL() << "a disposed object was used";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "a script object was used after its script environment was disposed");
    }
  }
  EXPECT_THROW(SideTable<Uses>(Held()), std::runtime_error);
}

TEST_F(JsBindingSurface, SideTablesArePerEnvironmentAndGoWithIt) {
  Uses::destroyed = 0;
  // Three different objects, a function and an array among them, reach one table, so the count
  // runs 1, 2, 3.
  EXPECT_EQ(Eval("[T.Keeper.Use({}), T.Keeper.Use(() => 0), T.Keeper.Use([])].join()"), "1,2,3");
  EXPECT_EQ(Uses::destroyed, 0);
  Start(&RegisterSurfaceTypes);  // the old environment is disposed
  EXPECT_EQ(Uses::destroyed, 1);
  // The count starts again at 1 because the new environment has its own table.
  EXPECT_EQ(Eval("native.TEST.Keeper.Use({})"), "1");
  env->Dispose();
  EXPECT_EQ(Uses::destroyed, 2);
}

// Needs no script environment, since the declarations are generated from the registry alone.
TEST(JsBindingSurfaceTypings, RecordsAndScriptObjectsAreDeclared) {
  TypeRegistry registry;
  RegisterSurfaceTypes(registry);
  const std::string text = GenerateTypings(registry);
  // An optional value is declared as string | null, and a held script object as plain object. The
  // parameter names are the ones given at registration.
  for (const char* line : {"static Sum(record: { [key: string]: number }): number;",
                           "static Texts(record: { [key: string]: string }): { [key: string]: string };",
                           "static Optional(record: { [key: string]: string | null }): string;",
                           "static Keep(object: object): void;", "static Held(): object;"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
}  // namespace keelson::js
