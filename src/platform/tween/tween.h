#pragma once
// Tweens move a value from where it is when the tween begins (after its delay) to an end value over a
// duration, through a getter and a setter, so anything with a property can be tweened without
// knowing tweens. A tween may be tied to a target: once the target is gone the tween ends without
// another set and without its completion, since both would touch a destroyed object.
//
// A runner updates its tweens in the order they were started; a tween started during an update
// begins with the next one. Kill(false) stops where the value is; Kill(true) sets the end value and
// runs the completion, as if the time had run out. A sequence plays its tweens one after another and
// carries the time left over by one into the next. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/engine_object.h"
#include "platform/engine/math.h"
#include "platform/tween/easing.h"

namespace keelson::tween {

inline float Lerp(float a, float b, float k) { return a + (b - a) * k; }
inline double Lerp(double a, double b, float k) { return a + (b - a) * k; }
inline engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, float k) {
  return {Lerp(a.x, b.x, k), Lerp(a.y, b.y, k)};
}
inline engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float k) {
  return {Lerp(a.x, b.x, k), Lerp(a.y, b.y, k), Lerp(a.z, b.z, k)};
}
inline engine::Color Lerp(engine::Color a, engine::Color b, float k) {
  return {Lerp(a.r, b.r, k), Lerp(a.g, b.g, k), Lerp(a.b, b.b, k), Lerp(a.a, b.a, k)};
}

// What a tween lives for: an engine object (by weak handle) or a shared object (by weak pointer).
class TweenTarget {
 public:
  TweenTarget() = default;  // none: the tween lives until it ends
  static TweenTarget Of(const engine::EngineObject& object);
  static TweenTarget Of(std::weak_ptr<const void> object);
  bool Gone() const;

 private:
  enum class Kind { None, Handle, Shared } kind_ = Kind::None;
  engine::HandleId handle_;
  std::weak_ptr<const void> object_;
};

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;

  template <class V>
  static std::shared_ptr<Tween> Of(std::function<V()> get, std::function<void(V)> set, V end, float duration);
  // A tween that only takes time (a pause in a sequence, a timer with OnComplete).
  static std::shared_ptr<Tween> Interval(float seconds);
  virtual ~Tween() = default;

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  Tween& SetTarget(TweenTarget target);
  Tween& OnUpdate(Callback callback);
  Tween& OnComplete(Callback callback);

  void Kill(bool complete = false);
  bool IsActive() const { return !done_; }
  float Duration() const { return duration_; }
  float Elapsed() const { return elapsed_; }
  Ease GetEase() const { return ease_; }

  // Spends up to `dt` seconds of the tween's time and takes them off `dt`; true once it has ended.
  bool Advance(float& dt);

 protected:
  explicit Tween(float duration) : duration_(duration) {}
  // The tween's own motion after its delay: spend from dt; true when finished.
  virtual bool Run(float& dt);
  virtual void RunToEnd();

 private:
  void Begin();
  void End(bool completed);

  float duration_;
  float delay_ = 0;
  float elapsed_ = 0;  // after the delay
  float waited_ = 0;
  Ease ease_ = Ease::OutQuad;
  bool begun_ = false;
  bool done_ = false;
  TweenTarget target_;
  Callback onUpdate_, onComplete_;
  std::function<void()> capture_;     // reads the start value
  std::function<void(float)> apply_;  // sets the value at an eased fraction
};

class Sequence final : public Tween {
 public:
  static std::shared_ptr<Sequence> Make();
  Sequence& Append(std::shared_ptr<Tween> tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(Callback callback);
  size_t Size() const { return steps_.size(); }

 private:
  Sequence() : Tween(0) {}
  bool Run(float& dt) override;
  void RunToEnd() override;

  std::vector<std::shared_ptr<Tween>> steps_;
  size_t current_ = 0;
};

class TweenRunner {
 public:
  // Starts a tween (once; playing it again changes nothing) and returns it.
  std::shared_ptr<Tween> Play(std::shared_ptr<Tween> tween);
  template <class V>
  std::shared_ptr<Tween> To(std::function<V()> get, std::function<void(V)> set, V end, float duration) {
    return Play(Tween::Of<V>(std::move(get), std::move(set), end, duration));
  }
  // Takes a tween out without ending it (a sequence plays it instead).
  void Remove(const std::shared_ptr<Tween>& tween);
  void Update(float dt);
  void KillAll(bool complete = false);
  size_t Count() const { return tweens_.size(); }
  const std::vector<std::shared_ptr<Tween>>& Tweens() const { return tweens_; }

 private:
  std::vector<std::shared_ptr<Tween>> tweens_;
  bool updating_ = false;
};

template <class V>
std::shared_ptr<Tween> Tween::Of(std::function<V()> get, std::function<void(V)> set, V end, float duration) {
  struct Values {
    std::function<V()> get;
    std::function<void(V)> set;
    V start{}, end{};
  };
  auto values = std::make_shared<Values>(Values{std::move(get), std::move(set), {}, end});
  std::shared_ptr<Tween> tween(new Tween(duration < 0 ? 0 : duration));
  tween->capture_ = [values] { values->start = values->get(); };
  tween->apply_ = [values](float k) { values->set(Lerp(values->start, values->end, k)); };
  return tween;
}

}  // namespace keelson::tween
