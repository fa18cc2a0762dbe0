#include "platform/engine/input.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/key_names.h"

namespace keelson::engine {
namespace {

struct InputState {
  std::mutex mutex;
  std::vector<InputEvent> queued;  // under mutex
  // Main thread.
  std::vector<InputEvent> frameEvents;
  std::vector<TouchEvent> frameTouches, activeTouches;
  std::vector<std::string> held, pressed, released;
  std::string text;
  int64_t frame = 0;                 // frames delivered
  std::vector<TimedInput> recorded;  // by frame, counted as `frame`
  size_t nextRecorded = 0;
};

InputState& State() {
  static InputState state;
  return state;
}

bool Contains(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

class InputDelivery final : public System {
 public:
  // Early in the input phase (only a front-end's event pump goes before it), so the rest of the
  // phase and the frame read what it delivered.
  SystemPlace Place() const override { return {"Input delivery", -100}; }
  void Run(const PhaseStep&) override {
    InputState& s = State();
    ++s.frame;
    std::vector<InputEvent> events;
    for (; s.nextRecorded < s.recorded.size() && s.recorded[s.nextRecorded].frame <= s.frame;
         ++s.nextRecorded)
      events.push_back(s.recorded[s.nextRecorded].event);
    {
      std::lock_guard lock(s.mutex);
      events.insert(events.end(), std::make_move_iterator(s.queued.begin()),
                    std::make_move_iterator(s.queued.end()));
      s.queued.clear();
    }
    std::erase_if(events, [](const InputEvent& e) {
      const auto* touch = std::get_if<TouchEvent>(&e);
      return touch && touch->phase == TouchPhase::Stationary;
    });
    // The touches held down when the frame began: those without an event of this frame stay listed.
    std::vector<int32_t> held;
    for (const TouchEvent& t : s.activeTouches) held.push_back(t.id);
    s.frameTouches.clear();
    s.pressed.clear();
    s.released.clear();
    s.text.clear();
    for (InputEvent& event : events) {
      if (auto* touch = std::get_if<TouchEvent>(&event)) {
        Apply(s, *touch);
      } else if (const auto* key = std::get_if<KeyEvent>(&event)) {
        Apply(s, *key);
      } else {
        s.text += std::get<TextEvent>(event).text;
      }
    }
    for (const TouchEvent& t : s.activeTouches)
      if (std::find(held.begin(), held.end(), t.id) != held.end() &&
          std::none_of(s.frameTouches.begin(), s.frameTouches.end(),
                       [&](const TouchEvent& f) { return f.id == t.id; }))
        s.frameTouches.push_back({t.id, TouchPhase::Stationary, t.position, t.overUI});
    s.frameEvents = std::move(events);
  }

 private:
  static void Apply(InputState& s, TouchEvent& touch) {
    auto it = std::find_if(s.activeTouches.begin(), s.activeTouches.end(),
                           [&](const TouchEvent& t) { return t.id == touch.id; });
    // The mark belongs to the touch: set when its begin is routed, kept to its end.
    touch.overUI = it != s.activeTouches.end() && touch.phase != TouchPhase::Began && it->overUI;
    s.frameTouches.push_back(touch);
    const bool ends = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    if (it == s.activeTouches.end()) {
      if (!ends) s.activeTouches.push_back(touch);
    } else if (ends) {
      s.activeTouches.erase(it);
    } else {
      *it = touch;
    }
  }
  static void Apply(InputState& s, const KeyEvent& key) {
    const bool held = Contains(s.held, key.key);
    if (key.down && !held) {
      s.held.push_back(key.key);
      s.pressed.push_back(key.key);
    } else if (!key.down && held) {
      std::erase(s.held, key.key);
      s.released.push_back(key.key);
    }
  }
};

}  // namespace

namespace {
// Splits at spaces and tabs, with runs counting as one gap. The words are views into the line and
// live only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// Succeeds only if the whole word is a number that fits the type: "12x", "+5" and an overflowing
// value all fail.
template <class T>
bool Number(std::string_view word, T& value) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}
}  // namespace

std::vector<TimedInput> ParseInputScript(std::string_view text, const std::string& source) {
  std::vector<TimedInput> events;
  size_t lineNumber = 0, begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    auto fail = [&](const std::string& what) {
      throw std::invalid_argument(source + " line " + std::to_string(lineNumber) + ": " + what);
    };
    int64_t frame = 0;
    if (!Number(words[0], frame) || frame < 1)
      fail("a frame number of 1 or more comes first, not '" + std::string(words[0]) + "'");
    if (words.size() < 2) fail("an event (touch, key or text) follows the frame");
    const std::string_view kind = words[1];
    if (kind == "touch") {
      static const std::pair<std::string_view, TouchPhase> phases[] = {{"began", TouchPhase::Began},
                                                                       {"moved", TouchPhase::Moved},
                                                                       {"ended", TouchPhase::Ended},
                                                                       {"canceled", TouchPhase::Canceled}};
      if (words.size() != 6) fail("touch takes a phase, an id and x y");
      auto phase =
          std::find_if(std::begin(phases), std::end(phases), [&](auto& p) { return p.first == words[2]; });
      if (phase == std::end(phases))
        fail("a touch phase is began, moved, ended or canceled, not '" + std::string(words[2]) + "'");
      int32_t id = 0;
      float x = 0, y = 0;
      if (!Number(words[3], id) || id < 0)
        fail("a touch id is a whole number of 0 or more, not '" + std::string(words[3]) + "'");
      if (!Number(words[4], x) || !Number(words[5], y))
        fail("a touch position is two numbers, not '" + std::string(words[4]) + " " + std::string(words[5]) +
             "'");
      events.push_back({frame, TouchEvent{id, phase->second, {x, y}}});
    } else if (kind == "key") {
      if (words.size() != 4 || (words[2] != "down" && words[2] != "up"))
        fail("key takes down or up and a key name");
      if (!IsKeyName(words[3])) fail(UnknownKeyNameMessage(words[3]));
      events.push_back({frame, KeyEvent{std::string(words[3]), words[2] == "down"}});
    } else if (kind == "text") {
      const size_t at = line.find("text") + 5;
      if (at >= line.size()) fail("text takes the text typed");
      events.push_back({frame, TextEvent{std::string(line.substr(at))}});
    } else {
      fail("unknown event '" + std::string(kind) + "' (touch, key or text)");
    }
  }
  return events;
}

