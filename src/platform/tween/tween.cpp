/*
 * Runs tweens over time and ends them when they finish, are killed or lose their target.
 * TweenRunner::Update hands each tween the step's dt; Advance spends it on the delay, captures the
 * start value through Begin, moves through Run and finishes through End. Run is virtual, so a
 * Sequence can pass the same dt through its steps. Callbacks may kill, start or remove tweens
 * midway, so done_ is set before the completion runs and checked again after Run.
 */
#include "platform/tween/tween.h"

#include <algorithm>

namespace keelson::tween {

TweenTarget TweenTarget::Of(const engine::EngineObject& object) {
  TweenTarget t;
  t.kind_ = Kind::Handle;
  t.handle_ = object.Id();
  return t;
}

TweenTarget TweenTarget::Of(std::weak_ptr<const void> object) {
  TweenTarget t;
  t.kind_ = Kind::Shared;
  t.object_ = std::move(object);
  return t;
}

bool TweenTarget::Gone() const {
  switch (kind_) {
    case Kind::None:
      return false;
    case Kind::Handle:
      return engine::HandleTable::Resolve(handle_) == nullptr;
    case Kind::Shared:
      return object_.expired();
  }
  return false;
}

std::shared_ptr<Tween> Tween::Interval(float seconds) {
  return std::shared_ptr<Tween>(new Tween(seconds < 0 ? 0 : seconds));
}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  delay_ = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetTarget(TweenTarget target) {
  target_ = std::move(target);
  return *this;
}
Tween& Tween::OnUpdate(Callback callback) {
  onUpdate_ = std::move(callback);
  return *this;
}
Tween& Tween::OnComplete(Callback callback) {
  onComplete_ = std::move(callback);
  return *this;
}

void Tween::Begin() {
  if (begun_) return;
  begun_ = true;
  if (capture_) capture_();
}

void Tween::End(bool completed) {
  // Set first, so a Kill from the completion returns at once.
  done_ = true;
  // The completion may start or kill other tweens, this one included: keep it alive meanwhile.
  if (completed && onComplete_) {
    auto self = shared_from_this();
    Callback done = std::move(onComplete_);
    done();
  }
  onUpdate_ = nullptr;
}

void Tween::Kill(bool complete) {
  if (done_) return;
  if (complete && !target_.Gone()) {
    // Captures the start value if the delay had not yet passed, since apply_ interpolates from it.
    // The end value is then set before the completion runs.
    Begin();
    RunToEnd();
    End(true);
  } else {
    End(false);
  }
}

bool Tween::Advance(float& dt) {
  if (done_) return true;
  if (target_.Gone()) {
    End(false);
    return true;
  }
  // With a delay of 0.3 and a dt of 0.5, the wait takes 0.3 and Run gets the other 0.2.
  if (waited_ < delay_) {
    if (dt < delay_ - waited_) {
      waited_ += dt;
      dt = 0;
      return false;
    }
    dt -= delay_ - waited_;
    waited_ = delay_;
  }
  Begin();
  if (!Run(dt)) return done_;  // a callback may have killed it
  // Run can report finished although its callback killed the tween; the check keeps End from
  // running a second time.
  if (!done_) End(true);
  return true;
}

bool Tween::Run(float& dt) {
  // With a dt of 0 or more, a zero duration finishes at once, so the division below is not
  // reached.
  const bool finished = dt >= duration_ - elapsed_;
  if (finished) {
    dt -= duration_ - elapsed_;
    elapsed_ = duration_;
  } else {
    elapsed_ += dt;
    dt = 0;
  }
  if (apply_) apply_(finished ? 1.0f : Evaluate(ease_, elapsed_ / duration_));
  if (onUpdate_) {
    auto self = shared_from_this();
    onUpdate_();
  }
  return finished;
}

void Tween::RunToEnd() {
  elapsed_ = duration_;
  if (apply_) apply_(1.0f);
}

std::shared_ptr<Sequence> Sequence::Make() { return std::shared_ptr<Sequence>(new Sequence()); }

Sequence& Sequence::Append(std::shared_ptr<Tween> tween) {
  if (tween) steps_.push_back(std::move(tween));
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) { return Append(Interval(seconds)); }
Sequence& Sequence::AppendCallback(Callback callback) {
  // A zero-length step completes as soon as the sequence reaches it and takes no time.
  auto step = Interval(0);
  step->OnComplete(std::move(callback));
  return Append(std::move(step));
}

bool Sequence::Run(float& dt) {
  while (current_ < steps_.size()) {
    // The steps share dt by reference: with steps of 0.2 and 0.3 and a dt of 0.25, the first ends
    // and the second gets 0.05.
    if (!steps_[current_]->Advance(dt)) return false;
    ++current_;
    if (!IsActive()) return false;  // a step's completion killed the sequence
  }
  return true;
}

void Sequence::RunToEnd() {
  for (; current_ < steps_.size(); ++current_) steps_[current_]->Kill(true);
}

std::shared_ptr<Tween> TweenRunner::Play(std::shared_ptr<Tween> tween) {
  if (tween && tween->IsActive() && std::find(tweens_.begin(), tweens_.end(), tween) == tweens_.end())
    tweens_.push_back(tween);
  return tween;
}

void TweenRunner::Update(float dt) {
  if (updating_) return;
  updating_ = true;
  const size_t count = tweens_.size();  // those started meanwhile wait for the next update
  for (size_t i = 0; i < count; ++i) {
    float left = dt;
    // The copied pointer keeps the tween alive if a callback removes it, which only empties its
    // slot during an update.
    if (auto tween = tweens_[i]) tween->Advance(left);
  }
  std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t || !t->IsActive(); });
  updating_ = false;
}

void TweenRunner::Remove(const std::shared_ptr<Tween>& tween) {
  auto it = std::find(tweens_.begin(), tweens_.end(), tween);
  if (it == tweens_.end()) return;
  if (updating_) {
    *it = nullptr;  // the running update skips it and drops it at its end
  } else {
    tweens_.erase(it);
  }
}

void TweenRunner::KillAll(bool complete) {
  // A copy, since completions may play or remove tweens; those started here are not killed.
  auto tweens = tweens_;
  for (auto& t : tweens)
    if (t) t->Kill(complete);
  if (!updating_)
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t || !t->IsActive(); });
}

}  // namespace keelson::tween
