#pragma once
// Calling a native function with script arguments: each argument is converted by position (a missing
// one converts from undefined), the function is called, and its result converted back.
#include <jsapi.h>

#include <cstddef>
#include <tuple>
#include <utility>

#include "platform/jsrt/binding_convert.h"

namespace keelson::js::detail {

template <class... A>
struct TypeList {};

template <class... A, size_t... I>
bool MatchesAll([[maybe_unused]] JSContext* cx, [[maybe_unused]] const JS::CallArgs& args,
                std::index_sequence<I...>) {
  return (Param<A>::Matches(cx, args.get(I)) && ...);
}
template <class... A>
bool MatchesAll(JSContext* cx, const JS::CallArgs& args, TypeList<A...>) {
  return MatchesAll<A...>(cx, args, std::index_sequence_for<A...>{});
}

// Converts args[first...] to A..., calls `call` with them and stores its result of type R.
template <class R, class... A, size_t... I, class Call>
void InvokeConverted(JSContext* cx, JS::CallArgs& args, [[maybe_unused]] size_t first,
                     std::index_sequence<I...>, Call&& call) {
  // Braced initialisation converts the arguments left to right.
  std::tuple<typename Param<A>::Storage...> storage{Param<A>::From(cx, args.get(first + I))...};
  if constexpr (std::is_void_v<R>) {
    call(Param<A>::Pass(std::get<I>(storage))...);
    args.rval().setUndefined();
  } else {
    Result<R>::To(cx, call(Param<A>::Pass(std::get<I>(storage))...), args.rval());
  }
  (void)storage;
}
template <class R, class... A, class Call>
void InvokeConverted(JSContext* cx, JS::CallArgs& args, size_t first, TypeList<A...>, Call&& call) {
  InvokeConverted<R, A...>(cx, args, first, std::index_sequence_for<A...>{}, std::forward<Call>(call));
}

template <class R, class... A>
Signature DescribeSignature(TypeList<A...>) {
  return Signature{{Param<A>::Describe()...}, Result<R>::Describe(), {}, sizeof...(A)};
}

}  // namespace keelson::js::detail
