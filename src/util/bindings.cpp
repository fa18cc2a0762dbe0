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
//
// The binding DSL calls script functions but not methods of script objects, so the stand-ins call
// through the engine API directly, inside the DSL's ScriptCall.
#include "util/bindings.h"

#include <jsapi.h>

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
#include "util/engine_random.h"
#include "util/game_utility.h"
#include "util/id_generater.h"
#include "util/id_struct.h"
#include "util/murmur_hash2.h"

namespace Keelson {
namespace {

namespace js = keelson::js;
using js::detail::BindingError;
using js::detail::ErrorKind;
using js::detail::PendingException;
using js::detail::ScriptCall;
using js::detail::ScriptObjectRef;

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

constexpr const char* kClientMethods[] = {"NewProviderAvailable", "ProviderRemoved",
                                          "NewProviderFullyInstalled"};

class ScriptProvider : public IProvider {
 public:
  ScriptProvider(JSContext* cx, JSObject* object) : object_(cx, object) {}

  // Null once the object's environment has been disposed.
  JSObject* Object() const { return object_.Get(); }

  // The object's own ToString when it has one, else its constructor's name.
  std::string ToString() const override;

 protected:
  ScriptObjectRef object_;
};

class ScriptClient final : public ScriptProvider, public IClient {
 public:
  using ScriptProvider::ScriptProvider;

  void NewProviderAvailable(const std::shared_ptr<IProvider>& p) override { Notify(kClientMethods[0], p); }
  void ProviderRemoved(const std::shared_ptr<IProvider>& p) override { Notify(kClientMethods[1], p); }
  void NewProviderFullyInstalled(const std::shared_ptr<IProvider>& p) override {
    Notify(kClientMethods[2], p);
  }
  std::string ToString() const override { return ScriptProvider::ToString(); }

