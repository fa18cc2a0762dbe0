#include "debugconsole/console.h"

#include <algorithm>
#include <atomic>
#include <sstream>
#include <stdexcept>

#include "debugconsole/bramble_debuger.h"
#include "debugconsole/builtin_commands.h"
#include "debugconsole/command_words.h"
#include "debugconsole/log_folder.h"
#include "debugconsole/log_writer.h"
#include "debugconsole/overlay.h"
#include "debugconsole/page.h"
#include "debugconsole/remote_viewer.h"
#include "logging/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/input_event_system.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene_object.h"

namespace Bramble::Debuger {

namespace engine = keelson::engine;

namespace {

constexpr const char* kObjectName = "(singleton) Bramble.Debuger.Console";
constexpr const char* kTwoUPreference = "BRAMBLEDEBUG_2U_MSG";

// What other threads may reach: the store of the live console and the editor's redirect list.
struct Shared {
  std::mutex lock;
  std::shared_ptr<MessageStore> store;
  std::vector<std::string> outputToEngine;
};
Shared& TheShared() {
  static Shared shared;
  return shared;
}

std::atomic<Console*> gInstance{nullptr};  // made and dropped on the main thread
std::atomic<bool> gApplicationIsQuitting{false};
// Atomic because AddMessage reads it on whichever thread is logging.
std::atomic<bool> gIsOpen{false};
// ScreenRawSize is measured once per process, so a console made later keeps the first size as its
// reference.
bool gScreenMeasured = false;

thread_local bool tAdding = false;
// Each waiting message keeps its own store, which also keeps that store alive until the message is
// added.
thread_local std::vector<std::pair<std::shared_ptr<MessageStore>, Message>> tPending;

// The returned pointer shares ownership, so a logging thread can finish with the store even if the
// console is destroyed meanwhile.
std::shared_ptr<MessageStore> LiveStore() {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.lock);
  return shared.store;
}

// Only the channel is lowered here, so names in the list must already be in lower case: "Net"
// matches a stored "net", but a stored "Net" would match nothing.
bool Redirected(const std::string& channel) {
  if (channel.empty()) return false;
  Shared& shared = TheShared();
  std::lock_guard lock(shared.lock);
  const std::string lower = LowerCased(channel);
  return std::find(shared.outputToEngine.begin(), shared.outputToEngine.end(), lower) !=
         shared.outputToEngine.end();
}

bool IsLoggingFrame(const std::string& line) {
  return line.find("keelson::engine::EngineLog::") != std::string::npos ||
         line.find("Bramble.Debuger.Console:Log(Object, String)") != std::string::npos ||
         line.find("Bramble.Debuger.BrambleDebuger:Log(Object, String)") != std::string::npos;
}

// Errors, warnings and information alike: the condition, then the stack in the engine's grey
// without the logging functions' own frames.
Message EngineLogMessage(const std::string& condition, const std::string& stackTrace) {
  std::string kept;
  std::istringstream lines(stackTrace);
  for (std::string line; std::getline(lines, line);)
    if (!IsLoggingFrame(line)) kept += line + "\n";
  return Message(condition + "\n<i><color=#808080>" + kept + "</color></i>", MessageType::ENGINE,
                 Message::engineColor, "");
}

// After every scene load that left no input event system: the delegate makes one, or else the
// standard one is made.
class SceneLoadWatch final : public engine::System {
 public:
  engine::SystemPlace Place() const override { return {"Console scene watch"}; }
  void Run(const engine::PhaseStep&) override {}
  void OnSceneLoaded(const engine::SceneChange& change) override {
    if (!armed_ || change.scene.IsPersistent() || engine::InputEventSystem::Current()) return;
    if (Console::delegateInitEventSystem) {
      Console::delegateInitEventSystem();
      return;
    }
    engine::SceneObject& object = engine::SceneObject::Create("EventSystem");
    object.AddComponent<engine::InputEventSystem>();
    object.AddComponent<engine::StandardInputModule>();
  }
  void Arm() { armed_ = true; }

 private:
  bool armed_ = false;
};

}  // namespace

void Console::History::Add(std::string item) {
  // Copied first, because the next line moves item away.
  current = item;
  history.push_back(std::move(item));
  index = 0;
}

// Defined here, where RemoteViewer is a complete type: the header only declares it, and unique_ptr
// needs the full type to destroy it.
Console::Console() = default;
Console::~Console() = default;

