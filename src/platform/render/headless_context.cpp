/*
 * Opens EGL at run time and brings up an OpenGL ES 3.0 context that has no surface to draw to. The
 * constructor works strictly in order: library, eglGetProcAddress, the other entry points through
 * it, display, config, context, making it current, and last the GL table, which can only be
 * resolved once the rest stands. A step that fails undoes the earlier ones and throws
 * GraphicsUnavailable. Release and MakeCurrent then move the finished context between threads, and
 * the thread that holds it has to release it before another takes it.
 */
#include "platform/render/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

namespace keelson::render {

struct HeadlessContext::Egl {
  void* library = nullptr;
  PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;

  // Casts without a check, so F has to be the exact type of the function named. getProcAddress
  // must already be set.
  template <class F>
  F Get(const char* name) {
    return reinterpret_cast<F>(getProcAddress(name));
  }
};

namespace {
// Resolving GL entry points goes through the one EGL loaded for this process.
PFNEGLGETPROCADDRESSPROC g_getProcAddress = nullptr;
// A plain function cannot carry the context's own pointer, so it reads the global, which the
// constructor sets just before loading the table.
void* ResolveGl(const char* name) { return reinterpret_cast<void*>(g_getProcAddress(name)); }

const char* const kMesaHint =
    "install Mesa's EGL driver and its software renderer (Debian packages libegl-mesa0 and libgl1-mesa-dri)";
}  // namespace

HeadlessContext::HeadlessContext(const HeadlessOptions& options) : egl_(std::make_unique<Egl>()) {
  // RTLD_NOW makes unresolved symbols fail here instead of at a first call.
  egl_->library = dlopen(options.eglLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!egl_->library)
    throw GraphicsUnavailable("headless drawing needs " + options.eglLibrary +
                              ", which cannot be loaded: install the Debian package libegl1 (with " +
                              "libegl-mesa0 and libgl1-mesa-dri)");
  egl_->getProcAddress =
      reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl_->library, "eglGetProcAddress"));
  if (!egl_->getProcAddress) {
    dlclose(egl_->library);
    throw GraphicsUnavailable(options.eglLibrary +
                              " has no eglGetProcAddress: install the Debian package libegl1");
  }
  auto getPlatformDisplay = egl_->Get<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  auto initialize = egl_->Get<PFNEGLINITIALIZEPROC>("eglInitialize");
  auto bindApi = egl_->Get<PFNEGLBINDAPIPROC>("eglBindAPI");
  auto chooseConfig = egl_->Get<PFNEGLCHOOSECONFIGPROC>("eglChooseConfig");
  auto createContext = egl_->Get<PFNEGLCREATECONTEXTPROC>("eglCreateContext");
  auto makeCurrent = egl_->Get<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
  auto terminate = egl_->Get<PFNEGLTERMINATEPROC>("eglTerminate");
  // A constructor that throws never reaches the destructor, so this does the cleaning up. The
  // display is terminated before dlclose because terminate is itself code of that library.
  auto fail = [&](const std::string& what) {
    if (egl_->display != EGL_NO_DISPLAY && terminate) terminate(egl_->display);
    dlclose(egl_->library);
    throw GraphicsUnavailable("headless drawing: " + what + ": " + kMesaHint);
  };
  // terminate is not among the required ones: fail copes without it.
  if (!getPlatformDisplay || !initialize || !bindApi || !chooseConfig || !createContext || !makeCurrent)
    fail("EGL offers no surfaceless display");
  egl_->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (egl_->display == EGL_NO_DISPLAY || !initialize(egl_->display, nullptr, nullptr))
    fail("no EGL driver opens a surfaceless display");
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!bindApi(EGL_OPENGL_ES_API) || !chooseConfig(egl_->display, configAttributes, &config, 1, &count))
    fail("EGL has no OpenGL ES 3.0");
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  // eglChooseConfig can succeed with no match, leaving count at 0 and config null; the context is
  // then asked for without a config.
  egl_->context =
      createContext(egl_->display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
  if (egl_->context == EGL_NO_CONTEXT) fail("EGL cannot create an OpenGL ES 3.0 context");
  if (!makeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context))
    fail("EGL cannot make a context current without a surface");
  // Has to come before Load, which calls ResolveGl for its entry points.
  g_getProcAddress = egl_->getProcAddress;
  try {
    gl_.Load(&ResolveGl);
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

void HeadlessContext::MakeCurrent() const {
  auto makeCurrent = egl_->Get<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
  if (!makeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context))
    throw GraphicsUnavailable("headless drawing: EGL cannot make its context current again");
}

void HeadlessContext::Release() const {
  auto makeCurrent = egl_->Get<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
  if (!makeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
    throw GraphicsUnavailable("headless drawing: EGL cannot let go of its context");
}

HeadlessContext::~HeadlessContext() {
  auto makeCurrent = egl_->Get<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
  auto destroyContext = egl_->Get<PFNEGLDESTROYCONTEXTPROC>("eglDestroyContext");
  // EGL puts off destroying a context that is still current, so this thread lets go of it first.
  makeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  destroyContext(egl_->display, egl_->context);
  // The display stays initialised and the library loaded: terminating unloads the driver, whose
  // lifetime allocations would then be reported by the leak checker without a library to name them
  // (tools/lsan.supp), and a later context in this process would pay for loading it again.
}

}  // namespace keelson::render
