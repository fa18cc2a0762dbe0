/*
 * Checks the TypeScript declarations generated from the registered test types. The fixture fills a
 * fresh registry and generates the text once per test, and the tests then look for whole
 * declarations in it. Expected lines carry their indentation, which shows the namespace depth. A
 * change to a binding in the test types therefore shows up here as a missing line.
 */
#include "platform/jsrt/typings.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/jsrt/class_builder.h"
#include "test_types.h"

namespace keelson::js {
namespace {

class JsTypings : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterTestTypes(registry);
    text = GenerateTypings(registry);
  }
  void ExpectLine(const std::string& line) {
    // The added line break ties the match to the end of a line, so `constructor();` cannot be
    // satisfied by a longer declaration. The start is not tied, and on failure the whole text is
    // printed.
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << "missing: " << line << "\n" << text;
  }
  TypeRegistry registry;
  std::string text;
};

TEST_F(JsTypings, EveryTypeIsAClassInItsNamespace) {
  ExpectLine("declare namespace KeelsonNative {");
  ExpectLine("  namespace Keelson {");
  ExpectLine("    class TChannel {");
  ExpectLine("  namespace TEST {");
  // Six spaces, as this is the third namespace inside the outer one: TEST, Deep, Inner.
  ExpectLine("      namespace Inner {");
  ExpectLine("        class Counted {");
  ExpectLine("  class ByteArray {");
}

TEST_F(JsTypings, AnAliasIsTheSameValueAndType) {
  registry.AddAlias("TEST.OldEcho", kTypeInfo<testing::Echo>);
  // The text from `SetUp` was made before the alias existed, so it has to be generated again. A
  // class is both a value and a type in TypeScript, hence the two lines for one alias.
  text = GenerateTypings(registry);
  ExpectLine("    const OldEcho: typeof KeelsonNative.TEST.Echo;");
  ExpectLine("    type OldEcho = KeelsonNative.TEST.Echo;");
}

TEST_F(JsTypings, OverloadsConstructorsAndPropertiesAreDeclared) {
  // Parameters bound without names are numbered from `arg0`. An optional string may be null, while
  // the byte vector in the next overload has no `| null`.
  ExpectLine("      static Hash(arg0: string | null): string;");
  ExpectLine("      static Hash(arg0: KeelsonNative.ByteArray): string;");
  ExpectLine("      static Hash(arg0: KeelsonNative.ByteArray, arg1: number): string;");
  ExpectLine("      constructor();");
  ExpectLine("      constructor(arg0: bigint);");
  ExpectLine("      constructor(arg0: number, arg1: number);");
  // 64-bit integers become `bigint`, since a script number is exact only up to 53 bits; 32-bit and
  // smaller ones become `number`.
  ExpectLine("      ToLong(): bigint;");
  ExpectLine("      Time: number;");
  ExpectLine("      readonly Id: bigint;");
  ExpectLine("      Send(arg0: ArrayBuffer): void;");
  ExpectLine("      protected constructor();");  // Keelson.Log cannot be constructed
  ExpectLine("      static readonly PacketSizeLength: number;");
  ExpectLine("      static Count: number;");
  ExpectLine("      readonly fixed: number;");
  ExpectLine("      id: KeelsonNative.Keelson.IdStruct;");
  ExpectLine("      onUpdate: ((arg0: number) => void) | null;");
  ExpectLine("      static Later(): Promise<number>;");
  ExpectLine("      static Optional(arg0: string | null): string | null;");
  ExpectLine("    readonly length: number;");
  ExpectLine("    [index: number]: number;");
  ExpectLine("    ToArray(): (number)[];");
}

TEST_F(JsTypings, DocumentedTypesAndMembersCarryTheirDocComment) {
  ExpectLine("    /** Keelson.IdStruct: A 64-bit id in two parts */");
  // The doc and its member are matched as one string, which proves that the comment sits directly
  // above the right line.
  ExpectLine("      /** Seconds since the epoch */\n      Time: number;");
  ExpectLine("      /** Both parts as one integer */\n      ToLong(): bigint;");
  ExpectLine("    /** Keelson.TChannel */");  // none declared: the name alone
  EXPECT_EQ(text.find("/** */"), std::string::npos);
}

