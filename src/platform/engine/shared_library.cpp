/*
 * Opens a library with dlopen on construction and finds its functions with dlsym, turning a
 * failure of either into an exception with the loader's reason.
 */
#include "platform/engine/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace keelson::engine {
namespace {

std::string LoaderReason() {
  const char* reason = dlerror();
  return reason ? reason : "no reason given";
}

}  // namespace

SharedLibrary::SharedLibrary(std::string file, std::string user)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)), file_(std::move(file)), user_(std::move(user)) {
  if (!handle_) throw std::runtime_error(user_ + " needs " + file_ + ": " + LoaderReason());
}

void* SharedLibrary::Find(const char* name) const {
  // Drops any earlier error, so the reason reported below belongs to this lookup.
  dlerror();
  void* function = dlsym(handle_, name);
  if (!function)
    throw std::runtime_error(user_ + " needs " + file_ + " with " + name + ": " + LoaderReason());
  return function;
}

}  // namespace keelson::engine
