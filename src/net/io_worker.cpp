/*
 * Keeps the context running on its thread, calling run() again after a handler throws.
 */
#include "net/io_worker.h"

#include <exception>
#include <string>

#include "platform/engine/engine_log.h"
#include "platform/engine/profiler.h"

namespace Keelson {

IoWorker::IoWorker() : work_(asio::make_work_guard(context_)) {
  thread_ = std::thread([this] {
    keelson::engine::Profiler::NameThisThread("network I/O");
    for (;;) {
      try {
        context_.run();
        return;
      } catch (const std::exception& e) {
        keelson::engine::EngineLog::Exception(std::string("network I/O thread: ") + e.what());
      }
    }
  });
}

IoWorker::~IoWorker() {
  // The guard goes first, stop() then ends run() without waiting for pending operations, and
  // join() keeps context_ alive until the thread has left it.
  work_.reset();
  context_.stop();
  thread_.join();
}

}  // namespace Keelson
