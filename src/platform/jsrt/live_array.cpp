// The proxy of LiveArray: its target is an ordinary Array that every trap refills from the native
// list before it acts, and that is written back after a change. Acting on the real target keeps
// every invariant the engine checks of a proxy. Proxy and Reflect are taken when an environment
// first makes one, so a game that replaces them later does not change how its lists behave.
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include <string_view>

#include "platform/jsrt/binding_live_array.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

constexpr std::string_view kMaker = R"((function () {
  'use strict';
  const R = Reflect, P = Proxy, Fault = TypeError;
  const noHoles = 'this array is a native list and cannot have holes';
  const isIndex = (k) => typeof k === 'string' && String(k >>> 0) === k && k !== '4294967295';
  return function (read, write) {
    const target = [];
    const refill = () => {
      const items = read();
      target.length = 0;
      for (let i = 0; i < items.length; i++) target[i] = items[i];
    };
    const written = (done) => {
      if (!done) return false;
      for (let i = 0; i < target.length; i++) {
        if (!(i in target)) {
          refill();
          throw new Fault(noHoles);
        }
      }
      write(target);
      return true;
    };
    const self = new P(target, {
      get: (t, k, r) => (refill(), R.get(t, k, r === self ? t : r)),
      set: (t, k, v, r) => (refill(), written(R.set(t, k, v, r === self ? t : r))),
      has: (t, k) => (refill(), R.has(t, k)),
      ownKeys: (t) => (refill(), R.ownKeys(t)),
      getOwnPropertyDescriptor: (t, k) => (refill(), R.getOwnPropertyDescriptor(t, k)),
      defineProperty: (t, k, d) => (refill(), written(R.defineProperty(t, k, d))),
      // The Array methods that shorten a list (pop, shift, splice) delete its last elements before
      // they set the length: deleting the last element shortens the list at once.
      deleteProperty: (t, k) => {
        refill();
        if (!isIndex(k) || Number(k) >= t.length) return R.deleteProperty(t, k);
        if (Number(k) !== t.length - 1) throw new Fault(noHoles);
        t.length -= 1;
        write(t);
        return true;
      },
      preventExtensions: () => false,
    });
    return self;
  };
})())";

const char kMakerKey = 0;

JSObject* Maker(JSContext* cx) {
  std::shared_ptr<void>& slot = EnvironmentState::Current(cx).SideTable(&kMakerKey);
  if (!slot) {
    JS::CompileOptions options(cx);
    options.setFileAndLine("keelson:live-array", 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    JS::RootedValue maker(cx);
    if (!text.init(cx, kMaker.data(), kMaker.size(), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, text, &maker))
      throw PendingException();
    slot = std::make_shared<ScriptObjectRef>(cx, &maker.toObject());
  }
  return static_cast<ScriptObjectRef*>(slot.get())->Get();
}

}  // namespace

void NewLiveArray(JSContext* cx, JS::HandleValue read, JS::HandleValue write, JS::MutableHandleValue out) {
  JS::RootedValue maker(cx, JS::ObjectValue(*Maker(cx)));
  JS::RootedValueArray<2> args(cx);
  args[0].set(read);
  args[1].set(write);
  if (!JS_CallFunctionValue(cx, nullptr, maker, args, out)) throw PendingException();
}

}  // namespace keelson::js::detail
