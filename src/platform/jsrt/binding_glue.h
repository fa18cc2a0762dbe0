#pragma once
// Glue for members passed as template arguments: each member gets a fixed native function, with no
// lookup at call time beyond resolving `this`.
#include <jsapi.h>

#include <memory>
#include <type_traits>

#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/binding_host.h"
#include "platform/jsrt/binding_invoke.h"

namespace keelson::js::detail {

template <class F>
struct FunctionTraits;
template <class R, class... A>
struct FunctionTraits<R (*)(A...)> {
  using Result = R;
  using Class = void;
  using Args = TypeList<A...>;
  static constexpr unsigned kArity = sizeof...(A);
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> {
  using Result = R;
  using Class = C;
  using Args = TypeList<A...>;
  static constexpr unsigned kArity = sizeof...(A);
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)> {};

// Drops the first parameter (the object an extension method works on).
template <class List>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<TypeList<First, Rest...>> {
  using Type = TypeList<Rest...>;
  using Self = First;
};

// A member function of Self (an instance member) or a free function (a static member).
template <auto F, class Self>
struct MethodGlue {
  using Traits = FunctionTraits<decltype(F)>;
  using R = typename Traits::Result;
  static constexpr bool kInstance = std::is_member_function_pointer_v<decltype(F)>;
  static constexpr unsigned kArity = Traits::kArity;

  static void Invoke(JSContext* cx, JS::CallArgs& args) {
    if constexpr (kInstance) {
      Self* self = ThisAs<Self>(args);
      InvokeConverted<R>(cx, args, 0, typename Traits::Args{}, [self](auto&&... a) -> decltype(auto) {
        return (self->*F)(std::forward<decltype(a)>(a)...);
      });
    } else {
      InvokeConverted<R>(cx, args, 0, typename Traits::Args{},
                         [](auto&&... a) -> decltype(auto) { return F(std::forward<decltype(a)>(a)...); });
    }
  }
  static bool Matches(JSContext* cx, const JS::CallArgs& args) {
    return MatchesAll(cx, args, typename Traits::Args{});
  }
  static Signature Describe() { return DescribeSignature<R>(typename Traits::Args{}); }
};

// A free function whose first parameter is the object (Self&, const Self& or Self*): an instance
// member, for types whose member functions cannot be named (standard library containers).
template <auto F, class Self>
struct ExtensionGlue {
  using Traits = FunctionTraits<decltype(F)>;
  using R = typename Traits::Result;
  using Rest = typename DropFirst<typename Traits::Args>::Type;
  using SelfParam = typename DropFirst<typename Traits::Args>::Self;
  static constexpr bool kInstance = true;
  static constexpr unsigned kArity = Traits::kArity - 1;

  static void Invoke(JSContext* cx, JS::CallArgs& args) {
    Self* self = ThisAs<Self>(args);
    InvokeConverted<R>(cx, args, 0, Rest{}, [self](auto&&... a) -> decltype(auto) {
      if constexpr (std::is_pointer_v<SelfParam>) {
        return F(self, std::forward<decltype(a)>(a)...);
      } else {
        return F(*self, std::forward<decltype(a)>(a)...);
      }
    });
  }
  static bool Matches(JSContext* cx, const JS::CallArgs& args) { return MatchesAll(cx, args, Rest{}); }
  static Signature Describe() { return DescribeSignature<R>(Rest{}); }
};

// A field: a pointer to a data member of Self (instance) or to a variable (static).
template <auto M, class Self>
struct FieldGlue {
  static constexpr bool kInstance = std::is_member_object_pointer_v<decltype(M)>;
  static auto& Ref(const JS::CallArgs& args) {
    if constexpr (kInstance) {
      return ThisAs<Self>(args)->*M;
    } else {
      return *M;
    }
  }
  using Field = std::remove_reference_t<decltype(Ref(std::declval<const JS::CallArgs&>()))>;
  using Value = std::remove_cv_t<Field>;
  static constexpr bool kWritable = !std::is_const_v<Field>;

  // Values are read as copies, so a script never holds a pointer into a native object.
  static void Get(JSContext* cx, JS::CallArgs& args) { Result<Value>::To(cx, Ref(args), args.rval()); }
  static void Set(JSContext* cx, JS::CallArgs& args) {
    if constexpr (kWritable) {
      auto& field = Ref(args);
      typename Param<Value>::Storage value = Param<Value>::From(cx, args.get(0));
      field = Param<Value>::Pass(value);
      args.rval().setUndefined();
    }
  }
  static TypeRef Describe() { return Result<Value>::Describe(); }
};

void RequireConstructingCall(const JS::CallArgs& args);

template <class T, class... A>
struct ConstructorGlue {
  static constexpr unsigned kArity = sizeof...(A);
  static void Invoke(JSContext* cx, JS::CallArgs& args) {
    RequireConstructingCall(args);
    std::shared_ptr<T> object;
    InvokeConverted<void>(cx, args, 0, TypeList<A...>{}, [&](auto&&... a) {
      object = std::make_shared<T>(std::forward<decltype(a)>(a)...);
    });
    WrapConstructed(cx, args, object.get(), kTypeInfo<T>, object);
  }
  static bool Matches(JSContext* cx, const JS::CallArgs& args) {
    return MatchesAll(cx, args, TypeList<A...>{});
  }
  static Signature Describe() { return DescribeSignature<void>(TypeList<A...>{}); }
};

// A constructor made by a factory function returning std::shared_ptr<T>.
template <auto F, class T>
struct FactoryGlue {
  using Traits = FunctionTraits<decltype(F)>;
  static constexpr unsigned kArity = Traits::kArity;
  static void Invoke(JSContext* cx, JS::CallArgs& args) {
    RequireConstructingCall(args);
    std::shared_ptr<T> object;
    InvokeConverted<void>(cx, args, 0, typename Traits::Args{},
                          [&](auto&&... a) { object = F(std::forward<decltype(a)>(a)...); });
    if (!object) throw BindingError(ErrorKind::TypeError, "the factory made no object");
    WrapConstructed(cx, args, object.get(), kTypeInfo<T>, object);
  }
  static bool Matches(JSContext* cx, const JS::CallArgs& args) {
    return MatchesAll(cx, args, typename Traits::Args{});
  }
  static Signature Describe() { return DescribeSignature<void>(typename Traits::Args{}); }
};

}  // namespace keelson::js::detail
