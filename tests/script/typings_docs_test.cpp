// The doc comments of the host's own registry: every one names a member of its type (a misspelt
// name would be dropped from the typings without a word), and the layers that document themselves
// in full leave no type or member without one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/jsrt/binding_description.h"
#include "platform/jsrt/type_registry.h"
#include "platform/jsrt/typings.h"
#include "script/auto_static_code_register.h"

namespace {

using keelson::js::TypeDescription;
using keelson::js::TypeRegistry;

// Holds the registry the host fills against its own doc comments and against the typings generated
// from it. MemberNames gathers what a type's docs may name, as a set, so a method with several
// overloads needs one comment; an indexer counts as "length". One test goes from the docs to the
// members and another from the members to the docs, the second only for the layers it names. The
// rest look at how callbacks and optional parameters are declared.
std::set<std::string> MemberNames(const TypeDescription& d) {
  std::set<std::string> names;
  for (const auto& c : d.constants) names.insert(c.name);
  for (const auto& p : d.properties) names.insert(p.name);
  for (const auto& m : d.methods) names.insert(m.name);
  if (d.indexer) names.insert("length");
  return names;
}

class RegisteredTypings : public ::testing::Test {
 protected:
  // Googletest makes a new fixture for each test, so each one registers into an empty registry.
  void SetUp() override { Keelson::AutoStaticCodeRegister::Register(registry); }
  TypeRegistry registry;
};

TEST_F(RegisteredTypings, EveryDocCommentNamesAMemberOfItsType) {
  for (const auto& entry : registry.Entries()) {
    const TypeDescription& d = registry.Describe(*entry.type);
    const std::set<std::string> names = MemberNames(d);
    for (const auto& [member, text] : d.docs) {
      // An empty name is not a mistake: it holds the comment on the type itself.
      EXPECT_TRUE(member.empty() || names.count(member) == 1)
          << entry.fullName << " documents no member " << member;
      EXPECT_FALSE(text.empty()) << entry.fullName << "." << member;
    }
  }
}

// Logging, the network layer, the debug console, the engine's own types, the runtime's arrays, the
// content facade and its assets, the routines, the profiler, the diagnostics, the dependency registry,
// the UI with its tweens, and the renderer's types.
TEST_F(RegisteredTypings, TheDocumentedLayersCoverEveryTypeAndMember) {
  // The names must equal entry.fullName to the letter, namespace included, because the loop below
  // looks up the registry's entries here and not the other way round.
  const std::set<std::string> layers[] = {
      {"Keelson.Log", "Keelson.LogSettings", "Keelson.ILogProvider", "Keelson.LogCleanup"},
      {"Keelson.Stream", "Keelson.MemoryStream", "Keelson.CircularBuffer", "Keelson.Packet",
       "Keelson.PacketParser", "Keelson.TChannel", "Keelson.TService", "SceneSingleton<TService>",
       "Keelson.MemoryStreamPool", "Keelson.OneThreadSynchronizationContext", "Keelson.ErrorCode",
       "Keelson.ByteHelper", "Keelson.TimeHelper", "Keelson.IPEndPoint", "Keelson.NetworkHelper"},
      {"Bramble.Debuger.BrambleDebuger", "Bramble.Debuger.Console", "Bramble.Debuger.FPSCounter",
       "Bramble.Debuger.MemoryCounter"},
      {"Engine.Vector2", "Engine.Vector3", "Engine.Color", "Engine.SceneObject", "Engine.Transform",
       "Engine.Component", "Engine.Time", "Engine.Preferences", "Engine.Application", "Engine.Debug",
       "ByteArray", "StringArray"},
      {"Keelson.ResourceManager", "Engine.SceneLoadMode", "Engine.Asset", "Engine.TextAsset",
       "Engine.Texture2D", "Engine.SpriteRect", "Engine.Sprite", "Engine.AudioClip", "Engine.ObjectTemplate",
       "Engine.Scene", "Engine.SceneInstance"},
      {"Keelson.BreakZeroFrame", "Keelson.CoroutineController", "Keelson.CoroutineControllerExtensions",
       "Keelson.DelayForFrames", "Keelson.EnumeratorStack", "Keelson.WaitForLoadingDone",
       "Engine.WaitForSeconds"},
      {"Engine.Profiler", "Keelson.Diagnostics", "Keelson.DepInjector", "Keelson.IClient",
       "Keelson.IProvider", "Jsrt.Environment"},
      {"Engine.Quaternion", "Engine.Rect", "Engine.Matrix4x4", "Engine.Screen", "Engine.Touch",
       "Engine.Input", "Engine.Camera", "Engine.RenderTexture", "Engine.Shader", "Engine.Material",
       "Engine.SpriteRenderer", "Engine.TextRenderer", "Engine.AudioSource", "Engine.AudioListener"},
  };
  int checked = 0;
  for (const auto& entry : registry.Entries()) {
    // UI types are taken by their prefix, so a new one needs its comments without being listed
    // above.
    bool documented = entry.fullName.starts_with("UI.");
    for (const auto& layer : layers) documented = documented || layer.count(entry.fullName) > 0;
    if (!documented) continue;
    ++checked;
    const TypeDescription& d = registry.Describe(*entry.type);
    EXPECT_EQ(d.docs.count(""), 1u) << entry.fullName << " has no doc comment";
    for (const std::string& member : MemberNames(d))
      EXPECT_EQ(d.docs.count(member), 1u) << entry.fullName << "." << member << " has no doc comment";
  }
  // Shows that the loop really met the documented types. The lists above name 73, so at least 17
  // UI types must be registered as well to reach 90.
  EXPECT_GE(checked, 90);
}

// Every callback a script writes reads with named parameters: (channel, code), not (arg0, arg1).
void ExpectNamedCallbacks(const keelson::js::TypeRef& type, const std::string& where) {
  using Kind = keelson::js::TypeRef::Kind;
  // A function type keeps one more entry in args than it has parameters: (channel, code) has two
  // names and three args. With a single entry there is no parameter to name.
  if (type.kind == Kind::Function && type.args.size() > 1) {
    EXPECT_EQ(type.names.size(), type.args.size() - 1) << where << " has a callback without parameter names";
  }
  // Goes on into the parts of any type, so a callback inside an array, or one passed to another
  // callback, is checked too. A type without args ends the recursion.
  for (const auto& arg : type.args) ExpectNamedCallbacks(arg, where);
}

TEST_F(RegisteredTypings, EveryCallbackNamesItsParameters) {
  for (const auto& entry : registry.Entries()) {
    const TypeDescription& d = registry.Describe(*entry.type);
    for (const auto& p : d.properties) ExpectNamedCallbacks(p.type, entry.fullName + "." + p.name);
    for (const auto& m : d.methods)
      for (const auto& o : m.overloads) {
        // Each overload is checked by itself, its result included, since a method can also hand a
        // callback back.
        for (const auto& param : o.signature.params) ExpectNamedCallbacks(param, entry.fullName + "." + m.name);
        ExpectNamedCallbacks(o.signature.result, entry.fullName + "." + m.name);
      }
    // Constructors are kept apart from the methods, so the loop above does not reach them.
    for (const auto& o : d.constructor.overloads)
      for (const auto& param : o.signature.params) ExpectNamedCallbacks(param, entry.fullName + " constructor");
  }
}

// A member with a trailing default is one declaration whose last parameter is optional.
TEST_F(RegisteredTypings, ATrailingDefaultIsOneDeclarationWithAnOptionalParameter) {
  const std::string text = keelson::js::GenerateTypings(registry);
  // Counts how often a text occurs, searching again from one character past each hit.
  const auto count = [&](const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const char* line : {"static GetString(key: string, defaultValue?: string): string;",
                           "static GetInt(key: string, defaultValue?: number): number;",
                           "static GetFloat(key: string, defaultValue?: number): number;",
                           "static Quit(exitCode?: number): void;"}) {
    // The indent in front and the newline behind pin the whole line, so a longer declaration that
    // merely contains this one does not count.
    EXPECT_EQ(count(std::string("      ") + line + "\n"), 1) << line;
    // Cuts the line after its opening bracket, giving "static GetString(" for the first. If the
    // default had become a second overload, such as one with key alone, that text would occur
    // twice.
    const std::string name = std::string(line).substr(0, std::string(line).find('(') + 1);
    EXPECT_EQ(count("      " + name), 1) << name << " is declared more than once";
  }
}

}  // namespace