Console* Console::Instance() {
  // Tested before anything else, so that a late log call during shutdown cannot bring a new
  // console to life.
  if (gApplicationIsQuitting) return nullptr;
  // The existing console is returned on any thread; the checks below guard only its creation.
  if (Console* existing = gInstance) return existing;
  if (!engine::MainThread::IsCurrent()) return nullptr;
  if (!engine::Engine::Exists()) return nullptr;
  if (!gScreenMeasured) {
    const ScreenFacts screen = CurrentScreen();
    ScreenRawSize = static_cast<float>(screen.width) * static_cast<float>(screen.height);
    gScreenMeasured = true;
  }
  isEditor = engine::Application::IsEditor();
  engine::SceneObject& object = engine::SceneObject::Create(kObjectName);
  object.MarkSurviveSceneChanges();
  Console& console = object.AddComponent<Console>();
  // Must be set before Init, which logs and registers commands through Instance and would
  // otherwise start making a second console.
  gInstance = &console;
  {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.lock);
    shared.store = console.store_;
  }
  // Runs after the lock is released, because Init stores the redirect list under the same mutex,
  // which cannot be taken twice by one thread.
  console.Init();
  return &console;
}

void Console::ResetQuitting() { gApplicationIsQuitting = false; }

bool Console::IsOpen() { return gIsOpen; }

void Console::SetIsOpen(bool open) {
  if (!BrambleDebuger::EnableLog()) return;
  if (Console* console = Instance()) {
    // Opening and closing both drop the channel filter and return to the newest messages.
    console->SetCurrentShowMessageCustom("");
    console->needAutoToMax = true;
    console->RecountAndFollow();
  }
  if (open)
    if (engine::InputEventSystem* events = engine::InputEventSystem::Current()) events->SetEnabled(true);
  gIsOpen = open;
}

void Console::Init() {
  // Marks this console as made by Instance; OnStart and OnDestroy treat one without the mark as a
  // stray.
  isInit = true;
  Owner().SetHideFlags(engine::HideInHierarchy);
  Log(std::string("Bramble Console\nEnter> '?' For Help"), MessageType::SYSTEM);
  BuiltinCommands::Register(*this);
  // Runs after the built-ins, so the delegate can replace one by registering the same name.
  if (delegateInitCMD) delegateInitCMD(*this);
  if (isNeedBindEngineLog) {
    // The handler holds the store, not the console: a logging thread may still be inside it while
    // the console goes away.
    std::weak_ptr<MessageStore> weak = store_;
    engineLogToken_ = engine::EngineLog::MessageReceived().Subscribe([weak](const engine::LogMessage& m) {
      if (auto store = weak.lock()) AddMessage(store, EngineLogMessage(m.message, m.stackTrace));
    });
  }
  std::vector<std::string> channels;  // a new console's list is the stored one
  // A repeated name is kept once: "net asset net" gives net and asset.
  for (const auto& word : SplitCommandLine(engine::Preferences::GetString(kTwoUPreference, "")))
    if (std::find(channels.begin(), channels.end(), word) == channels.end()) channels.push_back(word);
  SetOutputToEngineMsgType(std::move(channels));
  if (!gApplicationIsQuitting) StartAsyncWriteLog();
  engine::Engine::Current().AddSystem(std::make_unique<SceneLoadWatch>(), engine::Phase::Frame).Arm();
}

void Console::OnStart() {
  if (!isInit) Owner().Destroy();
}

void Console::OnDestroy() {
  if (!isInit) return;
  // Comes first, so that anything logged by the steps below finds no Instance and creates none.
  gApplicationIsQuitting = true;
  gIsOpen = false;
  Console* self = this;
  // Clears the pointer only if it still names this console. The exchange takes its expected value
  // by reference, hence the local copy of this.
  gInstance.compare_exchange_strong(self, nullptr);
  {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.lock);
    // The store is withdrawn only if it is this console's own; from then on other threads' log
    // calls return null.
    if (shared.store == store_) shared.store = nullptr;
  }
  if (engineLogToken_) engine::EngineLog::MessageReceived().Unsubscribe(engineLogToken_);
  // Zero stands for no subscription, so a second call does not unsubscribe again.
  engineLogToken_ = 0;
  // The viewer's command callback captures this, so the viewer is released while the console still
  // exists.
  remote_.reset();
  StopAsyncWriteLog();
}

std::vector<std::string> Console::OutputToEngineMsgType() {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.lock);
  return shared.outputToEngine;
}

void Console::SetOutputToEngineMsgType(std::vector<std::string> channels) {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.lock);
  shared.outputToEngine = std::move(channels);
}