 private:
  void Notify(const char* method, const std::shared_ptr<IProvider>& provider);
};

bool IsCallable(const JS::Value& value) { return value.isObject() && JS::IsCallable(&value.toObject()); }

bool HasClientMethods(JSContext* cx, JS::HandleObject object) {
  JS::RootedValue method(cx);
  for (const char* name : kClientMethods) {
    if (!JS_GetProperty(cx, object, name, &method)) throw PendingException();
    if (!IsCallable(method)) return false;
  }
  return true;
}

void ProviderToScript(JSContext* cx, const std::shared_ptr<IProvider>& provider, JS::MutableHandleValue out) {
  if (const auto* script = dynamic_cast<const ScriptProvider*>(provider.get())) {
    if (JSObject* object = script->Object(); object && js::detail::InCompartment(cx, object)) {
      out.setObject(*object);
      return;
    }
  }
  js::Convert<std::shared_ptr<IProvider>>::To(cx, provider, out);
}

std::string ScriptProvider::ToString() const {
  if (!Object()) return "disposed script object";
  ScriptCall call(object_);
  JSContext* cx = call.Context();
  return call.Guard([&]() -> std::string {
    JS::RootedObject self(cx, Object());
    JS::RootedValue toString(cx);
    if (!JS_GetProperty(cx, self, "ToString", &toString)) throw PendingException();
    if (IsCallable(toString)) {
      JS::RootedValue selfValue(cx, JS::ObjectValue(*self));
      JS::RootedValue text(cx);
      if (!JS::Call(cx, selfValue, toString, JS::HandleValueArray::empty(), &text)) throw PendingException();
      return js::Convert<std::string>::From(cx, text);
    }
    JS::RootedValue constructor(cx);
    if (!JS_GetProperty(cx, self, "constructor", &constructor)) throw PendingException();
    if (constructor.isObject()) {
      JS::RootedObject constructorObject(cx, &constructor.toObject());
      JS::RootedValue name(cx);
      if (!JS_GetProperty(cx, constructorObject, "name", &name)) throw PendingException();
      if (name.isString() && JS_GetStringLength(name.toString()) > 0)
        return js::Convert<std::string>::From(cx, name);
    }
    return "Object";
  });
}

void ScriptClient::Notify(const char* method, const std::shared_ptr<IProvider>& provider) {
  if (!Object()) return;  // its environment is gone: nobody is left to tell
  ScriptCall call(object_);
  JSContext* cx = call.Context();
  call.Guard([&] {
    JS::RootedObject self(cx, Object());
    JS::RootedValue function(cx);
    if (!JS_GetProperty(cx, self, method, &function)) throw PendingException();
    JS::RootedValue argument(cx);
    ProviderToScript(cx, provider, &argument);
    JS::RootedValue selfValue(cx, JS::ObjectValue(*self));
    JS::RootedValue ignored(cx);
    if (!JS::Call(cx, selfValue, function, JS::HandleValueArray(argument), &ignored))
      throw PendingException();
  });
}

// Every stand-in alive, to find a script object's own one again.
std::vector<std::weak_ptr<ScriptProvider>>& StandIns() {
  static std::vector<std::weak_ptr<ScriptProvider>> standIns;
  return standIns;
}

std::shared_ptr<ScriptProvider> StandInFor(JSContext* cx, JS::HandleObject object) {
  auto& standIns = StandIns();
  std::erase_if(standIns, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : standIns)
    if (auto standIn = weak.lock(); standIn && standIn->Object() == object) return standIn;
  std::shared_ptr<ScriptProvider> standIn;
  if (HasClientMethods(cx, object)) {
    standIn = std::make_shared<ScriptClient>(cx, object);
  } else {
    standIn = std::make_shared<ScriptProvider>(cx, object);
  }
  standIns.push_back(standIn);
  return standIn;
}

void ForgetDisposedScripts() {
  std::vector<std::shared_ptr<ScriptProvider>> disposed;
  for (const auto& weak : StandIns())
    if (auto standIn = weak.lock(); standIn && !standIn->Object()) disposed.push_back(std::move(standIn));
  for (const auto& standIn : disposed)
    if (auto client = std::dynamic_pointer_cast<IClient>(standIn)) DepInjector::RemoveClient(client);
  for (const auto& standIn : disposed) DepInjector::RemoveProvider(standIn);
}

// A registry argument: a host object of either interface, or any script object (by its stand-in).
// Role only names the parameter's type for the script declarations.
template <class Role>
struct Dependency {
  std::shared_ptr<IProvider> provider;
  std::shared_ptr<IClient> client;
  bool given = false;  // neither null nor undefined
};
using ProviderArg = Dependency<IProvider>;
using ClientArg = Dependency<IClient>;

}  // namespace
}  // namespace Keelson

namespace keelson::js {

template <class Role>
struct Convert<Keelson::Dependency<Role>> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isNullOrUndefined() || v.isObject(); }
  static Keelson::Dependency<Role> From(JSContext* cx, JS::HandleValue v) {
    using Keelson::IClient;
    using Keelson::IProvider;
    Keelson::Dependency<Role> d;
    if (v.isNullOrUndefined()) return d;
    if (!v.isObject()) detail::ThrowWrongKind("an object", v);
    d.given = true;
    if (detail::Holder* holder = detail::HolderOf(v)) {
      if (detail::IsAssignable(*holder, kTypeInfo<IProvider>)) {
        d.provider = Convert<std::shared_ptr<IProvider>>::From(cx, v);
        d.client = std::dynamic_pointer_cast<IClient>(d.provider);
      } else if (detail::IsAssignable(*holder, kTypeInfo<IClient>)) {
        d.client = Convert<std::shared_ptr<IClient>>::From(cx, v);
        d.provider = std::dynamic_pointer_cast<IProvider>(d.client);
      } else {
        detail::ThrowIncompatible(holder, kTypeInfo<Role>);
      }
      return d;
    }
    JS::RootedObject object(cx, &v.toObject());
    d.provider = Keelson::StandInFor(cx, object);
    d.client = std::dynamic_pointer_cast<IClient>(d.provider);
    return d;
  }
  static TypeRef Describe() { return Convert<Role>::Describe(); }
};

}  // namespace keelson::js

