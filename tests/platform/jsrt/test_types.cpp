/*
 * Supplies the out-of-line bodies of the test types and describes them to the script binding. Each
 * `Bind` function fills a `ClassBuilder` with the constructors, methods, properties and constants
 * a script may use, and `RegisterTestTypes` pairs that function with a type and its script name.
 * Overloads share one script name and are told apart by their C++ signatures. `Probes` and `Async`
 * keep static state here, which tests and scripts both change through the same functions.
 */
#include "test_types.h"

#include <cstdio>

#include "platform/jsrt/binding.h"

namespace keelson::js::testing {

std::string ByteHelper::ToHex(uint8_t b) {
  // Two hex digits and the terminator. The `02` keeps a leading zero, so 10 gives "0A".
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}
std::string ByteHelper::ToHex(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) out += ToHex(b);
  return out;
}
// Only the exact format "x2" gives lower case; any other text, the empty one included, gives upper
// case. Bytes 10 and 255 with "x2" become "0aff".
std::string ByteHelper::ToHex(const std::vector<uint8_t>& bytes, std::string format) {
  std::string out;
  for (uint8_t b : bytes) {
    char text[3];
    std::snprintf(text, sizeof text, format == "x2" ? "%02x" : "%02X", b);
    out += text;
  }
  return out;
}
std::string ByteHelper::ToHex(const std::vector<uint8_t>& bytes, int offset, int count) {
  std::string out;
  // `at` throws `std::out_of_range` for a range that leaves the vector. Offset 1 and count 2 over
  // bytes 1, 2, 3 give "0203"; a count of 0 gives an empty string.
  for (int i = offset; i < offset + count; ++i) out += ToHex(bytes.at(i));
  return out;
}

// The sole owner of the current probe; `Make` hands out a plain pointer that does not keep it
// alive.
std::unique_ptr<Probe> Probes::alive;
Probe* Probes::Make() {
  // A second call destroys the probe made before it, so pointers from the earlier call no longer
  // refer to a live object.
  alive = std::make_unique<Probe>();
  return alive.get();
}
void Probes::Kill() { alive.reset(); }

std::optional<engine::TaskSource<int32_t>> Async::source;
std::optional<engine::TaskSource<>> Async::voidSource;
std::optional<engine::TaskSource<std::shared_ptr<Channel>>> Async::channelSource;
// `emplace` destroys any source left from an earlier call and builds a new one. A test that needs
// two pending tasks of one kind must therefore keep the first source elsewhere before the second
// call.
engine::Task<int32_t> Async::Later() { return source.emplace().GetTask(); }
engine::Task<> Async::LaterVoid() { return voidSource.emplace().GetTask(); }
engine::Task<std::shared_ptr<Channel>> Async::LaterChannel() { return channelSource.emplace().GetTask(); }

