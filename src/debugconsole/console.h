#pragma once
// The debug console: one scene component for the whole run, made on first use of Instance (main
// thread only; elsewhere Instance only reads). It keeps the game's messages and the engine log's in
// bounded queues (MessageStore), runs command lines against its command table, keeps a page for a
// viewer, writes every message to rotating log files (LogWriter) and serves a remote viewer.
//
// Threads: logging works from any thread and only queues there; paging, the view, commands and the
// per-frame step are the main thread's, which refreshes the page once a frame when other threads
// logged. A message logged while the same thread is adding one is queued after it, never nested.
// Command lines from the remote viewer wait in remoteCmds for the per-frame step; one that throws is
// reported as an ERROR message and the lines after it still run.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "debugconsole/counters.h"
#include "debugconsole/message.h"
#include "debugconsole/message_store.h"
#include "platform/engine/callback_list.h"
#include "platform/engine/component.h"
#include "platform/engine/engine_log.h"

namespace Bramble::Debuger {

class LogWriter;
class RemoteViewer;

class Console final : public keelson::engine::Component {
 public:
  using Command = std::function<std::optional<std::string>(const std::vector<std::string>&)>;

  class History {
   public:
    void Add(std::string item);
    std::vector<std::string> history;
    int index = 0;
    std::string current;
  };

  Console();
  ~Console() override;

  // The console, made on first use on the main thread; null once it has been destroyed, and null
  // on another thread while none exists.
  static Console* Instance();
  // The console if it has been made, without making it.
  static Console* Existing();
  static bool IsOpen();
  static void SetIsOpen(bool open);
  static std::optional<std::string> Log(const std::optional<std::string>& message,
                                        const std::string& customType);
  static std::optional<std::string> Log(const std::optional<std::string>& message,
                                        const std::string& customType, Color col);
  static std::optional<std::string> LogWarning(const std::optional<std::string>& message,
                                               const std::string& customType);
  static std::optional<std::string> LogError(const std::optional<std::string>& message,
                                             const std::string& customType);
  // The built-in commands' printing: the type given, defaultColor, no channel.
  static std::optional<std::string> Log(const std::optional<std::string>& message, MessageType messageType);
  static void Clear();
  static void RegisterCommand(const std::string& commandString, Command callback,
                              const std::string& describes);
  static void UnRegisterCommand(const std::string& commandString);
  static void RegisterButton(const std::string& btnName, const std::string& cmd);
  static void UnRegisterButton(const std::string& btnName);

  // A new engine in the same process (tests): the console may be made again.
  static void ResetQuitting();

  void ProcessCmd(const std::string& cmd);
  void ExecCMDInputString(const std::string& inputCMD);
  // Any thread.
  void HandleEngineLog(const std::string& condition, const std::string& stackTrace,
                       keelson::engine::LogType type);
  std::optional<std::string> CMDStartAsyncLoging(const std::vector<std::string>& args);
  std::string currentAsyncLogFilePath() const;
  // Entries written into the current file (0 while the file log is off).
  int asyncWriteCounter() const;
  // The per-frame step (rotation, overlay, remote lines, page refresh).
  void Update();
  // The frame's keys while open (console_keys.h calls it): "[" and "]" page back and forward, typed
  // text builds a command line, Backspace takes back a character and Return runs it.
  void TakeKeys();
  const std::string& InputLine() const { return inputLine_; }

  // The page a viewer shows.
  std::vector<MessagePtr> ShownMessages() const { return store_->Shown(); }
  void RecountAndFollow();
  void PageBack();
  void PageForward();
  std::string PageText() const;
  int PagePercent() const;
  int currentShowMessageType() const { return store_->TypeFilter(); }
  void SetCurrentShowMessageType(int type) { store_->SetTypeFilter(type); }
  std::string currentShowMessageCustom() const { return store_->ChannelFilter(); }
  void SetCurrentShowMessageCustom(std::string channel) { store_->SetChannelFilter(std::move(channel)); }

  // Remote viewer; throws when the port cannot be bound. Answers the port it listens on.
  int StartRemote(int port);
  RemoteViewer* Remote() const { return remote_.get(); }
  // Any thread: a line for the next per-frame step.
  void QueueRemoteCommand(std::string line);

  // Overlay: "fps" with 1 or 2 makes it, any other integer removes it.
  void SetFpsMode(int mode);
  keelson::engine::SceneObject* Overlay() const;
  std::string OverlayText() const;

  const std::map<std::string, std::string>& Buttons() const { return _btnTable; }
  const History& CommandHistory() const { return _history; }
  // Channels whose messages go to the engine's log instead (editor only).
  static std::vector<std::string> OutputToEngineMsgType();
  static void SetOutputToEngineMsgType(std::vector<std::string> channels);
  // Names in registration order.
  std::vector<std::string> CommandNames() const;
  std::string CommandDescription(const std::string& name) const;

  static inline float ScreenRawSize = 0;
  static inline bool isEditor = false;
  static inline bool isNeedBindEngineLog = true;
  static inline int maxLinesForDisplay = 2000;
  static inline int maxLinesForAsyncRecord = 20000;
  // The remote viewer listens on loopback unless this is set (a warning says so when it is).
  static inline bool remoteListenAllAddresses = false;
  // Read when the console is made (delegateInitCMD) and after each scene load (delegateInitEventSystem),
  // so both are set before first use.
  static inline std::function<void()> delegateInitEventSystem;
  static inline std::function<void(Console&)> delegateInitCMD;

  bool isInit = false;
  bool isNeedRefreshContent = true;
  int beginMsgIndex = 0;
  int endMsgIndex = 0;
  int maxMsgCount = 1;
  bool needAutoToMax = true;
  int fpsMode = 0;
  FPSCounter fps;
  MemoryCounter memoryCounter;

  // The start and destroy hooks, public for scripts: a console that never went through Init (one
  // placed in a scene by hand) removes its object when it starts; destroying an initialised one ends
  // the console for the rest of the run. Both are safe to call again.
  void OnStart() override;
  void OnDestroy() override;

 protected:
  void OnFrame(const keelson::engine::FrameStep&) override { Update(); }

 private:
  friend class BuiltinCommands;
  void Init();
  static std::optional<std::string> LogWithChannel(const std::optional<std::string>& message,
                                                   const std::string& customType, MessageType type,
                                                   Color color);
  static void AddMessage(const std::shared_ptr<MessageStore>& store, Message message);
  std::vector<size_t> ShownLengths() const;
  void RegisterBuiltinCommands();
  void StartAsyncWriteLog();
  void StopAsyncWriteLog();
  std::filesystem::path CreateNewLogFile();
  void RefreshOverlay();
  void CreateOverlay();
  void DestroyOverlay();
  void RunRemoteCommands();
  void RunTypedLine(const std::string& line);
  void RegisterRemoteMoreCommand();

  const std::shared_ptr<MessageStore> store_ = std::make_shared<MessageStore>();
  std::map<std::string, Command> _cmdTable;
  std::vector<std::string> _cmdOrder;
  std::map<std::string, std::string> _cmdTableDiscribes;
  std::map<std::string, std::string> _btnTable;
  History _history;
  std::mutex remoteCmdsLock_;
  std::vector<std::string> remoteCmds;
  std::shared_ptr<LogWriter> logWriter_;
  std::unique_ptr<RemoteViewer> remote_;
  keelson::engine::Handle<keelson::engine::SceneObject> overlay_;
  keelson::engine::CallbackList<const keelson::engine::LogMessage&>::Token engineLogToken_ = 0;
  std::string pageText_;
  std::string inputLine_;
};

}  // namespace Bramble::Debuger
