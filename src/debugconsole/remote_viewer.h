#pragma once
// The remote viewer: one TCP client at a time, served by three background threads (accept, then a
// reader and a writer while a client is in). The listener stays open for the viewer's life: when the
// client leaves, or its connection ends on a bad frame, the next client is taken, and one that
// connects while another is in is closed at once. The reader hands each non-empty command line to
// `onCommand`; the writer sends what changed in the shown messages every 100 ms: "R" (clear) on the
// first pass and when the channel filter changes, the newest 20 shown messages as "E" strings, newer
// ones as they come, older ones asked for by RequestMore as "S" strings, then an empty string. Sent
// messages are told by their sequence, so a full queue that drops its oldest messages and a cleared
// console keep the stream going. Every wait is bounded (100 ms), so destruction ends all three
// threads promptly, however the client behaves.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Bramble::Debuger {

class MessageStore;

class RemoteViewer {
 public:
  static constexpr int kDefaultPort = 8888;
  static constexpr int kFirstMessages = 20;

  struct Callbacks {
    std::function<void(std::string)> onCommand;  // reader thread
    std::function<void()> onConnected;           // accept thread
  };

  // Binds loopback, or every address when `allAddresses`; throws with the reason when it cannot.
  RemoteViewer(std::shared_ptr<MessageStore> store, int port, bool allAddresses, Callbacks callbacks);
  ~RemoteViewer();
  RemoteViewer(const RemoteViewer&) = delete;
  RemoteViewer& operator=(const RemoteViewer&) = delete;

  int Port() const { return port_; }
  bool Connected() const { return connected_; }
  // The last client's connection has ended (and the next one has not begun).
  bool Finished() const { return finished_; }
  // Moves the requested start `count` messages back (not below 0); returns the new start.
  int RequestMore(int count);

 private:
  void Accept();
  // Accept thread only.
  void StartSession(int client);
  void EndSession();
  void Read();
  void Write();
  bool WritePass(std::string& out);
  bool SendAll(const std::string& bytes);

  const std::shared_ptr<MessageStore> store_;
  const Callbacks callbacks_;
  int port_ = 0;
  int listenFd_ = -1;
  int clientFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> finished_{false};
  std::mutex startLock_;
  int requestedStart_ = -1;  // guarded by startLock_
  // Writer thread only (and the accept thread between sessions).
  bool firstPass_ = true;
  std::string rememberedChannel_;
  uint64_t lastSentSequence_ = 0;
  uint64_t firstSentSequence_ = UINT64_MAX;
  std::thread acceptThread_, readThread_, writeThread_;
};

}  // namespace Bramble::Debuger
