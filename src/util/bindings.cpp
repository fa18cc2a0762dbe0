// Script bindings of the core utilities.
//
// Scripts register their own objects with DepInjector. Each script object gets one native stand-in,
// a ScriptClient when the object has the three client methods and a plain ScriptProvider otherwise,
// and is found again by the object itself: the same object registered twice is the same entry, and an
// object that is both provider and client is one entry in both lists. The registry owns the stand-in,
// which keeps the script object alive while it is registered. A script client hears about a script
// provider as that provider's own object; from another environment, or once the provider's
// environment is gone, as a Keelson.IProvider host object.
//
// Registrations made by a disposed environment can never be served again (a script restart disposes
// the old environment): their notifications do nothing, and every registry call from script first
// removes them, clients before providers, so the remaining clients hear that those providers left.
// Each environment finds its stand-ins in a side table of its own, gone with the environment.
#include "util/bindings.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/jsrt/binding.h"
#include "util/aes_enc.h"
#include "util/dep_injector.h"
#include "util/editor_attributes.h"
#include "util/engine_random.h"
#include "util/game_utility.h"
#include "util/id_generater.h"
#include "util/id_struct.h"
#include "util/murmur_hash2.h"

namespace Keelson {
namespace {

namespace js = keelson::js;

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

class ScriptProvider : public IProvider {
 public:
  explicit ScriptProvider(js::ScriptObject object) : object_(std::move(object)) {}

  const js::ScriptObject& Object() const { return object_; }

  // The object's own ToString when it has one, else its constructor's name.
  std::string ToString() const override;

 protected:
  js::ScriptObject object_;
};

// Derives from both roles so that one allocation can sit in both registry lists. A
// dynamic_pointer_cast from its IProvider side yields the IClient side with shared ownership, and
// the cast in the other direction works too.
class ScriptClient final : public ScriptProvider, public IClient {
 public:
  using ScriptProvider::ScriptProvider;

  // The three overrides differ in nothing but the method name handed to Notify. These names must
  // match the ones StandInFor looks for: if one side changed alone, an object could be accepted as
  // a client and then be called by a name it was not checked for.
  void NewProviderAvailable(const std::shared_ptr<IProvider>& p) override {
    Notify("NewProviderAvailable", p);
  }
  void ProviderRemoved(const std::shared_ptr<IProvider>& p) override { Notify("ProviderRemoved", p); }
  void NewProviderFullyInstalled(const std::shared_ptr<IProvider>& p) override {
    Notify("NewProviderFullyInstalled", p);
  }
  std::string ToString() const override { return ScriptProvider::ToString(); }

