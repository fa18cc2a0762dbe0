#pragma once
// The headless context made on a thread of its own while the main thread starts the rest of the host
// (content, scripts, the launch page's frames): the thread loads EGL and the driver, makes the context,
// reads its largest texture and lets go of it. The main thread then takes it, makes it current and is
// the only thread that draws on it; the making thread never touches it again.
#include <future>
#include <memory>

#include "platform/render/headless_context.h"

namespace keelson::render {

class HeadlessContextOnThread {
 public:
  explicit HeadlessContextOnThread(HeadlessOptions options = {});
  ~HeadlessContextOnThread();  // waits for the thread
  HeadlessContextOnThread(const HeadlessContextOnThread&) = delete;
  HeadlessContextOnThread& operator=(const HeadlessContextOnThread&) = delete;

  // True once the context is made or its making failed; never waits.
  bool Ready() const;
  // Waits for the context and makes it current on the calling thread (the main one). Throws
  // GraphicsUnavailable naming what is missing, as often as it is asked after a failure.
  HeadlessContext& Take();
  // The context's largest texture side once it is made (GraphicsUnavailable if that failed); any
  // thread may wait for it.
  std::shared_future<int> MaxTextureSize() const { return maxTextureSize_; }

 private:
  std::promise<int> maxSide_;
  std::shared_future<int> maxTextureSize_;
  std::unique_ptr<HeadlessContext> context_;  // written by the thread before `made_` is ready
  bool current_ = false;
  std::shared_future<void> made_;
};

}  // namespace keelson::render
