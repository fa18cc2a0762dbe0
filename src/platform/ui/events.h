#pragma once
// Events of UI objects. Listeners are named ("onClick", "onTouchBegin", or any custom name) and get an
// event context: the data, the touch id and position (root coordinates), and two requests: capture
// (the touch's later move and end events come to this object wherever the finger goes) and stop
// propagation (the objects further up do not hear a bubbling event). Removing a listener, even while
// its event runs, is safe; one added meanwhile first hears the next dispatch. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/math.h"

namespace keelson::ui {

class Object;

inline constexpr const char* kTouchBegin = "onTouchBegin";
inline constexpr const char* kTouchMove = "onTouchMove";
inline constexpr const char* kTouchEnd = "onTouchEnd";
inline constexpr const char* kClick = "onClick";
inline constexpr const char* kChanged = "onChanged";
inline constexpr const char* kFocusIn = "onFocusIn";
inline constexpr const char* kFocusOut = "onFocusOut";
inline constexpr const char* kKeyDown = "onKeyDown";
inline constexpr const char* kTextInput = "onTextInput";
inline constexpr const char* kSubmit = "onSubmit";

using EventData = std::variant<std::monostate, bool, double, std::string>;

class EventContext {
 public:
  std::string type;
  Object* sender = nullptr;     // the object whose listeners run now
  Object* initiator = nullptr;  // where the event started (the hit object for touches)
  // The same, for whoever keeps the context past its dispatch.
  std::weak_ptr<Object> senderRef, initiatorRef;
  EventData data;
  int32_t touchId = -1;
  engine::Vector2 position;  // root coordinates
  bool cancelled = false;    // a touch end that stands for a cancel

  void CaptureTouch() { captureRequested_ = true; }
  void StopPropagation() { stopped_ = true; }
  bool Stopped() const { return stopped_; }
  bool CaptureRequested() const { return captureRequested_; }
  void ClearCapture() { captureRequested_ = false; }
  // Data as a number (0 when it holds none) and as text.
  double Number() const;
  std::string Text() const;

 private:
  friend class EventDispatcher;
  bool stopped_ = false;
  bool captureRequested_ = false;
};

using EventListener = std::function<void(const std::shared_ptr<EventContext>&)>;

class EventDispatcher {
 public:
  virtual ~EventDispatcher() = default;
  // Returns an id for Off.
  uint64_t On(const std::string& type, EventListener listener);
  void Off(const std::string& type, uint64_t id);
  void OffAll(const std::string& type);
  bool HasListeners(const std::string& type) const;
  // Runs this dispatcher's listeners with `context` (sender set to `self`); true when any ran.
  bool Dispatch(const std::shared_ptr<EventContext>& context, Object* self);
  // A custom event with data, on this dispatcher alone.
  bool DispatchEvent(const std::string& type, EventData data = {});

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<EventListener> listener;
  };
  std::map<std::string, std::vector<Entry>, std::less<>> listeners_;
  uint64_t nextId_ = 0;
};

}  // namespace keelson::ui
