#pragma once
// The ad SDK's reward-video side, as the host reaches it: initialize with the account, load a
// rewarded video for a slot, show the loaded video. The SDK answers through listeners that it calls
// from threads of its own, never the main thread; a listener that touches the game hands the event
// to the main thread first.
//
// This build has no SDK of its own: AdSimulator stands in for it. Each load and each show plays an
// event sequence from the simulator's thread, one event every `eventInterval`: the sequence a test
// queued, else the one of its settings (a load that loads and caches; a show that shows, completes,
// verifies the reward and closes). A sequence reads as words (ParseAdEvents):
//   load:  loaded | cached | error:CODE:MESSAGE | waterfall-failed
//   show:  shown | clicked | completed | skipped | video-error | show-failed:CODE:MESSAGE |
//          render-failed | verified:true|false | verify-failed:CODE:MESSAGE | closed
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/ad_account.h"
#include "platform/sdk/installed_service.h"
#include "platform/sdk/simulator_thread.h"

namespace keelson::sdk {

struct RewardVideoRequest {
  std::string codeId;  // the slot
  int imageAcceptedWidth = 0;
  int imageAcceptedHeight = 0;
  std::string rewardName;
  int rewardAmount = 0;
  std::string userId;
  std::string mediaExtra;
  bool expressIfSupported = false;  // template rendering when the slot supports it
  // The video options are the SDK's own.
};

// Any thread (the SDK's).
class RewardAdInteractionListener {
 public:
  virtual ~RewardAdInteractionListener() = default;
  virtual void OnAdShow() = 0;
  virtual void OnAdVideoBarClick() = 0;
  virtual void OnVideoComplete() = 0;
  virtual void OnSkippedVideo() = 0;
  virtual void OnVideoError() = 0;
  virtual void OnAdShowFailed(int code, const std::string& message) = 0;
  virtual void OnRenderFail() = 0;
  virtual void OnRewardVerify(bool verified) = 0;
  virtual void OnRewardVerifyFailed(int code, const std::string& message) = 0;
  virtual void OnAdClose() = 0;
};

// A loaded video. Show plays it once, with the SDK's scene type number (10: rewards at the end of a game).
class RewardVideoAd {
 public:
  virtual ~RewardVideoAd() = default;
  virtual void Show(std::shared_ptr<RewardAdInteractionListener> listener, int sceneType) = 0;
};

// Any thread (the SDK's).
class RewardVideoLoadListener {
 public:
  virtual ~RewardVideoLoadListener() = default;
  virtual void OnError(int code, const std::string& message) = 0;
  virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
  virtual void OnRewardVideoCached() = 0;
  virtual void OnWaterfallFillFailed() = 0;
};

class AdSimulator;

class AdSdk : public InstalledService<AdSdk, AdSimulator> {
 public:
  virtual ~AdSdk() = default;
  virtual void Init(const AdAccount& account) = 0;
  virtual void LoadRewardVideoAd(const RewardVideoRequest& request,
                                 std::shared_ptr<RewardVideoLoadListener> listener) = 0;
};

struct AdEvent {
  enum class Kind {
    Loaded, Cached, LoadError, WaterfallFillFailed,
    Shown, Clicked, Completed, Skipped, VideoError, ShowFailed, RenderFailed, RewardVerified,
    RewardVerifyFailed, Closed
  } kind;
  int code = 0;
  std::string message;
  bool verified = false;
};
// Throws std::invalid_argument naming the word that is not an event.
std::vector<AdEvent> ParseAdEvents(const std::vector<std::string>& words);

class AdSimulator final : public AdSdk, public std::enable_shared_from_this<AdSimulator> {
 public:
  struct Settings {
    std::vector<AdEvent> load = ParseAdEvents({"loaded", "cached"});
    std::vector<AdEvent> show = ParseAdEvents({"shown", "completed", "verified:true", "closed"});
    std::chrono::milliseconds eventInterval{200};
  };

  AdSimulator();
  explicit AdSimulator(Settings settings);

  void Init(const AdAccount& account) override;
  void LoadRewardVideoAd(const RewardVideoRequest& request,
                         std::shared_ptr<RewardVideoLoadListener> listener) override;

  // Test hooks: the next load or show plays `events` instead of the settings' sequence.
  void QueueLoad(std::vector<AdEvent> events);
  void QueueShow(std::vector<AdEvent> events);

  // What the simulator was told, and the thread it answers from.
  std::vector<AdAccount> Initializations() const;
  std::vector<RewardVideoRequest> Requests() const;
  std::thread::id ThreadId() const { return thread_.Id(); }

 private:
  class Video;
  std::vector<AdEvent> Next(std::deque<std::vector<AdEvent>>& queued, const std::vector<AdEvent>& fallback);
  void Play(std::vector<AdEvent> events, std::shared_ptr<RewardVideoLoadListener> load,
            std::shared_ptr<RewardAdInteractionListener> show);

  const Settings settings_;
  mutable std::mutex mutex_;  // the records and queues: shows may come from any thread
  std::deque<std::vector<AdEvent>> queuedLoads_, queuedShows_;
  std::vector<AdAccount> inits_;
  std::vector<RewardVideoRequest> requests_;
  SimulatorThread thread_;  // last: joined before the rest goes
};

}  // namespace keelson::sdk