// Two different signatures, so that both can be bound as overloads of the single name "Get".
struct TwiceDocumented {
  static int One() { return 1; }
  static int Two(int v) { return v; }
};

TEST(JsTypingsDocs, OverloadsOfOneNameTakeOneDoc) {
  ClassBuilder<TwiceDocumented> once("TEST.Once");
  // A doc on either overload serves the name as a whole; the second one here adds none.
  once.method<&TwiceDocumented::One>("Get", {}, "Either").method<&TwiceDocumented::Two>("Get", {"v"});
  EXPECT_EQ(once.Finish()->docs.at("Get"), "Either");

  ClassBuilder<TwiceDocumented> twice("TEST.Twice");
  twice.method<&TwiceDocumented::One>("Get", {}, "First");
  try {
    twice.method<&TwiceDocumented::Two>("Get", {"v"}, "Second");
    // Reached only if no exception came. It records the failure without throwing, so the handler
    // below cannot hide it.
    ADD_FAILURE() << "a second doc was taken";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "TEST.Twice.Get is documented twice");
  }
}

TEST_F(JsTypings, DeclaredParameterNamesAndDefaultsAreNamedAndOptional) {
  ExpectLine("      constructor(width: number, height?: number);");
  ExpectLine("      static Get(key: string, defaultValue?: string): string;");
  ExpectLine("      static Pick(n: number, s?: string): string;");
  ExpectLine("      static Pick(s: string): string;");
  // No default was declared for `by`, so it carries no question mark, unlike `height` and
  // `defaultValue` above.
  ExpectLine("      static Scale(value: number, by: number): number;");
  ExpectLine("      Size(): string;");
}

// Null where a script can meet it, and nowhere else; callbacks name their parameters.
TEST_F(JsTypings, NullableResultsRefusedNullsCallbackNamesAndKeyNames) {
  ExpectLine("      static Find(name: string): KeelsonNative.TEST.Derived | null;");
  ExpectLine("      static Make(): KeelsonNative.TEST.Derived;");
  // `Adopt` and `Keep` take the same C++ type; the `NotNull` mark in the binding alone makes the
  // difference.
  ExpectLine("      static Adopt(child: KeelsonNative.TEST.Base): string;");
  ExpectLine("      static Keep(child: KeelsonNative.TEST.Base | null): boolean;");
  ExpectLine("      static Listen(listener: ((index: number, name: string) => number) | null): number;");
  ExpectLine("      onName: ((name: string) => void) | null;");
  ExpectLine("      static Key(key: KeelsonNative.KeyName): string;");
  // Searched directly because the list goes on past this point, and `ExpectLine` would demand a
  // line end.
  EXPECT_NE(text.find("\n  type KeyName = \"A\" | \"B\" | \"C\""), std::string::npos);
  EXPECT_NE(text.find("| \"Space\" | \"Return\" | \"Escape\" |"), std::string::npos);
  EXPECT_NE(text.find("| \"\\\\\" |"), std::string::npos) << "the backslash key, escaped";
}

TEST_F(JsTypings, BaseTypesAndGenericNamesAreKept) {
  ExpectLine("    class Derived extends KeelsonNative.TEST.Base {");
  // Angle brackets cannot stand in an identifier, so each becomes an underscore. The next line
  // keeps the registered name as a quoted property of the same class.
  ExpectLine("  class SceneSingleton_TService_ {");
  ExpectLine("  readonly \"SceneSingleton<TService>\": typeof KeelsonNative.SceneSingleton_TService_;");
  ExpectLine("declare function require(name: \"native\"): typeof native;");
}

}  // namespace
}  // namespace keelson::js