namespace {

using Bytes = std::vector<uint8_t>;

void BindMurmur(ClassBuilder<Murmur>& c) {
  // `&Murmur::Hash` names three functions, so each cast picks one by its exact signature. An
  // overload added to the struct stays unknown to scripts until it gets its own line here.
  c.method<static_cast<std::string (*)(const std::optional<std::string>&)>(&Murmur::Hash)>("Hash")
      .method<static_cast<std::string (*)(const Bytes&)>(&Murmur::Hash)>("Hash")
      .method<static_cast<std::string (*)(const Bytes&, uint32_t)>(&Murmur::Hash)>("Hash");
}

void BindByteHelper(ClassBuilder<ByteHelper>& c) {
  // One template bound for five number types under one name. The C++ type decides how many bytes
  // are written: 4, 4, 1, 2 and 2 in this order.
  c.method<&ByteHelper::WriteTo<uint32_t>>("WriteTo")
      .method<&ByteHelper::WriteTo<int32_t>>("WriteTo")
      .method<&ByteHelper::WriteTo<uint8_t>>("WriteTo")
      .method<&ByteHelper::WriteTo<int16_t>>("WriteTo")
      .method<&ByteHelper::WriteTo<uint16_t>>("WriteTo")
      .method<static_cast<std::string (*)(uint8_t)>(&ByteHelper::ToHex)>("ToHex")
      .method<static_cast<std::string (*)(const Bytes&)>(&ByteHelper::ToHex)>("ToHex")
      .method<static_cast<std::string (*)(const Bytes&, std::string)>(&ByteHelper::ToHex)>("ToHex")
      .method<static_cast<std::string (*)(const Bytes&, int, int)>(&ByteHelper::ToHex)>("ToHex");
}

void BindIdStruct(ClassBuilder<IdStruct>& c) {
  // The three constructors differ in argument count, none, one or two, which is enough to tell
  // them apart. The empty braces after "ToLong" stand where parameter names would go, so that the
  // doc text can follow.
  c.ctor<>()
      .ctor<int64_t>()
      .ctor<uint32_t, uint16_t>()
      .method<&IdStruct::ToLong>("ToLong", {}, "Both parts as one integer")
      .method<&IdStruct::ToString>("ToString")
      .property<&IdStruct::Time>("Time", "Seconds since the epoch")
      .property<&IdStruct::Value>("Value")
      .doc("A 64-bit id in two parts");
}

void BindChannel(ClassBuilder<Channel>& c) {
  c.ctor<int64_t>()
      .property<&Channel::Id>("Id")
      .property<&Channel::IdParts>("IdParts")
      .method<&Channel::Send>("Send")
      .method<&Channel::Dispose>("Dispose");
}

void BindService(ClassBuilder<Service>& c) {
  c.ctor<>()
      .method<&Service::Create>("Create")
      .method<&Service::GetChannel>("GetChannel")
      .method<&Service::Remove>("Remove");
}

void BindEcho(ClassBuilder<Echo>& c) {
  c.method<&Echo::Unsigned>("Unsigned")
      .method<&Echo::Signed>("Signed")
      .method<&Echo::Long>("Long")
      .method<&Echo::UnsignedLong>("UnsignedLong")
      .method<&Echo::Double>("Double")
      .method<&Echo::Bool>("Bool")
      .method<&Echo::String>("String")
      .method<&Echo::Optional>("Optional")
      .method<&Echo::Both>("Both");
}

void BindDefaults(ClassBuilder<Defaults>& c) {
  // A bare name is a required parameter, while a name paired with a value is optional. With only a
  // width of 3 given, the declared height of 10 would make `Size` answer "3x10".
  c.ctor<int32_t, int32_t>({"width", {"height", 10}})
      .method<&Defaults::Get>("Get", {"key", {"defaultValue", std::string("none")}})
      .method<Select<std::string(int32_t, const std::string&)>(&Defaults::Pick)>("Pick",
                                                                                  {"n", {"s", std::string("s")}})
      .method<Select<std::string(const std::string&)>(&Defaults::Pick)>("Pick", {"s"})
      .method<Select<int32_t(int32_t)>(&Defaults::Scale)>("Scale", {"value"})
      .method<Select<int32_t(int32_t, int32_t)>(&Defaults::Scale)>("Scale", {"value", "by"})
      .method<&Defaults::Size>("Size");
}

void BindBuffers(ClassBuilder<Buffers>& c) {
  c.ctor<>().method<&Buffers::Store>("Store").method<&Buffers::Load>("Load");
}

void BindBase(ClassBuilder<Base>& c) {
  c.ctor<>()
      .method<&Base::BaseName>("BaseName")
      .method<&Base::BaseStatic>("BaseStatic")
      .property<&Base::baseField>("baseField");
}

void BindDerived(ClassBuilder<Derived>& c) {
  // Links the class to `Base`, which is why `BaseName` and `baseField` are not bound again here;
  // the typings write this as `extends`.
  c.base<Base>()
      .ctor<>()
      .method<&Derived::DerivedName>("DerivedName")
      .method<&Derived::MakeAsBase>("MakeAsBase");
}

void BindSettings(ClassBuilder<Settings>& c) {
  c.ctor<>()
      .property<&Settings::Volume, &Settings::SetVolume>("Volume")
      .property<&Settings::Label>("Label")
      .property<&Settings::Count, &Settings::SetCount>("Count")
      .property<&Settings::shared>("shared")
      .property<&Settings::ratio>("ratio")
      .property<&Settings::fixed>("fixed")
      .property<&Settings::id>("id")
      .readonly<&Settings::ratio>("ratioReadOnly")
      .constant("PacketSizeLength", 4)
      .constant("Name", "settings")
      .constant("BigId", int64_t{-5});
}

void BindProbe(ClassBuilder<Probe>& c) { c.ctor<>().method<&Probe::Poke>("Poke"); }
// `Make` returns a raw pointer, so ownership stays with `Probes` and a script can still hold the
// object after `Kill`.
void BindProbes(ClassBuilder<Probes>& c) { c.method<&Probes::Make>("Make").method<&Probes::Kill>("Kill"); }

void BindCallbacks(ClassBuilder<Callbacks>& c) {
  c.ctor<>()
      .property<&Callbacks::onUpdate>("onUpdate")
      .property<&Callbacks::combine>("combine")
      .property<&Callbacks::onRead>("onRead")
      .method<&Callbacks::Fire>("Fire")
      .method<&Callbacks::Combine>("Combine")
      .method<&Callbacks::HasUpdate>("HasUpdate")
      .method<&Callbacks::Adder>("Adder");
}

void BindAsync(ClassBuilder<Async>& c) {
  c.method<&Async::Later>("Later")
      .method<&Async::LaterVoid>("LaterVoid")
      .method<&Async::LaterChannel>("LaterChannel");
}

void BindSingleton(ClassBuilder<SceneSingleton<TService>>& c) {
  c.property<&SceneSingleton<TService>::Instance>("Instance").method<&SceneSingleton<TService>::Name>("Name");
}

// The returned class has no `AddType` call in `RegisterTestTypes`, which is the case this binding
// exists to provoke.
void BindLeaks(ClassBuilder<Leaks>& c) { c.method<&Leaks::Get>("Get"); }

void BindCounted(ClassBuilder<Counted>& c) {
  // Runs once per call of this binder, so a test can tell from the count whether the class was
  // built at all, and whether more than once.
  ++Counted::binds;
  c.ctor<>().method<&Counted::Make>("Make");
}

void BindTracked(ClassBuilder<Tracked>& c) {
  c.ctor<>().method<&Tracked::Keep>("Keep").method<&Tracked::Kept>("Kept").method<&Tracked::Serial>("Serial");
}

void BindEnvControl(ClassBuilder<EnvControl>& c) { c.method<&EnvControl::Run>("Run"); }

void BindNulls(ClassBuilder<Nulls>& c) {
  // The typings of these members differ by what is declared here. "or null" in a doc adds `| null`
  // to the result, `NotNull` removes it from a parameter, and `Params` names the arguments of a
  // callback.
  c.ctor<>()
      .method<&Nulls::Find>("Find", {"name"}, "The derived of that name, or null")
      .method<&Nulls::Make>("Make", {}, "A derived, never null")
      .method<&Nulls::Adopt>("Adopt", {{"child", NotNull}})
      .method<&Nulls::Keep>("Keep", {"child"})
      .method<&Nulls::Listen>("Listen", {{"listener", Params{"index", "name"}}})
      .method<&Nulls::Key>("Key", {"key"})
      .property<&Nulls::onName>("onName", Params{"name"});
}

// Its binder declares no constructor, so the typings give the class a protected one and scripts
// can use just the static method.
struct NoConstructor {
  static int Answer() { return 1; }
};
void BindNoConstructor(ClassBuilder<NoConstructor>& c) { c.method<&NoConstructor::Answer>("Answer"); }

}  // namespace