 private:
  void Notify(const char* method, const std::shared_ptr<IProvider>& provider);
};

// Tries the most specific name first and falls back step by step. An instance of class Shop with
// no ToString gives "Shop"; an instance of an anonymous class, whose constructor name is empty,
// gives "Object".
std::string ScriptProvider::ToString() const {
  // Must come before any property access, since the steps below reach into the object's
  // environment. Listing a registration whose script has gone still yields a readable name this
  // way.
  if (!object_.IsAlive()) return "disposed script object";
  // The capital T matters: JavaScript's inherited toString does not count, so an ordinary object
  // goes on to its constructor's name instead of giving "[object Object]".
  if (object_.HasMethods({"ToString"})) return object_.CallMethod<std::string>("ToString");
  // Both lookups can come back empty: an object made with Object.create(null) has no constructor,
  // and a constructor's name may be missing or not usable as text. Each case falls through to the
  // fixed name.
  if (auto constructor = object_.Get<js::ScriptObject>("constructor"))
    if (auto name = constructor->Get<std::string>("name"); name && !name->empty()) return *name;
  return "Object";
}

// Delivers one registry event to the script object. The client's method runs within this call, so
// script code executes in the middle of whatever registry operation raised the event.
void ScriptClient::Notify(const char* method, const std::shared_ptr<IProvider>& provider) {
  if (!object_.IsAlive()) return;  // its environment is gone: nobody is left to tell
  // A script provider of this environment reaches the client as its own object.
  if (const auto* script = dynamic_cast<const ScriptProvider*>(provider.get());
      script && script->Object().SharesEnvironmentWith(object_)) {
    object_.CallMethod(method, script->Object());
  } else {
    object_.CallMethod(method, provider);
  }
}

// The stand-ins of one environment's objects, to find an object's own one again. The registry owns them.
using StandIns = std::vector<std::weak_ptr<ScriptProvider>>;

std::shared_ptr<ScriptProvider> StandInFor(const js::ScriptObject& object) {
  {
    // The surrounding braces end this reference before HasMethods runs script. Held any longer, it
    // could point into a table destroyed along with its environment.
    auto& standIns = js::SideTable<StandIns>(object);
    std::erase_if(standIns, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : standIns)
      if (auto standIn = weak.lock(); standIn && standIn->Object() == object) return standIn;
  }
  // Asking for the methods runs script (getters), which may dispose the environment and its tables.
  std::shared_ptr<ScriptProvider> standIn;
  if (object.HasMethods({"NewProviderAvailable", "ProviderRemoved", "NewProviderFullyInstalled"})) {
    standIn = std::make_shared<ScriptClient>(object);
  } else {
    standIn = std::make_shared<ScriptProvider>(object);
  }
  // The table is fetched again rather than reusing the first reference, which may no longer be
  // valid after script has run.
  js::SideTable<StandIns>(object).push_back(standIn);
  return standIn;
}

// Works for both lists: from an IClient entry the cast goes sideways to ScriptProvider, which
// succeeds because ScriptClient derives from both. Native entries and null give false, so the
// purge leaves them alone.
template <class T>
bool OfDisposedScript(const std::shared_ptr<T>& entry) {
  const auto* script = dynamic_cast<const ScriptProvider*>(entry.get());
  return script && !script->Object().IsAlive();
}

// The registry wrappers below call this before they touch DepInjector. An entry that is in both
// lists is dropped by each loop in turn, because removing it as a client leaves its provider
// registration in place.
void ForgetDisposedScripts() {
  for (const auto& client : DepInjector::Clients())
    if (OfDisposedScript(client)) DepInjector::RemoveClient(client);
  for (const auto& provider : DepInjector::Providers())
    if (OfDisposedScript(provider)) DepInjector::RemoveProvider(provider);
}

// A registry argument: a host object of either interface, or any script object (by its stand-in).
// Role only names the parameter's type for the script declarations.
template <class Role>
struct Dependency {
  std::shared_ptr<IProvider> provider;
  std::shared_ptr<IClient> client;
  // Separates "nothing was passed" from "passed, but in the wrong role". Null leaves both pointers
  // empty and this false, while a script object without the client methods leaves client empty and
  // this true, which AddClient turns into a TypeError.
  bool given = false;  // neither null nor undefined
};
using ProviderArg = Dependency<IProvider>;
using ClientArg = Dependency<IClient>;

}  // namespace
}  // namespace Keelson