// Adds a message, then those that were logged on this thread in the meantime. If adding A logs B,
// the inner call only parks B and returns; the outer call finishes A and then adds B. Should B log
// C, C joins the end of the same list and the loop takes it too.
void Console::AddMessage(const std::shared_ptr<MessageStore>& store, Message message) {
  if (tAdding) {
    tPending.emplace_back(store, std::move(message));
    return;
  }
  tAdding = true;
  store->Add(std::move(message));
  while (!tPending.empty()) {
    // The entry is moved out and erased before Add, which may append to tPending and invalidate
    // references into it.
    auto [next, pending] = std::move(tPending.front());
    tPending.erase(tPending.begin());
    next->Add(std::move(pending));
  }
  tAdding = false;
  Console* console = gInstance;
  // Only the main thread may touch the page, and only for the live console's store; after other
  // threads' messages, Update does the recount.
  if (gIsOpen && engine::MainThread::IsCurrent() && console && console->store_ == store)
    console->RecountAndFollow();
}

// Returns the message when it was accepted and null when there is no console to take it. On the
// main thread a log call may create the console; elsewhere it can only use a store already
// published.
std::optional<std::string> Console::LogWithChannel(const std::optional<std::string>& message,
                                                   const std::string& customType, MessageType type,
                                                   Color color) {
  std::shared_ptr<MessageStore> store;
  if (engine::MainThread::IsCurrent()) {
    Console* console = Instance();
    if (!console) return std::nullopt;
    store = console->store_;
  } else {
    store = LiveStore();
    if (!store) return std::nullopt;
  }
  // A redirected message leaves before AddMessage, so this call puts it in neither the store nor
  // the page. "hello" on channel "net" becomes "[net]hello", and a null message just "[net]".
  if (isEditor && Redirected(customType)) {
    const std::string text = "[" + customType + "]" + message.value_or("");
    if (type == MessageType::WARNING)
      engine::EngineLog::Warning(text);
    else if (type == MessageType::ERROR)
      engine::EngineLog::Error(text);
    else
      engine::EngineLog::Info(text);
    return message;
  }
  AddMessage(store, Message(message, type, color, customType));
  return message;
}

std::optional<std::string> Console::Log(const std::optional<std::string>& message,
                                        const std::string& customType) {
  return LogWithChannel(message, customType, MessageType::NORMAL, Message::defaultColor);
}

std::optional<std::string> Console::Log(const std::optional<std::string>& message,
                                        const std::string& customType, Color col) {
  return LogWithChannel(message, customType, MessageType::NORMAL, col);
}

std::optional<std::string> Console::LogWarning(const std::optional<std::string>& message,
                                               const std::string& customType) {
  return LogWithChannel(message, customType, MessageType::WARNING, Message::warningColor);
}

std::optional<std::string> Console::LogError(const std::optional<std::string>& message,
                                             const std::string& customType) {
  return LogWithChannel(message, customType, MessageType::ERROR, Message::errorColor);
}

// Goes straight to the store without the redirect test, so command output appears in the console
// in the editor too.
std::optional<std::string> Console::Log(const std::optional<std::string>& message, MessageType messageType) {
  Console* console = Instance();
  if (!console) return std::nullopt;
  AddMessage(console->store_, Message(message, messageType, Message::defaultColor, ""));
  return message;
}

void Console::Clear() {
  if (Console* console = Instance()) {
    console->store_->Clear();
    // Makes the next Update rebuild the page text if the console is open, so the cleared messages
    // disappear from it.
    console->isNeedRefreshContent = true;
  }
}

void Console::RegisterCommand(const std::string& name, Command callback, const std::string& describes) {
  Console* console = Instance();
  if (!console) return;
  // Tested before the assignment below inserts the name. Registering a known name again replaces
  // its handler and description but keeps its place in the order.
  if (!console->_cmdTable.contains(name)) console->_cmdOrder.push_back(name);
  console->_cmdTable[name] = std::move(callback);
  console->_cmdTableDiscribes[name] = describes;
}

void Console::UnRegisterCommand(const std::string& name) {
  Console* console = Instance();
  if (!console) return;
  // The three containers must lose the name together, or help would list a command that cannot
  // run. An unknown name changes nothing.
  console->_cmdTable.erase(name);
  console->_cmdTableDiscribes.erase(name);
  std::erase(console->_cmdOrder, name);
}

void Console::RegisterButton(const std::string& btnName, const std::string& cmd) {
  if (Console* console = Instance()) console->_btnTable[btnName] = cmd;
}

