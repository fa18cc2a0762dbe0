#pragma once
// Routines: iterators the engine resumes. A routine's current value (what it last yielded) tells the
// runner when to resume it:
//   nullptr                  next frame
//   WaitForSeconds           after that many seconds of game time
//   CustomWait               when its KeepWaiting() turns false (polled every frame)
//   AsyncOperation           when it is done
//   RoutineHandle            when that routine has ended
//   a Routine                it runs as a nested routine; the parent resumes when it ends
//   anything else            next frame
// Yielded values are Yieldable objects so that the routines layer and the script bindings can yield
// their own kinds.
#include <memory>
#include <string>

#include "platform/engine/engine_object.h"
#include "platform/engine/handle.h"

namespace keelson::engine {

class Component;

enum class YieldKind { Routine, CustomWait, WaitForSeconds, AsyncOperation, RoutineHandle, Other };

class Yieldable {
 public:
  explicit Yieldable(YieldKind kind) : kind_(kind) {}
  virtual ~Yieldable() = default;
  YieldKind Kind() const { return kind_; }

 private:
  YieldKind kind_;
};

using YieldValue = std::shared_ptr<Yieldable>;

class Routine;

// Routines nested in one another and stepped as one chain, innermost on top (the routines layer's
// enumerator stack). Resuming the top routine is one step of the chain; the chain settles each step.
class RoutineChain {
 public:
  // Never null while the chain goes on.
  virtual const std::shared_ptr<Routine>& Top() const = 0;
  // Settles the step the top routine has just taken (its MoveNext answered `moved`, and Current()
  // is what it yielded): true when the chain's step goes on with the routine now on top.
  virtual bool Settle(bool moved) = 0;

 protected:
  ~RoutineChain() = default;
};

class Routine : public Yieldable {
 public:
  Routine() : Yieldable(YieldKind::Routine) {}
  // Runs the body to its next yield; false when the body has finished instead.
  virtual bool MoveNext() = 0;
  // Resumes this routine, the top of `chain`, and settles its step there; a routine that can resume
  // others of its kind without leaving its runtime goes on with those while the chain goes on with
  // them. True when the chain goes on with a routine left to the caller.
  virtual bool ResumeInChain(RoutineChain& chain) { return chain.Settle(MoveNext()); }
  // What the last MoveNext yielded.
  virtual YieldValue Current() const = 0;
  // The name that stack printouts show.
  virtual std::string TypeName() const = 0;

 protected:
  explicit Routine(YieldKind kind) : Yieldable(kind) {}
};

// A condition the engine polls every frame. It is an iterator too (MoveNext is "keep waiting"), so
// code that treats iterators as nested routines must test for this kind first.
class CustomWait : public Routine {
 public:
  CustomWait() : Routine(YieldKind::CustomWait) {}
  virtual bool KeepWaiting() = 0;
  bool MoveNext() override { return KeepWaiting(); }
  YieldValue Current() const override { return nullptr; }
  std::string TypeName() const override { return SimpleTypeName(typeid(*this)); }
};

// The base of the engine's own wait values; any other subclass waits one frame.
class BuiltinWait : public Yieldable {
 public:
  BuiltinWait() : Yieldable(YieldKind::Other) {}

 protected:
  explicit BuiltinWait(YieldKind kind) : Yieldable(kind) {}
};

class WaitForSeconds final : public BuiltinWait {
 public:
  explicit WaitForSeconds(double seconds) : BuiltinWait(YieldKind::WaitForSeconds), seconds_(seconds) {}
  double Seconds() const { return seconds_; }

 private:
  double seconds_;
};

// Something that finishes later (a content load): progress in [0, 1] and done.
class AsyncOperation : public BuiltinWait {
 public:
  AsyncOperation() : BuiltinWait(YieldKind::AsyncOperation) {}
  virtual bool IsDone() const = 0;
  virtual float Progress() const = 0;
};

// The runner's handle of a started routine.
class RoutineHandle final : public BuiltinWait {
 public:
  RoutineHandle() : BuiltinWait(YieldKind::RoutineHandle) {}
  bool IsRunning() const { return running_; }

 private:
  friend class RoutineRunner;
  bool running_ = true;
};

// A routine made from a function called once per resumption: it returns false when done; otherwise
// it sets the value to yield. Handy for native routines without a class of their own.
template <class F>
class LambdaRoutine final : public Routine {
 public:
  LambdaRoutine(std::string name, F step) : name_(std::move(name)), step_(std::move(step)) {}
  bool MoveNext() override { return step_(current_); }
  YieldValue Current() const override { return current_; }
  std::string TypeName() const override { return name_; }

 private:
  std::string name_;
  F step_;
  YieldValue current_;
};

template <class F>
std::shared_ptr<Routine> MakeRoutine(std::string name, F step) {
  return std::make_shared<LambdaRoutine<F>>(std::move(name), std::move(step));
}

}  // namespace keelson::engine
