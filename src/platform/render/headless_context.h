#pragma once
// An OpenGL ES 3.0 context without a window: EGL on Mesa's surfaceless platform (llvmpipe when there
// is no GPU). EGL is opened at run time, so a machine without it gets one message naming the missing
// library and the Debian package that provides it. The context is current on the creating thread.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/render/gl_api.h"

namespace keelson::render {

class GraphicsUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HeadlessOptions {
  std::string eglLibrary = "libEGL.so.1";
};

class HeadlessContext {
 public:
  // Throws GraphicsUnavailable with the library or driver that is missing.
  explicit HeadlessContext(const HeadlessOptions& options = {});
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  const Gl& GetGl() const { return gl_; }
  // Makes it current on this thread again after another context was (SDL's, in a benchmark beside it).
  void MakeCurrent() const;
  // Leaves the calling thread with no current context, so that another thread can make it current.
  void Release() const;

 private:
  struct Egl;
  std::unique_ptr<Egl> egl_;
  Gl gl_;
};

}  // namespace keelson::render
