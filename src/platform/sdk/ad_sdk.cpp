/*
 * Turns ad event words into events and plays them to listeners from the simulator's thread. A load
 * or a show takes its sequence from Next and hands it to Play, which schedules one job per event.
 * A Loaded event gives the load listener a Video, whose Show goes through Next and Play again.
 * Sequences are checked before they are kept, because Play has only the listener of one side. The
 * mutex guards the queues and records and is not held while a listener runs.
 */
#include "platform/sdk/ad_sdk.h"

#include <charconv>
#include <stdexcept>

namespace keelson::sdk {
namespace {

using Kind = AdEvent::Kind;

// One event word: `extra` selects how ParseWord reads what follows the first colon.
struct Word {
  const char* name;
  Kind kind;
  enum class Extra { None, CodeMessage, Bool } extra;
};
constexpr Word kWords[] = {
    {"loaded", Kind::Loaded, Word::Extra::None},
    {"cached", Kind::Cached, Word::Extra::None},
    {"error", Kind::LoadError, Word::Extra::CodeMessage},
    {"waterfall-failed", Kind::WaterfallFillFailed, Word::Extra::None},
    {"shown", Kind::Shown, Word::Extra::None},
    {"clicked", Kind::Clicked, Word::Extra::None},
    {"completed", Kind::Completed, Word::Extra::None},
    {"skipped", Kind::Skipped, Word::Extra::None},
    {"video-error", Kind::VideoError, Word::Extra::None},
    {"show-failed", Kind::ShowFailed, Word::Extra::CodeMessage},
    {"render-failed", Kind::RenderFailed, Word::Extra::None},
    {"verified", Kind::RewardVerified, Word::Extra::Bool},
    {"verify-failed", Kind::RewardVerifyFailed, Word::Extra::CodeMessage},
    {"closed", Kind::Closed, Word::Extra::None},
};

bool IsLoadEvent(Kind kind) {
  return kind == Kind::Loaded || kind == Kind::Cached || kind == Kind::LoadError ||
         kind == Kind::WaterfallFillFailed;
}

// Splits at the first colon, so "error:20:no: fill" gives the name "error" and the rest "20:no:
// fill"; the rest splits at its own first colon into code 20 and message "no: fill". A message may
// therefore hold colons.
AdEvent ParseWord(const std::string& word) {
  const size_t colon = word.find(':');
  const std::string name = word.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : word.substr(colon + 1);
  for (const Word& w : kWords) {
    if (name != w.name) continue;
    AdEvent event{w.kind, 0, {}, false};
    switch (w.extra) {
      case Word::Extra::None:
        // Tests for the colon and not for an empty rest, so "loaded:" is refused too.
        if (colon == std::string::npos) return event;
        break;
      case Word::Extra::Bool:
        if (rest == "true" || rest == "false") {
          event.verified = rest == "true";
          return event;
        }
        break;
      case Word::Extra::CodeMessage: {
        const size_t second = rest.find(':');
        const std::string code = rest.substr(0, second);
        auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), event.code);
        // from_chars reads 12 from "12x" without an error, so the end must be reached as well; a
        // number too large for int fails through ec. The second colon is required, but the message
        // after it may be empty.
        if (colon != std::string::npos && second != std::string::npos && ec == std::errc() &&
            end == code.data() + code.size()) {
          event.message = rest.substr(second + 1);
          return event;
        }
        break;
      }
    }
    // Reached when the name is known but its tail has the wrong form.
    throw std::invalid_argument("the ad event '" + word + "' needs the form " + w.name +
                                (w.extra == Word::Extra::Bool          ? ":true or " + name + ":false"
                                 : w.extra == Word::Extra::CodeMessage ? ":CODE:MESSAGE"
                                                                       : " alone"));
  }
  throw std::invalid_argument("'" + word + "' is not an ad event");
}

// Play calls through the load listener for load events and the show listener for the others, and
// the simulator passes null for the side not in use, so a stray event would call through null. An
// empty sequence passes and plays nothing.
void Check(const std::vector<AdEvent>& events, bool load) {
  for (const AdEvent& e : events)
    if (IsLoadEvent(e.kind) != load)
      throw std::invalid_argument(load ? "a load plays only loaded, cached, error and waterfall-failed"
                                       : "a show plays no load events (loaded, cached, error, waterfall-failed)");
}

}  // namespace

std::vector<AdEvent> ParseAdEvents(const std::vector<std::string>& words) {
  std::vector<AdEvent> events;
  for (const std::string& word : words) events.push_back(ParseWord(word));
  return events;
}

