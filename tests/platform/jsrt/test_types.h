/*
 * Declares small native types that each isolate one binding question: overload choice, number
 * conversion, ownership, inheritance, callbacks, tasks or null. Their methods return values or
 * text from which a test can read what reached the native side. Much of the state is static, so it
 * outlasts a single script environment, and a test that depends on a count or a stored object must
 * account for what earlier ones left. Shared pointers, raw pointers and plain values appear side
 * by side because each crosses to the script under different lifetime rules.
 */
#pragma once
// Native types the binding tests register. Hash and WriteTo stand in for the utilities that will be
// bound later; they answer which overload ran.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine_object.h"
#include "platform/engine/key_names.h"
#include "platform/engine/task.h"
#include "platform/jsrt/array_buffer.h"
#include "platform/jsrt/type_registry.h"

namespace keelson::js::testing {

struct Murmur {
  // Null and empty differ: no value throws, while an empty string gives "string:".
  static std::string Hash(const std::optional<std::string>& data) {
    if (!data) throw std::invalid_argument("data is null");
    return "string:" + *data;
  }
  static std::string Hash(const std::vector<uint8_t>& data) { return "bytes:" + std::to_string(data.size()); }
  static std::string Hash(const std::vector<uint8_t>& data, uint32_t seed) {
    return "bytes:" + std::to_string(data.size()) + " seed:" + std::to_string(seed);
  }
};

struct ByteHelper {
  // Writes `num` into the caller's vector, lowest byte first. A 16-bit -2 is widened with its sign
  // and leaves FE FF; a 32-bit 0x0A0B leaves 0B 0A 00 00. The vector does not grow: `at` throws at
  // the first index past its end, and bytes written before that stay changed.
  template <class T>
  static void WriteTo(std::vector<uint8_t>& bytes, int offset, T num) {
    for (size_t i = 0; i < sizeof(T); ++i)
      bytes.at(offset + i) = static_cast<uint8_t>(uint64_t(num) >> (8 * i));
  }
  static std::string ToHex(uint8_t b);
  static std::string ToHex(const std::vector<uint8_t>& bytes);
  static std::string ToHex(const std::vector<uint8_t>& bytes, std::string format);
  static std::string ToHex(const std::vector<uint8_t>& bytes, int offset, int count);
};

struct IdStruct {
  uint32_t Time = 0;
  uint16_t Value = 0;
  IdStruct() = default;
  // The low 16 bits become `Value` and the 32 bits above them `Time`, so 0x30004 gives time 3 and
  // value 4. The top 16 bits of the id are dropped.
  explicit IdStruct(int64_t id) : Time(uint32_t(uint64_t(id) >> 16)), Value(uint16_t(id & 0xFFFF)) {}
  IdStruct(uint32_t time, uint16_t value) : Time(time), Value(value) {}
  // Packs with a layout of its own, not the one the constructor reads: the low 30 bits of `Time`
  // from bit 34 up, and `Value` from bit 18. Time 3 and value 4 give 51540656128.
  int64_t ToLong() const { return int64_t((uint64_t(Time % (1u << 30)) << 34) | (uint64_t(Value) << 18)); }
  std::string ToString() const {
    return " time: " + std::to_string(Time) + ", value: " + std::to_string(Value);
  }
};

class Channel {
 public:
  explicit Channel(int64_t id) : id_(id) {}
  int64_t Id() const { return id_; }
  IdStruct IdParts() const { return IdStruct(id_); }
  void Send(const ArrayBuffer& payload) {
    // Checked before counting, so a refused payload leaves `sent` as it was. There is no way back
    // from `Dispose`, though the id stays readable.
    if (disposed_) throw std::runtime_error("the channel is disposed");
    sent += payload.bytes.size();
  }
  void Dispose() { disposed_ = true; }
  size_t sent = 0;