void Console::UnRegisterButton(const std::string& btnName) {
  if (Console* console = Instance()) console->_btnTable.erase(btnName);
}

std::vector<std::string> Console::CommandNames() const { return _cmdOrder; }

std::string Console::CommandDescription(const std::string& name) const {
  auto it = _cmdTableDiscribes.find(name);
  return it == _cmdTableDiscribes.end() ? "" : it->second;
}

// Echoes the line, runs its command and records the answer. The echo comes before the lookup, so
// an unknown command still shows as INPUT but gets no answer.
void Console::ExecCMDInputString(const std::string& inputCMD) {
  const std::vector<std::string> words = SplitCommandLine(inputCMD);
  if (words.empty()) {
    // A line of nothing but spaces is echoed as an empty message.
    AddMessage(store_, Message(std::string(), MessageType::INPUT, Message::defaultColor, ""));
    return;
  }
  AddMessage(store_, Message(inputCMD, MessageType::INPUT, Message::defaultColor, ""));
  auto it = _cmdTable.find(words[0]);
  if (it == _cmdTable.end()) return;
  const Command command = it->second;  // a command may unregister itself
  const std::optional<std::string> result = command(words);
  // A null answer prints as "<null>", while an empty one stays an empty line.
  AddMessage(store_, Message(result.value_or("<null>"), MessageType::OUTPUT, Message::defaultColor, ""));
  // Reached only when the command existed and returned, so unknown or throwing lines do not enter
  // the history.
  _history.Add(inputCMD);
}

void Console::ProcessCmd(const std::string& cmd) {
  ExecCMDInputString(cmd);
  RecountAndFollow();
}

void Console::HandleEngineLog(const std::string& condition, const std::string& stackTrace, engine::LogType) {
  AddMessage(store_, EngineLogMessage(condition, stackTrace));
}

// Index i here matches index i in Shown, which lets the page functions answer with message
// indices. Lengths are bytes of the formatted text, not characters.
std::vector<size_t> Console::ShownLengths() const {
  std::vector<size_t> lengths;
  for (const auto& m : store_->Shown()) lengths.push_back(m->formatted.size());
  return lengths;
}

// Counts what passes the filters and, while following, moves the page to the end: with 50 shown,
// the last index is 49. With none it is -1, and the loop in Update then adds nothing. When the
// user has paged back, only the count changes and the page stays where it is.
void Console::RecountAndFollow() {
  const std::vector<size_t> lengths = ShownLengths();
  maxMsgCount = static_cast<int>(lengths.size());
  if (needAutoToMax) {
    endMsgIndex = maxMsgCount - 1;
    beginMsgIndex = PageBeginFromEnd(lengths, endMsgIndex);
  }
  isNeedRefreshContent = true;
}

void Console::PageBack() {
  const std::vector<size_t> lengths = ShownLengths();
  maxMsgCount = static_cast<int>(lengths.size());
  // The new page ends on the message the old one began with, so one message overlaps: from 40 to
  // 49, paging back ends at 40. The minimum guards against a list that has shrunk since.
  endMsgIndex = std::min(beginMsgIndex, maxMsgCount - 1);
  beginMsgIndex = PageBeginFromEnd(lengths, endMsgIndex);
  // At the top the page is filled downwards instead, as there may be too few earlier messages to
  // fill it.
  if (beginMsgIndex == 0) endMsgIndex = PageEndFromBegin(lengths, 0);
  // Following resumes if the page still reaches the last message, as when everything fits on one
  // page.
  needAutoToMax = endMsgIndex >= maxMsgCount - 1;
  isNeedRefreshContent = true;
}

void Console::PageForward() {
  const std::vector<size_t> lengths = ShownLengths();
  maxMsgCount = static_cast<int>(lengths.size());
  // Begins on the old page's last message, the same overlap as in PageBack. With no messages the
  // upper bound is 0 rather than -1, which std::clamp needs to keep its bounds in order.
  beginMsgIndex = std::clamp(endMsgIndex, 0, std::max(0, maxMsgCount - 1));
  endMsgIndex = PageEndFromBegin(lengths, beginMsgIndex);
  needAutoToMax = endMsgIndex >= maxMsgCount - 1;
  isNeedRefreshContent = true;
}

std::string Console::PageText() const { return pageText_; }

int Console::PagePercent() const { return PagePercentage(maxMsgCount, endMsgIndex); }