void RegisterTestTypes(TypeRegistry& registry) {
  // The script name is independent of the C++ one, and its dots become nested namespaces:
  // "TEST.Deep.Inner.Counted" puts the class three levels down. A name that is no identifier, such
  // as "SceneSingleton<TService>", gets a cleaned class name in the typings.
  AddType<Murmur>(registry, "Keelson.MurmurHash2", &BindMurmur);
  AddType<ByteHelper>(registry, "Keelson.ByteHelper", &BindByteHelper);
  AddType<IdStruct>(registry, "Keelson.IdStruct", &BindIdStruct);
  AddType<Channel>(registry, "Keelson.TChannel", &BindChannel);
  AddType<Service>(registry, "Keelson.TService", &BindService);
  AddType<NoConstructor>(registry, "Keelson.Log", &BindNoConstructor);
  AddType<Echo>(registry, "TEST.Echo", &BindEcho);
  AddType<Buffers>(registry, "TEST.Buffers", &BindBuffers);
  AddType<Defaults>(registry, "TEST.Defaults", &BindDefaults);
  AddType<Base>(registry, "TEST.Base", &BindBase);
  AddType<Derived>(registry, "TEST.Derived", &BindDerived);
  AddType<Settings>(registry, "TEST.Settings", &BindSettings);
  AddType<Probe>(registry, "TEST.Probe", &BindProbe);
  AddType<Probes>(registry, "TEST.Probes", &BindProbes);
  AddType<Callbacks>(registry, "TEST.Callbacks", &BindCallbacks);
  AddType<Async>(registry, "TEST.Async", &BindAsync);
  AddType<Nulls>(registry, "TEST.Nulls", &BindNulls);
  AddType<SceneSingleton<TService>>(registry, "SceneSingleton<TService>", &BindSingleton);
  AddType<Leaks>(registry, "TEST.Leaks", &BindLeaks);
  AddType<Counted>(registry, "TEST.Deep.Inner.Counted", &BindCounted);
  AddType<EnvControl>(registry, "TEST.EnvControl", &BindEnvControl);
  AddType<Tracked>(registry, "TEST.Tracked", &BindTracked);
}

}  // namespace keelson::js::testing