 private:
  int64_t id_;
  bool disposed_ = false;
};

class Service {
 public:
  // `emplace_back` returns the new element, and the caller gets a shared copy of it. Ids are not
  // checked for duplicates; `GetChannel` and `Remove` act on the first match.
  std::shared_ptr<Channel> Create(int64_t id) { return channels.emplace_back(std::make_shared<Channel>(id)); }
  std::shared_ptr<Channel> GetChannel(int64_t id) {
    for (auto& c : channels)
      if (c->Id() == id) return c;
    return nullptr;
  }
  bool Remove(int64_t id) {
    for (auto it = channels.begin(); it != channels.end(); ++it)
      if ((*it)->Id() == id) {
        // Erasing invalidates the iterator, so the loop must end here. A channel that someone else
        // still holds lives on after its removal.
        channels.erase(it);
        return true;
      }
    return false;
  }
  std::vector<std::shared_ptr<Channel>> channels;
};

// Conversions at their edges.
struct Echo {
  static uint32_t Unsigned(uint32_t v) { return v; }
  static int32_t Signed(int32_t v) { return v; }
  static int64_t Long(int64_t v) { return v; }
  static uint64_t UnsignedLong(uint64_t v) { return v; }
  static double Double(double v) { return v; }
  static bool Bool(bool v) { return v; }
  static std::string String(const std::string& v) { return v; }
  static std::optional<std::string> Optional(std::optional<std::string> v) { return v; }
  // The separator shows which part came from which argument: 1 and "2" give "1|2".
  static std::string Both(int32_t n, const std::string& s) { return std::to_string(n) + "|" + s; }
};

// Parameter names, defaults and overloads picked by signature.
struct Defaults {
  Defaults(int32_t w, int32_t h) : width(w), height(h) {}
  static std::string Get(const std::string& key, const std::string& fallback) { return key + "=" + fallback; }
  static std::string Pick(int32_t n, const std::string& s) { return std::to_string(n) + "|" + s; }
  static std::string Pick(const std::string& s) { return "text " + s; }
  // The two forms give different results for like input, which shows the overload that ran: 3
  // alone gives 6, and 3 with 5 gives 15.
  static int32_t Scale(int32_t v) { return v * 2; }
  static int32_t Scale(int32_t v, int32_t by) { return v * by; }
  std::string Size() const { return std::to_string(width) + "x" + std::to_string(height); }
  int32_t width, height;
};

class Buffers {
 public:
  void Store(ArrayBuffer buffer) { stored = std::move(buffer); }
  // Returns a copy, so `stored` keeps its contents whatever the caller does with the `ArrayBuffer`
  // object it gets.
  ArrayBuffer Load() const { return stored; }
  ArrayBuffer stored;
};

class Base {
 public:
  virtual ~Base() = default;
  // Goes through the virtual `Kind`, so the same call on a `Derived` answers "base of Derived" and
  // shows the object's real type.
  std::string BaseName() const { return "base of " + Kind(); }
  virtual std::string Kind() const { return "Base"; }
  static std::string BaseStatic() { return "static of Base"; }
  int baseField = 1;
};

class Derived : public Base {
 public:
  std::string Kind() const override { return "Derived"; }
  std::string DerivedName() const { return "derived"; }
  // Declared as `Base` but holding a `Derived`, which lets a test see whether the script gets the
  // declared or the actual class.
  static std::shared_ptr<Base> MakeAsBase() { return std::make_shared<Derived>(); }
};

class Settings {
 public:
  int Volume() const { return volume_; }
  void SetVolume(int v) { volume_ = v; }
  std::string Label() const { return "settings"; }
  static int Count() { return count; }
  static void SetCount(int c) { count = c; }
  // Shared by all instances and kept between tests, unlike `volume_`, which starts at 5 in each
  // object.
  static inline int count = 0;
  static inline std::string shared = "shared";
  double ratio = 0.5;
  const int fixed = 7;
  IdStruct id{3, 4};

