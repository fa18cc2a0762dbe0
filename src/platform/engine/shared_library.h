#pragma once
// A library opened when a feature first needs it instead of when the process starts. The host links
// neither SDL2 nor libcurl: a run that opens no window, plays no sound and fetches nothing never maps
// them nor the ~70 libraries they bring (X11, Wayland and PulseAudio; GnuTLS, Kerberos and LDAP),
// which would otherwise be loaded and relocated before main.
#include <string>

namespace keelson::engine {

class SharedLibrary {
 public:
  // Opens `file` (its soname) for `user`, what needs it ("the desktop window"). Throws
  // std::runtime_error "the desktop window needs libSDL2-2.0.so.0: <the dynamic loader's reason>".
  // The library stays loaded for the rest of the process: the functions taken from it, its threads
  // and its exit handlers outlive whoever opened it.
  SharedLibrary(std::string file, std::string user);

  // One of its functions; throws std::runtime_error naming the library and the function when it has
  // none.
  template <class Function>
  Function Get(const char* name) const {
    return reinterpret_cast<Function>(Find(name));
  }

 private:
  void* Find(const char* name) const;

  void* handle_;
  std::string file_, user_;
};

}  // namespace keelson::engine
