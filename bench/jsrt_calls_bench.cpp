// Calls from script into native code: each bound member beside a JSNative written by hand that does
// the same work, in the same environment and the same kind of script loop. Every benchmark iteration
// runs the loop for kCalls calls; the "per_call" counter is the time of one call.
#include <benchmark/benchmark.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/SourceText.h>
#include <jsfriendapi.h>

#include <memory>
#include <string>

#include "platform/jsrt/binding.h"
#include "platform/jsrt/environment.h"
#include "platform/jsrt/state_internal.h"

namespace {

namespace kjs = keelson::js;

// CallBench sets up one script environment with two versions of the same small API, and Loop times
// one function of its `loops` object. One version is described to ClassBuilder by BindCalls and
// BindPoint; the other is the Raw functions, which unpack CallArgs themselves and find their Point
// in a reserved slot. Both end in the same C++ members of Calls and Point, so a pair of results
// differs by the checks, conversions and dispatch around them. The benchmarks name their loop by a
// string that must be a key of `loops`.
constexpr int kCalls = 1000;

// The two Pick overloads make the callee choose by the argument's kind: Pick("abc") is 3, Pick(4)
// is 5.
struct Calls {
  static void Nop() {}
  static double Pick(const std::string& s) { return double(s.size()); }
  static double Pick(double d) { return d + 1; }
};

// Add uses base_, so a call depends on the native object having been found: Add(2, 1) is 3.5.
class Point {
 public:
  double Add(double a, double b) const { return a + b + base_; }
  int32_t Value() const { return value_; }

 private:
  double base_ = 0.5;
  int32_t value_ = 7;
};

void BindCalls(kjs::ClassBuilder<Calls>& c) {
  // The casts are needed because &Calls::Pick alone names two functions. Both are registered under
  // one script name, which leaves the choice to the call.
  c.method<&Calls::Nop>("Nop")
      .method<static_cast<double (*)(const std::string&)>(&Calls::Pick)>("Pick")
      .method<static_cast<double (*)(double)>(&Calls::Pick)>("Pick");
}
void BindPoint(kjs::ClassBuilder<Point>& c) {
  c.ctor<>().method<&Point::Add>("Add").property<&Point::Value>("Value");
}

// The hand-written side: a class with the native object in a reserved slot, and natives that check,
// convert and call exactly what the glue does.
void FinalizeRaw(JS::GCContext*, JSObject* obj) { delete JS::GetMaybePtrFromReservedSlot<Point>(obj, 0); }
// The entries go by position; the seventh is the finalizer, which deletes the Point that the
// object owns.
const JSClassOps kRawOps = {nullptr, nullptr,      nullptr, nullptr, nullptr,
                            nullptr, &FinalizeRaw, nullptr, nullptr, nullptr};
// The single reserved slot holds the Point pointer. Foreground finalizing makes the delete run on
// the main thread and not on a background sweeping thread.
const JSClass kRawClass = {"RawPoint", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                           &kRawOps,   nullptr,
                           nullptr,    nullptr};

// The class is compared by address before the slot is read, so an object of another class can't
// have its slot taken for a Point. On a mismatch an error is left pending, and the caller must
// return false to pass it on.
Point* RawThis(JSContext* cx, const JS::CallArgs& args) {
  if (!args.thisv().isObject() || JS::GetClass(&args.thisv().toObject()) != &kRawClass) {
    JS_ReportErrorASCII(cx, "not a RawPoint");
    return nullptr;
  }
  return JS::GetMaybePtrFromReservedSlot<Point>(&args.thisv().toObject(), 0);
}

bool RawNop(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Calls::Nop();
  // The return value shares its place with the callee, so without this line the script would get
  // the function itself back.
  args.rval().setUndefined();
  return true;
}

bool RawAdd(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Point* self = RawThis(cx, args);
  double a, b;
  // A missing argument reads as undefined and converts to NaN. ToNumber may run script and throw,
  // and then false passes the exception on.
  if (!self || !JS::ToNumber(cx, args.get(0), &a) || !JS::ToNumber(cx, args.get(1), &b)) return false;
  args.rval().set(JS::NumberValue(self->Add(a, b)));
  return true;
}

// Tests the argument count and kind in turn, string before number: Pick(7) takes the second branch
// and returns 8. Other arguments are an error and are not converted.
bool RawPick(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (argc == 1 && args[0].isString()) {
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, JS::RootedString(cx, args[0].toString()));
    if (!chars) return false;
    args.rval().set(JS::NumberValue(Calls::Pick(std::string(chars.get()))));
    return true;
  }
  if (argc == 1 && args[0].isNumber()) {
    args.rval().set(JS::NumberValue(Calls::Pick(args[0].toNumber())));
    return true;
  }
  JS_ReportErrorASCII(cx, "invalid arguments to Pick");
  return false;
}

bool RawValue(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Point* self = RawThis(cx, args);
  if (!self) return false;
  args.rval().setInt32(self->Value());
  return true;
}

bool RawNewPoint(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The prototype was stored on this function by the CallBench constructor. It must be read before
  // the return value is set, which would overwrite the callee.
  JS::RootedObject proto(cx, &js::GetFunctionNativeReserved(&args.callee(), 0).toObject());
  JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, &kRawClass, proto));
  if (!obj) return false;
  // From here the object owns the Point and FinalizeRaw frees it. The Point is made only after the
  // object exists, so a failed allocation leaves nothing to free.
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(new Point()));
  args.rval().setObject(*obj);
  return true;
}