 private:
  int volume_ = 5;
};

// Held by weak handle: the script sees it destroyed once it is gone.
class Probe : public engine::EngineObject {
 public:
  int Poke() const { return 42; }
};

struct Probes {
  static Probe* Make();
  static void Kill();
  static std::unique_ptr<Probe> alive;
};

class Callbacks {
 public:
  std::function<void(float)> onUpdate;
  std::function<int32_t(int32_t, int32_t)> combine;
  std::function<void(std::string, std::vector<uint8_t>)> onRead;
  void Fire(float dt) {
    if (onUpdate) onUpdate(dt);
  }
  // Unlike `Fire`, this does not test for an empty function first; calling one throws
  // `std::bad_function_call`.
  int32_t Combine(int32_t a, int32_t b) { return combine(a, b); }
  bool HasUpdate() const { return bool(onUpdate); }
  static std::function<int32_t(int32_t)> Adder(int32_t n) {
    // Captures `n` by value, because the returned function outlives this call. `Adder(2)` applied
    // to 3 gives 5.
    return [n](int32_t x) { return x + n; };
  }
};

struct Async {
  static engine::Task<int32_t> Later();
  static engine::Task<> LaterVoid();
  static engine::Task<std::shared_ptr<Channel>> LaterChannel();
  static std::optional<engine::TaskSource<int32_t>> source;
  static std::optional<engine::TaskSource<>> voidSource;
  static std::optional<engine::TaskSource<std::shared_ptr<Channel>>> channelSource;
};

// What the typings say about null and callbacks: a result documented as "or null", a parameter whose
// native refuses null, callbacks with named parameters, and key names.
struct Nulls {
  // Points at the static `found`, as `Make` does, so both yield the same object and nobody may
  // delete it.
  static Derived* Find(const std::string& name) { return name == "there" ? &found : nullptr; }
  static Derived* Make() { return &found; }
  static std::string Adopt(std::shared_ptr<Base> child) {
    if (!child) throw std::invalid_argument("Adopt: the child is null");
    // `Kind` is virtual, so a derived child answers "Derived" through the base pointer.
    return child->Kind();
  }
  static bool Keep(std::shared_ptr<Base> child) { return child != nullptr; }
  static int32_t Listen(std::function<int32_t(int32_t, std::string)> listener) { return listener(2, "two"); }
  static std::string Key(engine::KeyName key) { return std::string(key.name); }
  std::function<void(std::string)> onName;
  static inline Derived found;
};

// A generic instantiation with a display name, and a singleton returned by pointer.
template <class T>
struct SceneSingleton {
  static SceneSingleton* Instance() {
    // Built on the first call and kept until the program ends, so each call returns the same
    // address.
    static SceneSingleton instance;
    return &instance;
  }
  std::string Name() const { return "singleton"; }
};
// Serves only as a template argument; the class scripts know as `Keelson.TService` is `Service`.
struct TService {};

class Unregistered {};
struct Leaks {
  static Unregistered* Get() {
    static Unregistered u;
    return &u;
  }
};

// Counts how often its binding is built.
struct Counted {
  static inline int binds = 0;
  static std::shared_ptr<Counted> Make() { return std::make_shared<Counted>(); }
};

// Lets a script end its own environment (as a restart from script does).
struct EnvControl {
  // A test must set this before a script calls `Run`, since an empty function throws.
  static inline std::function<void()> action;
  static void Run() { action(); }
};

// Counts its live instances, to watch the script's references come and go.
struct Tracked {
  Tracked() { ++alive; }
  // Copies count as live too. Because `serial` is not copied here, its initializer runs again and
  // the copy takes a new number.
  Tracked(const Tracked&) { ++alive; }
  ~Tracked() { --alive; }
  static void Keep(std::shared_ptr<Tracked> t) { kept.push_back(std::move(t)); }
  static std::shared_ptr<Tracked> Kept(uint32_t i) { return kept.at(i); }
  int32_t Serial() const { return serial; }
  int32_t serial = next++;
  static inline int32_t next = 0;
  static inline int alive = 0;
  // Holds a native reference to each instance passed to `Keep`, so those stay in `alive` until the
  // vector is cleared.
  static inline std::vector<std::shared_ptr<Tracked>> kept;
};

// Registers every type above (under TEST. and Keelson. names).
void RegisterTestTypes(TypeRegistry& registry);

}  // namespace keelson::js::testing