// A loaded video: its show asks the simulator, while there is one, for the show's sequence.
class AdSimulator::Video final : public RewardVideoAd {
 public:
  // Held weakly, so a video the game keeps does not keep the simulator alive; once the simulator
  // is gone, Show calls no listener.
  explicit Video(std::weak_ptr<AdSimulator> simulator) : simulator_(std::move(simulator)) {}
  void Show(std::shared_ptr<RewardAdInteractionListener> listener, int /*sceneType*/) override {
    if (auto simulator = simulator_.lock())
      simulator->Play(simulator->Next(simulator->queuedShows_, simulator->settings_.show), nullptr,
                      std::move(listener));
  }

 private:
  std::weak_ptr<AdSimulator> simulator_;
};

AdSimulator::AdSimulator() : AdSimulator(Settings{}) {}

// Checked once here, as settings_ is const. The simulator must be owned by a shared_ptr: otherwise
// weak_from_this gives its videos an empty pointer and their shows play nothing.
AdSimulator::AdSimulator(Settings settings) : settings_(std::move(settings)) {
  Check(settings_.load, true);
  Check(settings_.show, false);
}

void AdSimulator::Init(const AdAccount& account) {
  std::lock_guard lock(mutex_);
  inits_.push_back(account);
}

void AdSimulator::LoadRewardVideoAd(const RewardVideoRequest& request,
                                    std::shared_ptr<RewardVideoLoadListener> listener) {
  {
    // This scope releases the mutex before Next locks it again; std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  Play(Next(queuedLoads_, settings_.load), std::move(listener), nullptr);
}

void AdSimulator::QueueLoad(std::vector<AdEvent> events) {
  // Checked before queueing, so a wrong sequence throws at the caller and leaves the queue as it
  // was.
  Check(events, true);
  std::lock_guard lock(mutex_);
  queuedLoads_.push_back(std::move(events));
}

void AdSimulator::QueueShow(std::vector<AdEvent> events) {
  Check(events, false);
  std::lock_guard lock(mutex_);
  queuedShows_.push_back(std::move(events));
}

// Returns a copy made under the lock, which stays valid while other threads add records.
std::vector<AdAccount> AdSimulator::Initializations() const {
  std::lock_guard lock(mutex_);
  return inits_;
}

std::vector<RewardVideoRequest> AdSimulator::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Uses up one queued sequence per call, oldest first; the fallback is copied and stays for later
// calls. `queued` is one of the members guarded by the mutex, so its contents are touched only
// after locking.
std::vector<AdEvent> AdSimulator::Next(std::deque<std::vector<AdEvent>>& queued,
                                       const std::vector<AdEvent>& fallback) {
  std::lock_guard lock(mutex_);
  if (queued.empty()) return fallback;
  std::vector<AdEvent> events = std::move(queued.front());
  queued.pop_front();
  return events;
}

void AdSimulator::Play(std::vector<AdEvent> events, std::shared_ptr<RewardVideoLoadListener> load,
                       std::shared_ptr<RewardAdInteractionListener> show) {
  const std::weak_ptr<AdSimulator> self = weak_from_this();
  for (size_t i = 0; i < events.size(); ++i) {
    // Event i is due i + 1 intervals from now: at 200 ms, the default show's four events come at
    // about 200, 400, 600 and 800 ms. Each job holds its own event and shares the listeners,
    // keeping them alive until the last job has run or been dropped.
    thread_.After(settings_.eventInterval * static_cast<int>(i + 1), [event = events[i], load, show, self] {
      switch (event.kind) {
        case Kind::Loaded: load->OnRewardVideoAdLoad(std::make_shared<Video>(self)); break;
        case Kind::Cached: load->OnRewardVideoCached(); break;
        case Kind::LoadError: load->OnError(event.code, event.message); break;
        case Kind::WaterfallFillFailed: load->OnWaterfallFillFailed(); break;
        case Kind::Shown: show->OnAdShow(); break;
        case Kind::Clicked: show->OnAdVideoBarClick(); break;
        case Kind::Completed: show->OnVideoComplete(); break;
        case Kind::Skipped: show->OnSkippedVideo(); break;
        case Kind::VideoError: show->OnVideoError(); break;
        case Kind::ShowFailed: show->OnAdShowFailed(event.code, event.message); break;
        case Kind::RenderFailed: show->OnRenderFail(); break;
        case Kind::RewardVerified: show->OnRewardVerify(event.verified); break;
        case Kind::RewardVerifyFailed: show->OnRewardVerifyFailed(event.code, event.message); break;
        case Kind::Closed: show->OnAdClose(); break;
      }
    });
  }
}

}  // namespace keelson::sdk
