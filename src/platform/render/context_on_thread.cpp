/*
 * Makes the context on a worker thread and hands it over through two futures: made_ guards
 * context_, and maxSide_ gives out the texture limit.
 */
#include "platform/render/context_on_thread.h"

#include <chrono>
#include <exception>

namespace keelson::render {

HeadlessContextOnThread::HeadlessContextOnThread(HeadlessOptions options)
    : maxTextureSize_(maxSide_.get_future().share()) {
  made_ = std::async(std::launch::async, [this, options = std::move(options)] {
            try {
              auto context = std::make_unique<HeadlessContext>(options);
              GLint side = 0;
              context->GetGl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
              // The worker lets go here because a context can be current on only one thread at a
              // time.
              context->Release();
              context_ = std::move(context);
              maxSide_.set_value(side);
            } catch (...) {
              // The failure goes to the size's waiters here and to Take by the rethrow.
              maxSide_.set_exception(std::current_exception());
              throw;
            }
          }).share();
}

HeadlessContextOnThread::~HeadlessContextOnThread() { made_.wait(); }

bool HeadlessContextOnThread::Ready() const {
  return made_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

HeadlessContext& HeadlessContextOnThread::Take() {
  made_.get();  // the thread's failure, every time
  if (!current_) {
    context_->MakeCurrent();
    current_ = true;
  }
  return *context_;
}

}  // namespace keelson::render