void Console::QueueRemoteCommand(std::string line) {
  std::lock_guard lock(remoteCmdsLock_);
  remoteCmds.push_back(std::move(line));
}

void Console::RunRemoteCommands() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(remoteCmdsLock_);
    // Swapped out so that commands run without the lock: one that queues a line would otherwise
    // block on it. Such a line waits for the next frame.
    lines.swap(remoteCmds);
  }
  for (const auto& line : lines) RunTypedLine(line);
}

// Typed and remote lines both pass through here, so an exception from one command does not break
// off the frame's remaining work.
void Console::RunTypedLine(const std::string& line) {
  try {
    ProcessCmd(line);
  } catch (const std::exception& e) {
    LogError(std::string("command \"") + line + "\" failed: " + e.what(), "");
  }
}

Console* Console::Existing() { return gInstance; }

void Console::TakeKeys() {
  using engine::Input;
  if (!gIsOpen) return;
  if (Input::GetKeyDown("[")) PageBack();
  if (Input::GetKeyDown("]")) PageForward();
  for (char c : Input::FrameText())
    if (c != '`' && c != '~' && c != '[' && c != ']') inputLine_ += c;
  if (Input::GetKeyDown("Backspace")) {
    // In UTF-8 each byte after a character's first has the form 10xxxxxx. For "é", bytes C3 A9,
    // this loop removes A9 and stops at C3, which the line below removes.
    while (!inputLine_.empty() && (static_cast<unsigned char>(inputLine_.back()) & 0xC0) == 0x80)
      inputLine_.pop_back();  // continuation bytes of the last character
    if (!inputLine_.empty()) inputLine_.pop_back();
  }
  if (Input::GetKeyDown("Return")) {
    const std::string line = std::move(inputLine_);
    // A moved-from string has no guaranteed content, so it is cleared explicitly, before the
    // command runs.
    inputLine_.clear();
    RunTypedLine(line);
  }
}

void Console::Update() {
  // The file is changed between frames once it holds maxLinesForAsyncRecord entries.
  if (logWriter_ && logWriter_->EntriesInFile() >= maxLinesForAsyncRecord)
    logWriter_->Rotate(CreateNewLogFile());
  RefreshOverlay();
  // Runs ahead of the page refresh, so a remote command's output is on the page in the same frame.
  RunRemoteCommands();
  // TakeChanged stands first so that it is called even while the console is closed.
  if (store_->TakeChanged() && gIsOpen) RecountAndFollow();
  if (gIsOpen && isNeedRefreshContent) {
    isNeedRefreshContent = false;
    const std::vector<MessagePtr> shown = store_->Shown();
    pageText_.clear();
    // The indices date from the last recount and the shown list may have changed since, so both
    // ends are checked against the current list.
    for (int i = std::max(0, beginMsgIndex); i <= endMsgIndex && i < static_cast<int>(shown.size()); ++i)
      pageText_ += shown[i]->formatted;
  }
}

std::filesystem::path Console::CreateNewLogFile() {
  const std::filesystem::path folder = ConsoleLogFolder(isEditor);
  std::vector<std::filesystem::path> keep;
  // The file still being written and the game's own log are named as ones to keep when the folder
  // is prepared.
  if (logWriter_) keep.push_back(logWriter_->CurrentFile());
  if (auto path = Keelson::Log::LogPath()) keep.emplace_back(*path);
  PrepareConsoleLogFolder(folder, keep);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return folder / ConsoleLogFileName(local);
}

void Console::StartAsyncWriteLog() {
  if (logWriter_) return;
  const std::filesystem::path first = CreateNewLogFile();
  // Copied into the callback, so that it reads no console state when the writer calls it.
  const bool editor = isEditor;
  const int perFile = maxLinesForAsyncRecord;
  logWriter_ = std::make_shared<LogWriter>(first, perFile, [editor] {
    // The writer's own rotation at shutdown: the same folder rule, the open file kept.
    const std::filesystem::path folder = ConsoleLogFolder(editor);
    PrepareConsoleLogFolder(folder, {});
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return folder / ConsoleLogFileName(local);
  });
  store_->AttachWriter(logWriter_);
}

void Console::StopAsyncWriteLog() {
  if (!logWriter_) return;
  // Detached before Stop, so the store stops handing entries to a writer that is shutting down.
  store_->AttachWriter(nullptr);
  logWriter_->Stop();
  logWriter_.reset();
}

std::string Console::currentAsyncLogFilePath() const {
  return logWriter_ ? logWriter_->CurrentFile().string() : "";
}

