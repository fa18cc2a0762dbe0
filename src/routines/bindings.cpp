// Script bindings of the routines layer. Routine parameters take script generators as they are (the
// runtime adapts them); yield values read back by scripts are what the script yielded. Callbacks are
// script functions; DelayForFrames.Await reaches scripts as a promise.
#include "routines/bindings.h"

#include <cmath>

#include "platform/jsrt/binding.h"
#include "routines/break_zero_frame.h"
#include "routines/coroutine_controller.h"
#include "routines/delay_for_frames.h"
#include "routines/enumerator_stack.h"
#include "routines/wait_for_loading_done.h"

namespace Keelson {
namespace {

namespace js = keelson::js;
using keelson::engine::Routine;
using keelson::engine::WaitForSeconds;
using keelson::engine::Yieldable;

// Scripts step a stack through RunOnce and Run; ResumeTop, the observer path the controller uses,
// is not bound. If routine A yields routine B, RunOnce returns B and Count goes from 1 to 2; the
// step in which B finishes answers the shared popped marker and Count is 1 again. Push accepts
// null, and the step that reaches it throws. RunOnce also answers null for a plain one-frame
// yield, so Count is what tells an empty stack from a waiting one.
void BindEnumeratorStack(js::ClassBuilder<EnumeratorStack>& c) {
  c.ctor<>()
      .method<&EnumeratorStack::Reset>("Reset", {}, "Clears a stop request and empties the stack")
      .method<&EnumeratorStack::Push>("Push", {"coroutine"},
                                      "Puts a routine on top; it runs at the next step")
      .method<&EnumeratorStack::RunOnce>(
          "RunOnce", {}, "One step of the top routine: a yielded routine is pushed, a finished one popped")
      .method<&EnumeratorStack::Run>("Run", {}, "Steps until the stack is empty, ignoring every wait")
      .method<&EnumeratorStack::Stop>(
          "Stop", {}, "Honoured at the next step in which a routine moves without finishing or breaking")
      .method<&EnumeratorStack::PrintStack>(
          "PrintStack", {"delimiter"}, "The routines' type names from top to bottom, delimiter between them")
      .method<&EnumeratorStack::ToString>("ToString", {}, "The routines' type names from top to bottom")
      .method<&EnumeratorStack::IsChildCoroutine>(
          "IsChildCoroutine", {"coroutineReturnValue"},
          "Whether a step's answer is a routine that was pushed as a child")
      .method<&EnumeratorStack::WasChildCoroutinePopped>(
          "WasChildCoroutinePopped", {"coroutineReturnValue"},
          "Whether a step's answer says a routine finished and was popped")
      .property<&EnumeratorStack::Count>("Count", "The routines on the stack")
      .doc("Nested routines in progress, innermost on top, advanced one step at a time");
}

// StartCoroutine locks weak_from_this and throws std::logic_error if that fails, so instances made
// through this constructor must be held by a shared_ptr. CurrentExecuting is static, one value
// shared by every controller. A routine that stops its own controller sees IsExecuting turn false
// at once, since that also tests running_, while CurrentExecuting still names the controller until
// the step has settled.
void BindCoroutineController(js::ClassBuilder<CoroutineController>& c) {
  c.ctor<>()
      .method<&CoroutineController::StartCoroutine>(
          "StartCoroutine", {"hostComponent", "routine"},
          "Starts the routine on the host component (ignored while running); its first step runs now")
      .method<&CoroutineController::IsRunning>("IsRunning", {},
                                               "Whether a started routine has not ended or been stopped")
      .method<&CoroutineController::IsExecuting>(
          "IsExecuting", {}, "Whether the calling code is being stepped by this controller right now")
      .method<&CoroutineController::Stop>("Stop", {},
                                          "Safe when idle and from inside the controller's own routines")
      .method<&CoroutineController::PrintStack>(
          "PrintStack", {"delimiter"},
          "The nested routines' type names from top to bottom, delimiter between them")
      .method<&CoroutineController::ToString>("ToString", {},
                                              "The nested routines' type names from top to bottom")
      .property<&CoroutineController::CurrentExecuting>("CurrentExecuting",
                                                        "The controller whose step runs right now, or null")
      .doc("Runs nested routines as one engine routine, as far as it can go within a frame");
}

// No constructor is bound, because the one method is static. It creates the controller with
// std::make_shared, which meets StartCoroutine's ownership rule. The first step runs before the
// call returns, so a routine that finishes in it hands back a controller whose IsRunning is
// already false.
void BindCoroutineControllerExtensions(js::ClassBuilder<CoroutineControllerExtensions>& c) {
  c.method<&CoroutineControllerExtensions::StartCoroutineController>(
       "StartCoroutineController", {"hostComponent", "routine"},
       "A new controller running the routine on the host component")
      .doc("Starting a controller in one call");
}

// Two overloads share the script name Start: the member that restarts this object and the static
// one that creates and starts another. The address of Start alone is ambiguous, so js::Select
// picks each by its signature.
void BindDelayForFrames(js::ClassBuilder<DelayForFrames>& c) {
  // A C++ default argument is not part of a function's type, so the header's nullptr default has
  // to be stated again for scripts. An empty callback is a valid value here: the delay routine
  // tests it before each call.
  const js::Arg noUpdate{"callbackUpdate", DelayCallback()};
  // The parameter types are spelled out because a constructor has no address to deduce them from.
  c.ctor<int, DelayCallback, DelayCallback>({"numFrames", "callbackDone", noUpdate})
      .method<js::Select<DelayForFrames&()>(&DelayForFrames::Start)>(
          "Start", {}, "Starts the wait on the global update component; a running one starts its count again")
      .method<js::Select<std::shared_ptr<DelayForFrames>(int, DelayCallback, DelayCallback)>(
          &DelayForFrames::Start)>("Start", {"numFrames", "callbackDone", noUpdate})
      .method<&DelayForFrames::Stop>("Stop", {},
                                     "Ends the wait without its callbacks; harmless when not started or over")
      .method<&DelayForFrames::Run>("Run", {"numFrames", "callbackDone", noUpdate},
                                    "A delay to yield from a routine: it runs as the routine's child")
      .method<&DelayForFrames::Await>("Await", {"numFrames"},
                                      "A promise that settles once a delay of numFrames has ended")
      .doc("Waits a number of frames, calling back every frame and at the end");
}

// IsBreakZeroFrame recognises this type by dynamic_cast, so the yielded object itself carries the
// meaning. If parent P yields child C and C yields this, C is popped and P resumes in the same
// frame. Such a drop resets the controller's count of pops in a row instead of adding to it. If C
// was the only routine, the controller ends.
void BindBreakZeroFrame(js::ClassBuilder<BreakZeroFrame>& c) {
  c.ctor<>().base<Yieldable>().doc(
      "Yielded under a stack, drops the yielding routine at once; yielded to the engine, waits a frame");
}

// Code after the yield is not reached, so whoever yields this needs something to end it with, such
// as the controller's Stop.
void BindWaitForLoadingDone(js::ClassBuilder<WaitForLoadingDone>& c) {
  c.ctor<>()
      .base<Routine>()
      .property<&WaitForLoadingDone::KeepWaiting>("keepWaiting", "Always true")
      .doc("A wait that never lets go: the routine yielding it waits until someone stops it");
}

// A wait of NaN seconds (a missing or non-numeric argument) would never end; say so instead.
std::shared_ptr<WaitForSeconds> MakeWaitForSeconds(double seconds) {
  // The test needs std::isnan because NaN compares false with every number, itself included. Only
  // NaN is refused; zero, negative and infinite values are passed on as given.
  if (std::isnan(seconds)) js::ThrowTypeError("the seconds to wait are not a number");
  return std::make_shared<WaitForSeconds>(seconds);
}

// Bound through a factory, not a constructor, so that the NaN check runs before an object exists.
void BindWaitForSeconds(js::ClassBuilder<WaitForSeconds>& c) {
  c.factory<&MakeWaitForSeconds>({"seconds"})
      .base<Yieldable>()
      .doc("Yielded from a routine, waits that many seconds");
}

}  // namespace

// The quoted names are what scripts use and are independent of the C++ names, so renaming a class
// leaves scripts working while changing a string breaks them. A new type needs both a Bind
// function and an entry here.
void RegisterRoutinesTypes(js::TypeRegistry& registry) {
  js::AddType<BreakZeroFrame>(registry, "Keelson.BreakZeroFrame", &BindBreakZeroFrame);
  js::AddType<CoroutineController>(registry, "Keelson.CoroutineController", &BindCoroutineController);
  js::AddType<CoroutineControllerExtensions>(registry, "Keelson.CoroutineControllerExtensions",
                                             &BindCoroutineControllerExtensions);
  js::AddType<DelayForFrames>(registry, "Keelson.DelayForFrames", &BindDelayForFrames);
  js::AddType<EnumeratorStack>(registry, "Keelson.EnumeratorStack", &BindEnumeratorStack);
  js::AddType<WaitForLoadingDone>(registry, "Keelson.WaitForLoadingDone", &BindWaitForLoadingDone);
  // The engine's bindings have no time wait; scripts yield this one.
  js::AddType<WaitForSeconds>(registry, "Engine.WaitForSeconds", &BindWaitForSeconds);
}

}  // namespace Keelson
