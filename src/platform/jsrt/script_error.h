#pragma once
// A script failure seen from native code: an uncaught error of an evaluation or of a script callback.
#include <stdexcept>
#include <string>

namespace keelson::js {

class ScriptError : public std::runtime_error {
 public:
  // `message` reads as the script shows the error ("TypeError: x is undefined").
  ScriptError(std::string message, std::string scriptStack)
      : std::runtime_error(std::move(message)), scriptStack_(std::move(scriptStack)) {}

  // One frame a line, innermost first ("f@util.js:3:7").
  const std::string& ScriptStack() const { return scriptStack_; }

 private:
  std::string scriptStack_;
};

}  // namespace keelson::js
