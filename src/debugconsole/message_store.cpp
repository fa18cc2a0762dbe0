/*
 * Keeps the console's messages in bounded queues and passes their rich text on to the log writer.
 * Add stamps and queues a message under the lock, then writes outside it; Shown picks the queue by
 * the channel filter and copies out the pointers that pass the type filter. Add and Clear raise
 * changed_ only after the queues are updated, so whoever takes the flag finds the new state.
 */
#include "debugconsole/message_store.h"

#include <algorithm>
#include <cctype>

#include "debugconsole/log_writer.h"

namespace Bramble::Debuger {

std::string LowerCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The caller holds lock_ for the lookup and for as long as it uses the returned reference. The
// map's operator[] inserts a missing channel, so Shown cannot be const.
std::deque<MessagePtr>& MessageStore::QueueFor(const std::string& channel) {
  if (channel.empty()) return messages_;
  return customQueueMessages_[LowerCased(channel)];
}

void MessageStore::Add(Message message) {
  std::shared_ptr<LogWriter> writer;
  auto shared = std::make_shared<Message>(std::move(message));
  const MessagePtr queued = shared;
  {
    std::lock_guard lock(lock_);
    shared->sequence = nextSequence_++;
    auto& queue = QueueFor(shared->customType);
    // Dropping before pushing holds a full queue at 2001 entries.
    if (queue.size() >= kQueueCap) queue.pop_front();
    queue.push_back(queued);
    // This copy keeps the writer alive past the lock, even if AttachWriter replaces it meanwhile.
    writer = writer_;
  }
  changed_ = true;
  if (writer) writer->Enqueue(queued->formatted);
}

void MessageStore::Clear() {
  {
    std::lock_guard lock(lock_);
    // nextSequence_ is left counting, so later messages still sort above those a viewer was
    // already sent.
    messages_.clear();
    customQueueMessages_.clear();
  }
  changed_ = true;
}

std::vector<MessagePtr> MessageStore::Shown() {
  std::lock_guard lock(lock_);
  const auto& queue = QueueFor(channelFilter_);
  std::vector<MessagePtr> shown;
  shown.reserve(queue.size());
  // A queue holds only its own channel's messages, so the type is the one test left.
  for (const auto& m : queue)
    if (typeFilter_ == -1 || static_cast<int>(m->type) == typeFilter_) shown.push_back(m);
  return shown;
}

std::string MessageStore::ChannelFilter() const {
  std::lock_guard lock(lock_);
  return channelFilter_;
}

void MessageStore::SetChannelFilter(std::string channel) {
  std::lock_guard lock(lock_);
  channelFilter_ = std::move(channel);
}

int MessageStore::TypeFilter() const {
  std::lock_guard lock(lock_);
  return typeFilter_;
}

void MessageStore::SetTypeFilter(int type) {
  std::lock_guard lock(lock_);
  typeFilter_ = type;
}

void MessageStore::AttachWriter(std::shared_ptr<LogWriter> writer) {
  std::lock_guard lock(lock_);
  writer_ = std::move(writer);
}

std::shared_ptr<LogWriter> MessageStore::Writer() const {
  std::lock_guard lock(lock_);
  return writer_;
}

}  // namespace Bramble::Debuger