// The benchmark script is passed to Evaluate as text, so there are no files to offer.
class NoModules final : public kjs::Loader {
 public:
  bool FileExists(const std::string&) override { return false; }
  std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

// One environment with both sides installed: native.Bench.* bound, raw.* by hand.
class CallBench {
 public:
  CallBench() {
    kjs::EnvironmentOptions options;
    options.loader = std::make_shared<NoModules>();
    options.registerTypes = [](kjs::TypeRegistry& r) {
      kjs::AddType<Calls>(r, "Bench.Calls", &BindCalls);
      kjs::AddType<Point>(r, "Bench.Point", &BindPoint);
    };
    env_ = std::make_unique<kjs::Environment>(std::move(options));
    auto& state = env_->State();
    kjs::detail::EnvironmentState::Entry entry(state);
    JSContext* cx = state.Context();
    JS::RootedObject global(cx, state.Global());
    JS::RootedObject raw(cx, JS_NewPlainObject(cx));
    JS::RootedObject proto(cx, JS_NewPlainObject(cx));
    // An ordinary native function has no reserved slots; this kind does, and RawNewPoint needs one
    // to find its prototype.
    JSFunction* make = ::js::NewFunctionWithReserved(cx, &RawNewPoint, 0, 0, "Point");
    JS::RootedObject makeObject(cx, JS_GetFunctionObject(make));
    ::js::SetFunctionNativeReserved(makeObject, 0, JS::ObjectValue(*proto));
    // Add and the Value getter go on the prototype, so the objects from RawNewPoint share them.
    // The global "raw" has to be in place before the script below reads it.
    if (!JS_DefineFunction(cx, raw, "Nop", &RawNop, 0, 0) ||
        !JS_DefineFunction(cx, raw, "Pick", &RawPick, 1, 0) ||
        !JS_DefineFunction(cx, proto, "Add", &RawAdd, 2, 0) ||
        !JS_DefineProperty(cx, proto, "Value", &RawValue, nullptr, JSPROP_ENUMERATE) ||
        !JS_DefineProperty(cx, raw, "Point", makeObject, 0) || !JS_DefineProperty(cx, global, "raw", raw, 0))
      throw std::runtime_error("raw natives could not be defined");
    // `loops` must be a var: that makes it a property of the global object, where Run looks it up,
    // which let or const would not. The loops that compute something return their sum, so the
    // calls have a used result.
    env_->Evaluate(R"(
      var B = native.Bench.Calls, R = raw;
      var bp = new native.Bench.Point(), rp = R.Point();
      var loops = {
        staticBound(n) { for (let i = 0; i < n; i++) B.Nop(); },
        staticRaw(n) { for (let i = 0; i < n; i++) R.Nop(); },
        addBound(n) { let s = 0; for (let i = 0; i < n; i++) s += bp.Add(i, 1); return s; },
        addRaw(n) { let s = 0; for (let i = 0; i < n; i++) s += rp.Add(i, 1); return s; },
        overloadBound(n) { let s = 0; for (let i = 0; i < n; i++) s += B.Pick(i); return s; },
        overloadRaw(n) { let s = 0; for (let i = 0; i < n; i++) s += R.Pick(i); return s; },
        propertyBound(n) { let s = 0; for (let i = 0; i < n; i++) s += bp.Value; return s; },
        propertyRaw(n) { let s = 0; for (let i = 0; i < n; i++) s += rp.Value; return s; },
      };
    )",
                   "bench");
  }

  // C++ enters script once per iteration, and that cost is spread over the kCalls calls made
  // inside the loop.
  void Run(benchmark::State& bench, const char* loop) {
    auto& state = env_->State();
    kjs::detail::EnvironmentState::Entry entry(state);
    JSContext* cx = state.Context();
    JS::RootedObject global(cx, state.Global());
    JS::RootedValue loops(cx), result(cx);
    JS_GetProperty(cx, global, "loops", &loops);
    JS::RootedObject loopsObject(cx, &loops.toObject());
    JS::RootedValueArray<1> argv(cx);
    argv[0].setInt32(kCalls);
    for (auto _ : bench) {
      if (!JS_CallFunctionName(cx, loopsObject, loop, argv, &result)) {
        bench.SkipWithError("the loop threw");
        JS_ClearPendingException(cx);
        return;
      }
      benchmark::DoNotOptimize(result.get().asRawBits());
    }
    // The rate is kCalls times the iterations over the elapsed time, and inverting it gives the
    // time of one call: a loop of 10 us shows as 10 ns.
    bench.counters["per_call"] = benchmark::Counter(
        kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }

 private:
  std::unique_ptr<kjs::Environment> env_;
};

// Builds a new environment for each run, outside the timed loop, so compiled code and heap state
// don't carry over from one case to the next.
void Loop(benchmark::State& state, const char* loop) {
  CallBench bench;
  bench.Run(state, loop);
}

// Each _Bound case is followed by its _Raw twin, so the cost of the glue is the difference between
// neighbouring rows.
BENCHMARK_CAPTURE(Loop, StaticNoArguments_Bound, "staticBound");
BENCHMARK_CAPTURE(Loop, StaticNoArguments_Raw, "staticRaw");
BENCHMARK_CAPTURE(Loop, InstanceTwoNumbers_Bound, "addBound");
BENCHMARK_CAPTURE(Loop, InstanceTwoNumbers_Raw, "addRaw");
BENCHMARK_CAPTURE(Loop, OverloadByKind_Bound, "overloadBound");
BENCHMARK_CAPTURE(Loop, OverloadByKind_Raw, "overloadRaw");
BENCHMARK_CAPTURE(Loop, PropertyRead_Bound, "propertyBound");
BENCHMARK_CAPTURE(Loop, PropertyRead_Raw, "propertyRaw");

}  // namespace
