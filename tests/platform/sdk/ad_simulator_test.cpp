// The ad simulator: its event words, and sequences played from its own thread in order.
#include "platform/sdk/ad_sdk.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using keelson::sdk::AdEvent;
using keelson::sdk::AdSimulator;
using keelson::sdk::ParseAdEvents;

// Event words are parsed into events, queued on a simulator and played back to a Recorder, which
// takes both the load and the show callbacks. These callbacks come from the simulator's thread, so
// the Recorder stores what it hears under a mutex, and the test thread waits for a number of
// events before it takes the next step.
TEST(AdSimulator, EventWordsAndTheirErrors) {
  // The message itself holds a colon, so it must run to the end of the word: the code is 20001 and
  // the message "no fill: try later", not "no fill".
  const auto events = ParseAdEvents({"error:20001:no fill: try later", "verified:false", "closed"});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, AdEvent::Kind::LoadError);
  EXPECT_EQ(events[0].code, 20001);
  EXPECT_EQ(events[0].message, "no fill: try later");
  EXPECT_EQ(events[1].kind, AdEvent::Kind::RewardVerified);
  EXPECT_FALSE(events[1].verified);

  const struct {
    const char* word;
    const char* error;
  } bad[] = {
      {"cashed", "'cashed' is not an ad event"},
      {"error:x:y", "the ad event 'error:x:y' needs the form error:CODE:MESSAGE"},
      {"error:5", "the ad event 'error:5' needs the form error:CODE:MESSAGE"},
      {"verified:yes", "the ad event 'verified:yes' needs the form verified:true or verified:false"},
      {"closed:now", "the ad event 'closed:now' needs the form closed alone"},
  };
  // A word that parses reaches ADD_FAILURE; an exception of another type is not caught here and
  // fails the test as well.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.word);
    try {
      ParseAdEvents({c.word});
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // "shown" parses, as the show sequence of the next test needs it to, so its refusal comes from
  // QueueLoad: each queue takes only the words of its own sequence.
  AdSimulator simulator;
  EXPECT_THROW(simulator.QueueLoad(ParseAdEvents({"shown"})), std::invalid_argument);
  EXPECT_THROW(simulator.QueueShow(ParseAdEvents({"cached"})), std::invalid_argument);
}

// Records what the simulator says and on which thread.
struct Recorder : keelson::sdk::RewardVideoLoadListener, keelson::sdk::RewardAdInteractionListener {
  // Guards heard, threads and ad, which the callbacks write.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> heard;
  std::vector<std::thread::id> threads;
  std::shared_ptr<keelson::sdk::RewardVideoAd> ad;

  // Both vectors grow under one lock, so heard[i] was said on threads[i].
  void Hear(std::string what) {
    std::lock_guard lock(mutex);
    heard.push_back(std::move(what));
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }
  // The count is tested under the lock before any sleep, so events that came before the call are
  // not missed.
  void WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return heard.size() >= count; }));
  }
  void OnError(int code, const std::string& message) override { Hear("error " + std::to_string(code) + " " + message); }
  // The ad is stored before "loaded" is counted, so whoever waited for that event finds it set.
  // The inner scope ends first because Hear locks the same mutex, which is not recursive.
  void OnRewardVideoAdLoad(std::shared_ptr<keelson::sdk::RewardVideoAd> loaded) override {
    {
      std::lock_guard lock(mutex);
      ad = std::move(loaded);
    }
    Hear("loaded");
  }
  void OnRewardVideoCached() override { Hear("cached"); }
  void OnWaterfallFillFailed() override { Hear("waterfall"); }
  void OnAdShow() override { Hear("shown"); }
  void OnAdVideoBarClick() override { Hear("clicked"); }
  void OnVideoComplete() override { Hear("completed"); }
  void OnSkippedVideo() override { Hear("skipped"); }
  void OnVideoError() override { Hear("video error"); }
  void OnAdShowFailed(int, const std::string&) override { Hear("show failed"); }
  void OnRenderFail() override { Hear("render failed"); }
  void OnRewardVerify(bool verified) override { Hear(verified ? "verified" : "not verified"); }
  void OnRewardVerifyFailed(int, const std::string&) override { Hear("verify failed"); }
  void OnAdClose() override { Hear("closed"); }
};

TEST(AdSimulator, PlaysTheSettingsOrTheQueuedSequenceFromItsOwnThread) {
  AdSimulator::Settings settings;
  settings.eventInterval = std::chrono::milliseconds(1);
  auto simulator = std::make_shared<AdSimulator>(settings);
  auto recorder = std::make_shared<Recorder>();
  simulator->LoadRewardVideoAd({}, recorder);
  // The counts are running totals: 2 after the load, 6 after the first show's four events, 9 after
  // the queued show's three and 10 after the failed load.
  recorder->WaitFor(2);
  recorder->ad->Show(recorder, 10);
  recorder->WaitFor(6);
  // Queued before Show, this sequence takes the place of the one from the settings.
  simulator->QueueShow(ParseAdEvents({"shown", "skipped", "closed"}));
  recorder->ad->Show(recorder, 10);
  recorder->WaitFor(9);
  simulator->QueueLoad(ParseAdEvents({"error:20001:no fill"}));
  simulator->LoadRewardVideoAd({}, recorder);
  recorder->WaitFor(10);
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"loaded", "cached", "shown", "completed", "verified", "closed",
                                                       "shown", "skipped", "closed", "error 20001 no fill"}));
  for (std::thread::id id : recorder->threads) EXPECT_EQ(id, simulator->ThreadId());
  EXPECT_NE(simulator->ThreadId(), std::this_thread::get_id());
}

}  // namespace
