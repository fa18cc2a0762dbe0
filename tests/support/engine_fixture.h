/*
 * Gives tests an engine they step by hand and a record of what it logged. LogCapture listens to
 * the engine log for as long as it lives and hands out copies of what it gathered; EngineTest
 * holds one capture and one engine for each test.
 */
#pragma once
// A fresh engine per test, with the engine log captured (and kept off stderr).
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"

namespace keelson::testing {

class LogCapture {
 public:
  LogCapture() {
    engine::EngineLog::SetEchoToStderr(false);
    // The handler keeps a pointer to this object, so the object must stay in place while
    // subscribed. The lock allows messages to come from other threads.
    token_ = engine::EngineLog::MessageReceived().Subscribe([this](const engine::LogMessage& m) {
      std::lock_guard lock(mutex_);
      messages_.push_back(m);
    });
  }
  ~LogCapture() {
    engine::EngineLog::MessageReceived().Unsubscribe(token_);
    // Echo is turned on whatever it was before, so captures should not be nested.
    engine::EngineLog::SetEchoToStderr(true);
  }
  std::vector<engine::LogMessage> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // Messages of one type, text only.
  std::vector<std::string> Texts(engine::LogType type) const {
    std::vector<std::string> texts;
    // Works on the copy from Messages(), so the lock is not held while filtering.
    for (const auto& m : Messages())
      if (m.type == type) texts.push_back(m.message);
    return texts;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<engine::LogMessage> messages_;
  engine::CallbackList<const engine::LogMessage&>::Token token_ = 0;
};

class EngineTest : public ::testing::Test {
 protected:
  // Runs n frames of 1/60 s each.
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine_->Step(1.0 / 60);
  }

  // Declared before engine_, so it is built first and destroyed last: messages from the engine's
  // start and shutdown are captured too.
  LogCapture log_;
  std::unique_ptr<engine::Engine> engine_ = std::make_unique<engine::Engine>();
};

}  // namespace keelson::testing
