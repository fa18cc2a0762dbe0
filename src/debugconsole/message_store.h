#pragma once
// The console's message queues and view filters, shared by the main thread, the engine's logging
// threads, the file writer and the remote viewer; one lock guards them. The main queue holds
// messages without a channel, each channel (names compared lower-cased) a queue of its own; every
// queue keeps its newest kQueueCap messages. Messages are immutable once queued, so a snapshot is a
// list of shared pointers taken under the lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "debugconsole/message.h"

namespace Bramble::Debuger {

class LogWriter;

using MessagePtr = std::shared_ptr<const Message>;

class MessageStore {
 public:
  static constexpr size_t kQueueCap = 2001;

  // Any thread. Queues the message (its sequence set here, so sequences follow queue order) and hands
  // its rich-text form to the file writer when one is attached.
  void Add(Message message);
  void Clear();

  // The shown messages: the filtered channel's queue (the main queue without a filter), of the
  // filtered type (-1: every type). A channel filter names a queue that is made when missing.
  std::vector<MessagePtr> Shown();
  std::string ChannelFilter() const;
  void SetChannelFilter(std::string channel);
  int TypeFilter() const;
  void SetTypeFilter(int type);

  void AttachWriter(std::shared_ptr<LogWriter> writer);
  std::shared_ptr<LogWriter> Writer() const;

  // Set by every Add and Clear, taken by the main thread to refresh the page.
  bool TakeChanged() { return changed_.exchange(false); }

 private:
  std::deque<MessagePtr>& QueueFor(const std::string& channel);

  mutable std::mutex lock_;
  std::deque<MessagePtr> messages_;
  std::map<std::string, std::deque<MessagePtr>> customQueueMessages_;
  std::string channelFilter_;
  int typeFilter_ = -1;
  uint64_t nextSequence_ = 1;
  std::shared_ptr<LogWriter> writer_;
  std::atomic<bool> changed_{false};
};

std::string LowerCased(std::string text);

}  // namespace Bramble::Debuger