int Console::asyncWriteCounter() const { return logWriter_ ? logWriter_->EntriesInFile() : 0; }

std::optional<std::string> Console::CMDStartAsyncLoging(const std::vector<std::string>&) {
  if (logWriter_) return std::string("已经开始异步写入Log了");
  StartAsyncWriteLog();
  return std::string("开始异步写入Log");
}

int Console::StartRemote(int port) {
  if (remoteListenAllAddresses)
    engine::EngineLog::Warning("the remote console listens on every address: anyone who reaches port " +
                               std::to_string(port) + " can run console commands");
  // The old viewer goes first, so the same port can be used again. If the new one throws, none is
  // left.
  remote_.reset();
  RemoteViewer::Callbacks callbacks;
  // Only queues the line; the command itself runs in the next Update on the main thread.
  callbacks.onCommand = [this](std::string line) { QueueRemoteCommand(std::move(line)); };
  // The command table is the main thread's.
  callbacks.onConnected = [] {
    // The console is looked up again when the posted task runs, as it may be gone by then.
    engine::MainThread::Post([] {
      if (Console* c = Instance()) c->RegisterRemoteMoreCommand();
    });
  };
  remote_ = std::make_unique<RemoteViewer>(store_, port, remoteListenAllAddresses, std::move(callbacks));
  return remote_->Port();
}

void Console::RegisterRemoteMoreCommand() {
  RegisterCommand(
      "rlmore",
      [this](const std::vector<std::string>& args) -> std::optional<std::string> {
        int count = 0;
        if (args.size() < 2 || !ParseDecimal(args[1], count)) return std::string("params error");
        // Checked on each call because the command stays registered after its viewer is gone.
        if (!remote_) return std::string("no remote console is connected");
        return "rl from " + std::to_string(remote_->RequestMore(count));
      },
      "获取更多日志,再向前获取X条日志 [rlmore X]");
}

void Console::SetFpsMode(int mode) {
  if (mode == 1 || mode == 2) {
    fpsMode = mode;
    // Changing between 1 and 2 keeps the existing overlay; RefreshOverlay reads the mode when it
    // next builds the text.
    if (!Overlay()) CreateOverlay();
  } else {
    fpsMode = 0;
    DestroyOverlay();
  }
}

engine::SceneObject* Console::Overlay() const { return overlay_.Get(); }

std::string Console::OverlayText() const {
  engine::SceneObject* root = Overlay();
  if (!root || root->Children().empty()) return "";
  auto* text = root->Children().front()->GetComponent<FpsText>();
  return text ? text->text : "";
}

// Builds an "fps" object with the canvas under the console's own object, and a "text" child with
// the label. OverlayText and RefreshOverlay look for the label on the first child, so it must stay
// first.
void Console::CreateOverlay() {
  engine::SceneObject& root = engine::SceneObject::Create("fps");
  root.SetParent(&Owner(), false);
  auto& canvas = root.AddComponent<FpsCanvas>();
  canvas.scaleFactor = OverlayScaleFactor(CurrentScreen(), ScreenRawSize, isEditor);
  engine::SceneObject& text = engine::SceneObject::Create("text");
  text.SetParent(&root, false);
  text.AddComponent<FpsText>();
  overlay_ = root.GetHandle();
  fps = FPSCounter();
}

void Console::DestroyOverlay() {
  if (engine::SceneObject* root = Overlay()) root->DestroyImmediate();
  // The handle is emptied so that SetFpsMode sees no overlay and can make a new one.
  overlay_ = {};
}

void Console::RefreshOverlay() {
  engine::SceneObject* root = Overlay();
  if (!root) return;
  // The counter is fed on each frame the overlay exists, but the text is rebuilt only when it
  // answers true.
  if (!fps.Update()) return;
  std::ostringstream text;
  // With fixed notation this rounds to whole frames: 59.7 shows as "60".
  text.precision(0);
  text << std::fixed << fps.current;
  std::string shown = text.str();
  if (fpsMode == 2) {
    memoryCounter.Update(1);
    shown += '\n';
    shown += memoryCounter.ToString();
  }
  // Computed again with each new text, so the overlay follows a change of screen size.
  if (auto* canvas = root->GetComponent<FpsCanvas>())
    canvas->scaleFactor = OverlayScaleFactor(CurrentScreen(), ScreenRawSize, isEditor);
  if (!root->Children().empty())
    if (auto* label = root->Children().front()->GetComponent<FpsText>()) label->text = std::move(shown);
}

}  // namespace Bramble::Debuger
