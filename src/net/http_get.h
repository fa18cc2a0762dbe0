#pragma once
// One HTTP GET on a worker thread of its own; the task completes when the transfer ends, and its
// awaiters resume on the main thread.
#include <cstdint>
#include <string>

#include "platform/engine/task.h"

namespace Keelson {

struct HttpResult {
  std::string body;   // decoded as UTF-8
  std::string error;  // empty on success; the transfer error or the HTTP status line otherwise
};

keelson::engine::Task<HttpResult> HttpGet(std::string url, int32_t timeoutSeconds);

}  // namespace Keelson
