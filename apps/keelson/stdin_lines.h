#pragma once
// Standard input, a line at a time, on a thread of its own: each line (without its end) and the end
// of the input are posted to the main thread. The thread starts with the first Start() and is
// stopped and joined by the destructor, also while it waits for input.
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace keelson::host {

class StdinLines {
 public:
  // A line, or nullopt once the input has ended; called on the main thread.
  using Receiver = std::function<void(std::optional<std::string>)>;

  explicit StdinLines(Receiver receiver) : receiver_(std::move(receiver)) {}
  ~StdinLines();
  StdinLines(const StdinLines&) = delete;
  StdinLines& operator=(const StdinLines&) = delete;

  void Start();

 private:
  void Read();

  Receiver receiver_;
  std::thread reader_;
  int stopPipe_[2] = {-1, -1};
};

}  // namespace keelson::host
