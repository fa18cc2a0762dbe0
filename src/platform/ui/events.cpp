/*
 * Keeps listeners by event name and runs them in the order they were added. Dispatch stamps the
 * sender on a shared context and hands that one context to each listener, so a request made by one
 * is visible to the next. DispatchEvent builds a context without a sender and takes the same path.
 */
#include "platform/ui/events.h"

#include <algorithm>

#include "platform/ui/object.h"

namespace keelson::ui {

double EventContext::Number() const {
  if (auto* d = std::get_if<double>(&data)) return *d;
  if (auto* b = std::get_if<bool>(&data)) return *b ? 1 : 0;
  return 0;
}

std::string EventContext::Text() const {
  if (auto* s = std::get_if<std::string>(&data)) return *s;
  // std::to_string writes six decimals, so 3 becomes "3.000000".
  if (auto* d = std::get_if<double>(&data)) return std::to_string(*d);
  return {};
}

uint64_t EventDispatcher::On(const std::string& type, EventListener listener) {
  const uint64_t id = ++nextId_;
  listeners_[type].push_back({id, std::make_shared<EventListener>(std::move(listener))});
  return id;
}

void EventDispatcher::Off(const std::string& type, uint64_t id) {
  auto it = listeners_.find(type);
  if (it == listeners_.end()) return;
  std::erase_if(it->second, [id](const Entry& e) { return e.id == id; });
}

void EventDispatcher::OffAll(const std::string& type) { listeners_.erase(type); }

bool EventDispatcher::HasListeners(const std::string& type) const {
  auto it = listeners_.find(type);
  return it != listeners_.end() && !it->second.empty();
}

bool EventDispatcher::Dispatch(const std::shared_ptr<EventContext>& context, Object* self) {
  auto it = listeners_.find(context->type);
  if (it == listeners_.end() || it->second.empty()) return false;
  // Listeners may add or remove listeners while they run, so the loop walks a copy. Its shared
  // pointers keep a function alive even when that function removes itself.
  const std::vector<Entry> snapshot = it->second;
  context->sender = self;
  context->senderRef = self ? self->weak_from_this() : std::weak_ptr<Object>();
  for (const Entry& e : snapshot) {
    // Skip one removed by an earlier listener of this dispatch.
    auto now = listeners_.find(context->type);
    // The name is looked up afresh for each entry because OffAll erases the whole map node.
    if (now == listeners_.end() ||
        std::none_of(now->second.begin(), now->second.end(), [&](const Entry& x) { return x.id == e.id; }))
      continue;
    (*e.listener)(context);
  }
  return true;
}

bool EventDispatcher::DispatchEvent(const std::string& type, EventData data) {
  auto context = std::make_shared<EventContext>();
  context->type = type;
  context->data = std::move(data);
  return Dispatch(context, nullptr);
}

}  // namespace keelson::ui