std::string_view TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
    case TouchPhase::Stationary:
      return "Stationary";
  }
  return "?";
}

void Input::Queue(InputEvent event) {
  InputState& s = State();
  std::lock_guard lock(s.mutex);
  s.queued.push_back(std::move(event));
}

const std::vector<TouchEvent>& Input::FrameTouches() { return State().frameTouches; }
const std::vector<InputEvent>& Input::FrameEvents() { return State().frameEvents; }

void Input::MarkOverUI(int32_t touchId) {
  InputState& s = State();
  for (TouchEvent& t : s.activeTouches)
    if (t.id == touchId) t.overUI = true;
  for (TouchEvent& t : s.frameTouches)
    if (t.id == touchId) t.overUI = true;
}

bool Input::IsOverUI(int32_t touchId) {
  const auto& touches = State().frameTouches;
  return std::any_of(touches.begin(), touches.end(),
                     [&](const TouchEvent& t) { return t.id == touchId && t.overUI; });
}
const std::vector<TouchEvent>& Input::ActiveTouches() { return State().activeTouches; }
bool Input::GetKey(std::string_view key) { return Contains(State().held, key); }
bool Input::GetKeyDown(std::string_view key) { return Contains(State().pressed, key); }
bool Input::GetKeyUp(std::string_view key) { return Contains(State().released, key); }
const std::string& Input::FrameText() { return State().text; }

void ReplayInput(std::vector<TimedInput> recorded) {
  InputState& s = State();
  // Run counts the frame before it compares, so with 40 frames delivered a recorded frame 1
  // becomes 41 and arrives in the next one.
  for (TimedInput& r : recorded) r.frame += s.frame;
  // Run reads the list front to back, so it must be sorted; the stable sort keeps events of one
  // frame in their given order, such as a down before its up.
  std::stable_sort(recorded.begin(), recorded.end(),
                   [](const TimedInput& a, const TimedInput& b) { return a.frame < b.frame; });
  // This replaces an earlier replay, including any of its events not yet delivered.
  s.recorded = std::move(recorded);
  s.nextRecorded = 0;
}

void InstallInput(Engine& engine) {
  InputState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.queued.clear();  // what was queued for an earlier engine is not this one's
  }
  s.frameEvents.clear();
  s.frameTouches.clear();
  s.activeTouches.clear();
  s.held.clear();
  s.pressed.clear();
  s.released.clear();
  s.text.clear();
  s.frame = 0;
  s.recorded.clear();
  s.nextRecorded = 0;
  engine.AddSystem(std::make_unique<InputDelivery>(), Phase::Input);
}

}  // namespace keelson::engine
