#pragma once
// The I/O thread of the network layer: one asio io_context run by one worker thread. Completion
// handlers on it only post to the main-thread dispatcher. One thread keeps completions of all channels
// in the order they happened, which the dispatcher's queue preserves per producing thread.
//
// Shared by the service and each of its channels: sockets must not outlive their io_context, and a
// script may keep a channel after the service is gone.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>

namespace Keelson {

class IoWorker {
 public:
  IoWorker();
  ~IoWorker();
  IoWorker(const IoWorker&) = delete;
  IoWorker& operator=(const IoWorker&) = delete;

  asio::io_context& Context() { return context_; }

 private:
  asio::io_context context_{1};
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace Keelson