namespace Keelson {
namespace {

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
    throw BindingError(ErrorKind::TypeError, "expected a Keelson.IProvider, got a Keelson.IClient");
  ForgetDisposedScripts();
  DepInjector::AddProvider(provider.provider);
}
void AddClient(const ClientArg& client) {
  if (client.given && !client.client)
    throw BindingError(ErrorKind::TypeError,
                       "a Keelson.IClient needs the methods NewProviderAvailable, ProviderRemoved and "
                       "NewProviderFullyInstalled");
  ForgetDisposedScripts();
  DepInjector::AddClient(client.client);
}
void RemoveProvider(const ProviderArg& provider) {
  ForgetDisposedScripts();
  DepInjector::RemoveProvider(provider.provider);
}
void RemoveClient(const ClientArg& client) {
  ForgetDisposedScripts();
  DepInjector::RemoveClient(client.client);
}

void BindDepInjector(js::ClassBuilder<DepInjector>& c) {
  c.property<&ProviderCount>("ProviderCount")
      .property<&ClientCount>("ClientCount")
      .method<&ListProviders>("ListProviders")
      .method<&ListClients>("ListClients")
      .method<&AddProvider>("AddProvider")
      .method<&AddClient>("AddClient")
      .method<&RemoveProvider>("RemoveProvider")
      .method<&RemoveClient>("RemoveClient");
}

void NewProviderAvailable(IClient& client, const ProviderArg& p) { client.NewProviderAvailable(p.provider); }
void ProviderRemoved(IClient& client, const ProviderArg& p) { client.ProviderRemoved(p.provider); }
void NewProviderFullyInstalled(IClient& client, const ProviderArg& p) {
  client.NewProviderFullyInstalled(p.provider);
}

void BindIClient(js::ClassBuilder<IClient>& c) {
  c.extensionMethod<&NewProviderAvailable>("NewProviderAvailable")
      .extensionMethod<&ProviderRemoved>("ProviderRemoved")
      .extensionMethod<&NewProviderFullyInstalled>("NewProviderFullyInstalled");
}

void BindIProvider(js::ClassBuilder<IProvider>&) {}

void BindIdStruct(js::ClassBuilder<IdStruct>& c) {
  c.ctor<>()
      .ctor<int64_t>()
      .ctor<uint32_t, uint16_t>()
      .method<&IdStruct::ToLong>("ToLong")
      .method<&IdStruct::ToString>("ToString")
      .property<&IdStruct::Time>("Time")
      .property<&IdStruct::Value>("Value");
}

void BindIdGenerater(js::ClassBuilder<IdGenerater>& c) {
  c.ctor<>().method<&IdGenerater::GenerateId>("GenerateId").property<&IdGenerater::lastTime>("lastTime");
}

// The native string form cannot be handed null; scripts can.
uint32_t HashText(const std::optional<std::string>& data) {
  if (!data) throw std::invalid_argument("MurmurHash2.Hash: data is null");
  return MurmurHash2::Hash(*data);
}

std::string GetFileExtension(const std::optional<std::string>& path) {
  if (!path) throw std::invalid_argument("GameUtility.GetFileExtension: path is null");
  return GameUtility::GetFileExtension(*path);
}

void BindMurmurHash2(js::ClassBuilder<MurmurHash2>& c) {
  c.ctor<>()
      .method<&HashText>("Hash")
      .method<static_cast<uint32_t (*)(const Bytes&)>(&MurmurHash2::Hash)>("Hash")
      .method<static_cast<uint32_t (*)(const Bytes&, uint32_t)>(&MurmurHash2::Hash)>("Hash");
}

void BindAesEnc(js::ClassBuilder<AesEnc>& c) {
  c.ctor<>().method<&AesEnc::AesEncrypt>("AesEncrypt").method<&AesEnc::AesDecrypt>("AesDecrypt");
}

void BindEngineRandom(js::ClassBuilder<EngineRandom>& c) {
  c.ctor<>()
      .method<&EngineRandom::SetSeed>("SetSeed")
      .method<&EngineRandom::RangeFloat>("RangeFloat")
      .method<&EngineRandom::RangeInt>("RangeInt");
}

// Safe writes never throw: content a script gives as null is a failed write.
bool SafeWriteAllBytes(const std::string& outFile, const Bytes* outBytes) {
  return outBytes && GameUtility::SafeWriteAllBytes(outFile, *outBytes);
}
bool SafeWriteAllLines(const std::string& outFile, const Strings* outLines) {
  return outLines && GameUtility::SafeWriteAllLines(outFile, *outLines);
}

void BindGameUtility(js::ClassBuilder<GameUtility>& c) {
  using Filter = std::optional<std::vector<std::string>> (*)(
      const std::string&, const std::optional<std::vector<std::string>>&, bool);
  using Pattern = std::optional<std::vector<std::string>> (*)(const std::string&, const std::string&);
  c.ctor<>()
      .constant("AssetsFolderName", std::string(GameUtility::AssetsFolderName))
      .method<&GameUtility::FormatToEnginePath>("FormatToEnginePath")
      .method<&GameUtility::FormatToSysFilePath>("FormatToSysFilePath")
      .method<&GameUtility::GetPlatform>("GetPlatform")
      .method<&GameUtility::IsMobile>("IsMobile")
      .method<&GameUtility::FullPathToAssetPath>("FullPathToAssetPath")
      .method<&GetFileExtension>("GetFileExtension")
      .method<static_cast<Filter>(&GameUtility::GetSpecifyFilesInFolder)>("GetSpecifyFilesInFolder")
      .method<static_cast<Pattern>(&GameUtility::GetSpecifyFilesInFolder)>("GetSpecifyFilesInFolder")
      .method<&GameUtility::GetAllFilesInFolder>("GetAllFilesInFolder")
      .method<&GameUtility::GetAllDirsInFolder>("GetAllDirsInFolder")
      .method<&GameUtility::CheckFileAndCreateDirWhenNeeded>("CheckFileAndCreateDirWhenNeeded")
      .method<&GameUtility::CheckDirAndCreateWhenNeeded>("CheckDirAndCreateWhenNeeded")
      .method<&SafeWriteAllBytes>("SafeWriteAllBytes")
      .method<&SafeWriteAllLines>("SafeWriteAllLines")
      .method<&GameUtility::SafeWriteAllText>("SafeWriteAllText")
      .method<&GameUtility::SafeReadAllBytes>("SafeReadAllBytes")
      .method<&GameUtility::SafeReadAllLines>("SafeReadAllLines")
      .method<&GameUtility::SafeReadAllText>("SafeReadAllText")
      .method<&GameUtility::DeleteDirectory>("DeleteDirectory")
      .method<&GameUtility::SafeClearDir>("SafeClearDir")
      .method<&GameUtility::SafeDeleteDir>("SafeDeleteDir")
      .method<&GameUtility::SafeDeleteFile>("SafeDeleteFile")
      .method<&GameUtility::SafeRenameFile>("SafeRenameFile")
      .method<&GameUtility::SafeCopyFile>("SafeCopyFile")
      .method<&GameUtility::SetLayerRecursively>("SetLayerRecursively")
      .method<&GameUtility::GetArrayNum<Bytes>>("GetArrayNum")
      .method<&GameUtility::GetArrayNum<Strings>>("GetArrayNum");
}

}  // namespace

void RegisterUtilTypes(js::TypeRegistry& registry) {
  js::AddType<DepInjector>(registry, "Keelson.DepInjector", &BindDepInjector);
  js::AddType<IClient>(registry, "Keelson.IClient", &BindIClient);
  js::AddType<IProvider>(registry, "Keelson.IProvider", &BindIProvider);
  js::AddType<IdStruct>(registry, "Keelson.IdStruct", &BindIdStruct);
  js::AddType<IdGenerater>(registry, "Keelson.IdGenerater", &BindIdGenerater);
  js::AddType<MurmurHash2>(registry, "Keelson.MurmurHash2", &BindMurmurHash2);
  js::AddType<AesEnc>(registry, "AesEnc", &BindAesEnc);
  js::AddType<EngineRandom>(registry, "EngineRandom", &BindEngineRandom);
  js::AddType<GameUtility>(registry, "GameUtility", &BindGameUtility);
}

}  // namespace Keelson
