#pragma once
// Shared pieces of the script runtime tests: an in-memory loader, a hand-driven clock, a capture of
// the engine log, and an environment fixture that reads script results back as strings.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine_log.h"
#include "platform/jsrt/environment.h"
#include "platform/jsrt/type_registry.h"

namespace keelson::js::testing {

class MemoryLoader final : public Loader {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> debugPaths;
  std::map<std::string, std::string> ids;  // path -> the path its module is known by
  std::vector<std::string> existsAsked;
  std::vector<std::string> reads;
  bool answerExists = false;  // FileExists says yes for every path (as the host's loader does)

  bool FileExists(const std::string& path) override {
    existsAsked.push_back(path);
    return answerExists || files.count(path) > 0;
  }
  std::string ModuleId(const std::string& path) override {
    auto it = ids.find(path);
    return it == ids.end() ? path : it->second;
  }
  std::string ReadFile(const std::string& path, std::string& debugPath) override {
    reads.push_back(path);
    auto debug = debugPaths.find(path);
    debugPath = debug == debugPaths.end() ? "" : debug->second;
    auto it = files.find(path);
    return it == files.end() ? "" : it->second;
  }
};

class LogCapture {
 public:
  // Keeps every message, or those of type `only` (a test that logs much and looks for a warning).
  explicit LogCapture(std::optional<engine::LogType> only = std::nullopt);
  ~LogCapture();
  std::vector<engine::LogMessage> Messages() const;
  std::vector<std::string> Texts() const;
  // Messages of one type only.
  std::vector<engine::LogMessage> OfType(engine::LogType type) const;

 private:
  mutable std::mutex mutex_;
  std::vector<engine::LogMessage> messages_;
  engine::CallbackList<const engine::LogMessage&>::Token token_;
};

class ScriptTest : public ::testing::Test {
 protected:
  // Builds the environment; call again after changing the loader files or types.
  void Start(std::function<void(TypeRegistry&)> types = {});
  // Given to the environments Start makes.
  std::function<void(std::string_view message, std::string_view nativeStack)> onNativeFailure;
  // Evaluates `source` and returns String(completion value). Throws ScriptError.
  std::string Eval(const std::string& source);
  // Runs `source`; returns the message of what it throws ("" when it throws nothing).
  std::string ErrorOf(const std::string& source);
  void Tick() { env->Tick(); }
  // Runs a full garbage collection.
  void CollectGarbage();
  // The native object behind the script's global `name`.
  template <class T>
  T* Unwrap(const std::string& name) {
    return static_cast<T*>(UnwrapGlobal(name, kTypeInfo<T>));
  }
  void* UnwrapGlobal(const std::string& name, const TypeInfo& type);

  std::shared_ptr<MemoryLoader> loader = std::make_shared<MemoryLoader>();
  std::shared_ptr<CompiledCache> compiledCache;  // none unless a test sets one
  double now = 0;
  ScriptLimits limits;  // for the next Start
  LogCapture log;
  std::unique_ptr<Environment> env;
};

}  // namespace keelson::js::testing