namespace keelson::js {

// Adapter: one parameter takes host objects of either interface and script objects alike.
template <class Role>
struct Convert<Keelson::Dependency<Role>> {
  // Lets through host objects of unrelated types as well. Whether one is a provider or a client is
  // settled in From, which throws if it is neither.
  static bool Matches(JSContext* cx, JS::HandleValue v) {
    return IsHostObject(v) || Convert<std::optional<ScriptObject>>::Matches(cx, v);
  }
  // Fills in both views whatever the Role, so that the wrappers can decide which one they need and
  // word their own error when it is missing.
  static Keelson::Dependency<Role> From(JSContext* cx, JS::HandleValue v) {
    using Keelson::IClient;
    using Keelson::IProvider;
    Keelson::Dependency<Role> d;
    if (!IsHostObject(v)) {
      std::optional<ScriptObject> object = Convert<std::optional<ScriptObject>>::From(cx, v);
      // Null and undefined end here with given still false and both pointers empty. They are not
      // an error at this stage.
      if (!object) return d;
      d.provider = Keelson::StandInFor(*object);
      d.client = std::dynamic_pointer_cast<IClient>(d.provider);
      d.given = true;
      return d;
    }
    // A native object that is both provider and client takes this branch and gets its client view
    // from the cast. The next branch serves objects that match as a client but not as a provider.
    if (Convert<std::shared_ptr<IProvider>>::Matches(cx, v)) {
      d.provider = Convert<std::shared_ptr<IProvider>>::From(cx, v);
      d.client = std::dynamic_pointer_cast<IClient>(d.provider);
    } else if (Convert<std::shared_ptr<IClient>>::Matches(cx, v)) {
      d.client = Convert<std::shared_ptr<IClient>>::From(cx, v);
      d.provider = std::dynamic_pointer_cast<IProvider>(d.client);
    } else {
      Convert<std::shared_ptr<Role>>::From(cx, v);  // throws: a host object of another type
    }
    d.given = true;
    return d;
  }
  static TypeRef Describe() { return Convert<Role>::Describe(); }
};

}  // namespace keelson::js

