#pragma once
// A value a routine yields to be dropped at once: under an EnumeratorStack the yielding routine is
// popped without running the rest of its body and its parent goes on in the same frame. Yielded to
// the engine directly it is an ordinary built-in wait of one frame.
#include "platform/engine/routine.h"

namespace Keelson {

class BreakZeroFrame final : public keelson::engine::BuiltinWait {};

inline bool IsBreakZeroFrame(const keelson::engine::YieldValue& value) {
  return value && value->Kind() == keelson::engine::YieldKind::Other &&
         dynamic_cast<const BreakZeroFrame*>(value.get()) != nullptr;
}

}  // namespace Keelson