namespace Keelson {
namespace {

// Purging before counting keeps leftovers of a restarted script out of the number: with one native
// provider and two from a disposed environment, the result is 1. Since a purge can notify clients,
// merely reading this property may run script.
int32_t ProviderCount() {
  ForgetDisposedScripts();
  return DepInjector::ProviderCount();
}
int32_t ClientCount() {
  ForgetDisposedScripts();
  return DepInjector::ClientCount();
}
std::string ListProviders() {
  ForgetDisposedScripts();
  return DepInjector::ListProviders();
}
std::string ListClients() {
  ForgetDisposedScripts();
  return DepInjector::ListClients();
}
void AddProvider(const ProviderArg& provider) {
  if (provider.given && !provider.provider)
    js::ThrowTypeError("expected a Keelson.IProvider, got a Keelson.IClient");
  ForgetDisposedScripts();
  // A null argument passes the check above and arrives here as a null pointer, leaving its
  // treatment to DepInjector.
  DepInjector::AddProvider(provider.provider);
}
void AddClient(const ClientArg& client) {
  // Fails for a script object that lacks one of the three methods and for a native provider that
  // is not a client. Here too, a refused call changes nothing, because the purge comes afterwards.
  if (client.given && !client.client)
    js::ThrowTypeError(
        "a Keelson.IClient needs the methods NewProviderAvailable, ProviderRemoved and "
        "NewProviderFullyInstalled");
  ForgetDisposedScripts();
  DepInjector::AddClient(client.client);
}
void RemoveProvider(const ProviderArg& provider) {
  ForgetDisposedScripts();
  DepInjector::RemoveProvider(provider.provider);
}
// Unlike AddClient, does not reject an object of the wrong role: a script object without the
// client methods arrives with an empty client view and is passed on as null.
void RemoveClient(const ClientArg& client) {
  ForgetDisposedScripts();
  DepInjector::RemoveClient(client.client);
}

void BindDepInjector(js::ClassBuilder<DepInjector>& c) {
  c.property<&ProviderCount>("ProviderCount", "The registered providers")
      .property<&ClientCount>("ClientCount", "The registered clients")
      .method<&ListProviders>("ListProviders", {}, "The providers' names, in registration order")
      .method<&ListClients>("ListClients", {}, "The clients' names, in registration order")
      .method<&AddProvider>("AddProvider", {"addProvider"},
                            "Registers a provider and tells every client of it")
      .method<&AddClient>(
          "AddClient", {"addClient"},
          "Registers a client (an object with the three IClient methods) and tells it of every provider")
      .method<&RemoveProvider>("RemoveProvider", {"removeProvider"},
                               "Unregisters the provider and tells every client")
      .method<&RemoveClient>("RemoveClient", {"client"}, "Unregisters the client")
      .doc("The process's registry that connects service providers with the clients that need them");
}

void NewProviderAvailable(IClient& client, const ProviderArg& p) { client.NewProviderAvailable(p.provider); }
void ProviderRemoved(IClient& client, const ProviderArg& p) { client.ProviderRemoved(p.provider); }
void NewProviderFullyInstalled(IClient& client, const ProviderArg& p) {
  client.NewProviderFullyInstalled(p.provider);
}

void BindIClient(js::ClassBuilder<IClient>& c) {
  c.extensionMethod<&NewProviderAvailable>("NewProviderAvailable", {"newProvider"},
                                           "A provider was registered")
      .extensionMethod<&ProviderRemoved>("ProviderRemoved", {"removeProvider"}, "A provider was unregistered")
      .extensionMethod<&NewProviderFullyInstalled>("NewProviderFullyInstalled", {"newProvider"},
                                                   "Every client has heard of the new provider")
      .doc("What a client of the registry hears");
}

void BindIProvider(js::ClassBuilder<IProvider>& c) { c.doc("A service registered with the registry"); }

void BindIdStruct(js::ClassBuilder<IdStruct>& c) {
  c.ctor<>()
      .ctor<int64_t>({"id"})
      .ctor<uint32_t, uint16_t>({"time", "value"})
      .method<&IdStruct::ToLong>("ToLong", {},
                                 "The id as one 64-bit integer (time, then counter, from the top bit down)")
      .method<&IdStruct::ToString>("ToString")
      .property<&IdStruct::Time>("Time", "Seconds since 1970")
      .property<&IdStruct::Value>("Value", "The counter within that second")
      .doc("A 64-bit id: a time stamp in seconds and a counter within that second");
}

void BindEnumFlagAttribute(js::ClassBuilder<EnumFlagAttribute>& c) {
  c.ctor<>()
      .ctor<std::string>({"name"})
      .property<&EnumFlagAttribute::enumName>("enumName",
                                              "The enum whose flags are shown; null for the field's own")
      .doc("Inspector annotation: an integer field shown as a set of enum flags");
}

void BindLocalizedTextKeyAttribute(js::ClassBuilder<LocalizedTextKeyAttribute>& c) {
  c.ctor<bool>({"showKeyField"})
      .readonly<&LocalizedTextKeyAttribute::ShowKeyField>(
          "ShowKeyField", "Whether the inspector shows the key beside the text")
      .doc("Inspector annotation: a string field holding a key of the localized text table");
}

void BindIdGenerater(js::ClassBuilder<IdGenerater>& c) {
  c.ctor<>()
      .method<&IdGenerater::GenerateId>("GenerateId", {},
                                        "A new id; more than 65535 in one second repeat earlier ones")
      .property<&IdGenerater::lastTime>("lastTime", "The second of the most recent id")
      .doc("Ids from the current second and a counter within it");
}

// The native string form cannot be handed null; scripts can.
uint32_t HashText(const std::optional<std::string>& data) {
  // Null is refused rather than treated as empty text, whose hash is 0; otherwise a missing value
  // and a genuinely empty string would give the same result.
  if (!data) throw std::invalid_argument("MurmurHash2.Hash: data is null");
  return MurmurHash2::Hash(*data);
}

std::string GetFileExtension(const std::optional<std::string>& path) {
  // Throws, unlike the Safe functions. A path without an extension is not an error and gives an
  // empty string, so null has to be reported differently to be noticed.
  if (!path) throw std::invalid_argument("GameUtility.GetFileExtension: path is null");
  return GameUtility::GetFileExtension(*path);
}

void BindMurmurHash2(js::ClassBuilder<MurmurHash2>& c) {
  c.ctor<>()
      .method<&HashText>(
          "Hash", {{"data", js::NotNull}},
          "The hash of a string's UTF-8 bytes or of bytes, with the default seed or the one given; 0 for "
          "empty input")
      .method<js::Select<uint32_t(const Bytes&)>(&MurmurHash2::Hash)>("Hash", {"data"})
      .method<js::Select<uint32_t(const Bytes&, uint32_t)>(&MurmurHash2::Hash)>("Hash", {"data", "seed"})
      .doc("MurmurHash2, 32-bit");
}

void BindAesEnc(js::ClassBuilder<AesEnc>& c) {
  c.ctor<>()
      .method<&AesEnc::AesEncrypt>(
          "AesEncrypt", {"value", "key", "iv"},
          "The Base64 ciphertext of value; the IV defaults to the key's first 16 characters")
      .method<&AesEnc::AesDecrypt>("AesDecrypt", {"value", "key", "iv"},
                                   "The text of a Base64 ciphertext, zero padding kept; null for null")
      .doc("AES-CBC with zero padding over text, the ciphertext as Base64");
}

void BindEngineRandom(js::ClassBuilder<EngineRandom>& c) {
  c.ctor<>()
      .method<&EngineRandom::SetSeed>("SetSeed", {"seed"}, "Seeds the global generator again")
      .method<&EngineRandom::RangeFloat>("RangeFloat", {"a", "b"}, "Uniform in [a, b], both ends included")
      .method<&EngineRandom::RangeInt>("RangeInt", {"a", "b"}, "Uniform in [a, b), b excluded")
      .doc("The engine's one global random generator");
}

// Safe writes never throw: content a script gives as null is a failed write.
bool SafeWriteAllBytes(const std::string& outFile, const Bytes* outBytes) {
  return outBytes && GameUtility::SafeWriteAllBytes(outFile, *outBytes);
}
bool SafeWriteAllLines(const std::string& outFile, const Strings* outLines) {
  return outLines && GameUtility::SafeWriteAllLines(outFile, *outLines);
}

void BindGameUtility(js::ClassBuilder<GameUtility>& c) {
  using Listing = std::optional<Strings>;
  c.ctor<>()
      .constant("AssetsFolderName", std::string(GameUtility::AssetsFolderName), "\"Assets\"")
      .method<&GameUtility::FormatToEnginePath>("FormatToEnginePath", {"path"},
                                                "The path with '/' separators")
      .method<&GameUtility::FormatToSysFilePath>("FormatToSysFilePath", {"path"},
                                                 "The path with '\\' separators")
      .method<&GameUtility::GetPlatform>(
          "GetPlatform", {}, "The platform as the engine names it (\"LinuxPlayer\", \"LinuxEditor\", ...)")
      .method<&GameUtility::IsMobile>("IsMobile", {}, "Whether the host runs on a phone or tablet")
      .method<&GameUtility::FullPathToAssetPath>(
          "FullPathToAssetPath", {"full_path"},
          "\"Assets/...\" for a path in the application's data folder, else null")
      .method<&GetFileExtension>("GetFileExtension", {{"path", js::NotNull}},
                                 "\".png\" for \"a/B.PNG\"; empty without an extension")
      .method<js::Select<Listing(const std::string&, const std::optional<Strings>&, bool)>(
          &GameUtility::GetSpecifyFilesInFolder)>(
          "GetSpecifyFilesInFolder", {"path", "extensions", "exclude"},
          "Files under path chosen by extension (kept or excluded) or by a '*'/'?' name pattern")
      .method<js::Select<Listing(const std::string&, const std::string&)>(
          &GameUtility::GetSpecifyFilesInFolder)>("GetSpecifyFilesInFolder", {"path", "pattern"})
      .method<&GameUtility::GetAllFilesInFolder>("GetAllFilesInFolder", {"path"},
                                                 "Every file under path, breadth first, by name")
      .method<&GameUtility::GetAllDirsInFolder>("GetAllDirsInFolder", {"path"},
                                                "Every folder under path, breadth first, by name")
      .method<&GameUtility::CheckFileAndCreateDirWhenNeeded>("CheckFileAndCreateDirWhenNeeded", {"filePath"},
                                                             "Makes the folder a file is to go in")
      .method<&GameUtility::CheckDirAndCreateWhenNeeded>("CheckDirAndCreateWhenNeeded", {"folderPath"},
                                                         "Makes the folder")
      .method<&SafeWriteAllBytes>("SafeWriteAllBytes", {"outFile", "outBytes"},
                                  "Writes the file whole; false when it cannot")
      .method<&SafeWriteAllLines>("SafeWriteAllLines", {"outFile", "outLines"},
                                  "Writes each line followed by a newline, as UTF-8; false when it cannot")
      .method<&GameUtility::SafeWriteAllText>("SafeWriteAllText", {"outFile", "text"},
                                              "Writes the text as UTF-8; false when it cannot")
      .method<&GameUtility::SafeReadAllBytes>("SafeReadAllBytes", {"inFile"}, "The file's bytes, or null")
      .method<&GameUtility::SafeReadAllLines>(
          "SafeReadAllLines", {"inFile"},
          "The file's lines (its byte-order mark decides the encoding), or null")
      .method<&GameUtility::SafeReadAllText>("SafeReadAllText", {"inFile"}, "The file's text, or null")
      .method<&GameUtility::DeleteDirectory>("DeleteDirectory", {"dirPath"},
                                             "Deletes the folder and what it holds; throws when it cannot")
      .method<&GameUtility::SafeClearDir>("SafeClearDir", {"folderPath"},
                                          "Leaves the folder there and empty; false when it cannot")
      .method<&GameUtility::SafeDeleteDir>("SafeDeleteDir", {"folderPath"},
                                           "Deletes the folder and what it holds; false when it cannot")
      .method<&GameUtility::SafeDeleteFile>("SafeDeleteFile", {"filePath"},
                                            "Deletes the file; false when it cannot")
      .method<&GameUtility::SafeRenameFile>("SafeRenameFile", {"sourceFileName", "destFileName"},
                                            "Moves the file, replacing the destination; false when it cannot")
      .method<&GameUtility::SafeCopyFile>("SafeCopyFile", {"fromFile", "toFile"},
                                          "Copies the file, replacing the destination; false when it cannot")
      .method<&GameUtility::SetLayerRecursively>("SetLayerRecursively", {"go", "layerNumber"},
                                                 "The layer of the object and of every object below it")
      .method<&GameUtility::GetArrayNum<Bytes>>("GetArrayNum", {"arr"}, "The array's length; 0 for null")
      .method<&GameUtility::GetArrayNum<Strings>>("GetArrayNum", {"arr"})
      .doc("Paths, the platform, folder listings and file operations; the Safe ones never throw");
}

}  // namespace

// The strings are the names scripts use, so changing one breaks existing scripts even if the C++
// class stays the same. Three types are registered without the Keelson prefix. The TypeErrors
// thrown by AddProvider and AddClient spell out the two interface names and have to follow any
// change here.
void RegisterUtilTypes(js::TypeRegistry& registry) {
  js::AddType<DepInjector>(registry, "Keelson.DepInjector", &BindDepInjector);
  js::AddType<IClient>(registry, "Keelson.IClient", &BindIClient);
  js::AddType<IProvider>(registry, "Keelson.IProvider", &BindIProvider);
  js::AddType<IdStruct>(registry, "Keelson.IdStruct", &BindIdStruct);
  js::AddType<IdGenerater>(registry, "Keelson.IdGenerater", &BindIdGenerater);
  js::AddType<EnumFlagAttribute>(registry, "Keelson.EnumFlagAttribute", &BindEnumFlagAttribute);
  js::AddType<LocalizedTextKeyAttribute>(registry, "Keelson.LocalizedTextKeyAttribute",
                                         &BindLocalizedTextKeyAttribute);
  js::AddType<MurmurHash2>(registry, "Keelson.MurmurHash2", &BindMurmurHash2);
  js::AddType<AesEnc>(registry, "AesEnc", &BindAesEnc);
  js::AddType<EngineRandom>(registry, "EngineRandom", &BindEngineRandom);
  js::AddType<GameUtility>(registry, "GameUtility", &BindGameUtility);
}

}  // namespace Keelson
