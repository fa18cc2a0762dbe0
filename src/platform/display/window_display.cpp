// The desktop window: SDL2 with an OpenGL ES 3.0 context. The game draws into the renderer's screen
// texture at the design size as headless; presenting scales it into the window. The mouse is touch 0,
// keys and text come from SDL, and closing the window quits through the quit hooks.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/display/audio_output.h"
#include "platform/display/display.h"
#include "platform/display/present_step.h"
#include "platform/display/sdl_library.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/input.h"
#include "platform/engine/key_names.h"
#include "platform/engine/screen.h"

namespace keelson::display {
namespace {

using engine::Input;
using engine::TouchEvent;
using engine::TouchPhase;

class WindowDisplay;

// The screen's pixels per inch: the display's, times the screen's pixels per window pixel (the picture
// is scaled into the window). 96 for a display that does not say.
float ScreenDpi(const SdlLibrary& sdl, int screenHeight, int windowHeight) {
  float vertical = 0;
  if (sdl.GetDisplayDPI(0, nullptr, nullptr, &vertical) != 0 || !(vertical > 0)) vertical = 96;
  return vertical * float(screenHeight) / float(std::max(1, windowHeight));
}

// The input phase: SDL's events of the frame, turned into the engine's.
class WindowEvents final : public engine::System {
 public:
  explicit WindowEvents(WindowDisplay& display) : display_(display) {}
  // First of the frame, so an event polled now reaches the game in this frame.
  engine::SystemPlace Place() const override { return {"Window events", -200}; }
  void Run(const engine::PhaseStep&) override;

 private:
  WindowDisplay& display_;
  bool pressed_ = false;
};

class WindowDisplay final : public Display {
 public:
  explicit WindowDisplay(const DisplayOptions& options) : sdl_(OpenSdl()) {
    if (sdl_.InitSubSystem(SDL_INIT_VIDEO) != 0)
      throw render::GraphicsUnavailable(std::string("--window needs a display, and SDL cannot open one: ") +
                                        sdl_.GetError());
    // SDL falls back to drawing nowhere when there is no display; a window that cannot be seen is an error.
    const std::string driver = sdl_.GetCurrentVideoDriver() ? sdl_.GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
      sdl_.QuitSubSystem(SDL_INIT_VIDEO);
      throw render::GraphicsUnavailable(
          "--window needs a display (DISPLAY or WAYLAND_DISPLAY), and there is none");
    }
    sdl_.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl_.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl_.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // The largest window of the design's aspect that fits nine tenths of the display.
    SDL_DisplayMode mode{};
    int width = options.width, height = options.height;
    if (sdl_.GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      const double scale = std::min(0.9 * mode.w / options.width, 0.9 * mode.h / options.height);
      width = std::max(1, int(std::lround(options.width * scale)));
      height = std::max(1, int(std::lround(options.height * scale)));
    }
    window_ = sdl_.CreateWindow("Keelson", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window_) Fail("SDL cannot open a window");
    context_ = sdl_.GL_CreateContext(window_);
    if (!context_) Fail("SDL cannot make an OpenGL ES 3.0 context for the window");
    sdl_.GL_SetSwapInterval(0);  // the frame pacer keeps the rate
    // SDL is open by now: this call only returns it.
    gl_.Load([](const char* name) { return display::Sdl("the desktop window").GL_GetProcAddress(name); });
    graphics_ = std::make_unique<render::Graphics>(gl_, options.width, options.height);
    engine::Screen::Set(
        options.width, options.height, ScreenDpi(sdl_, options.height, height),
        options.safeArea.value_or(engine::Rect{0, 0, float(options.width), float(options.height)}));
    sdl_.StartTextInput();
  }

  ~WindowDisplay() override {
    audio_.reset();
    graphics_.reset();
    if (context_) sdl_.GL_DeleteContext(context_);
    if (window_) sdl_.DestroyWindow(window_);
    // SDL's video stays up for the rest of the process: quitting it unloads the GL driver, whose
    // lifetime allocations the leak checker would then report with no library to name them by.
  }

  render::Graphics& GetGraphics() override { return *graphics_; }
  const SdlLibrary& Sdl() const { return sdl_; }

  void Install(engine::Engine& engine) override {
    engine.AddSystem(std::make_unique<WindowEvents>(*this), engine::Phase::Input);
    graphics_->Install(engine);
    engine.AddSystem(std::make_unique<PresentStep>([this] { Present(); }), engine::Phase::Present);
    audio_->Install(engine);
  }

  // Window pixels (y down) to screen pixels (y up).
  engine::Vector2 ToScreen(int x, int y) const {
    int w = 1, h = 1;
    sdl_.GetWindowSize(window_, &w, &h);
    const auto& screen = *graphics_->Renderer().Screen();
    return {float(x) * screen.Width() / float(w), float(h - y) * screen.Height() / float(h)};
  }

 private:
  static const SdlLibrary& OpenSdl() {
    try {
      return display::Sdl("the desktop window");
    } catch (const std::runtime_error& e) {
      throw render::GraphicsUnavailable(e.what());
    }
  }

  [[noreturn]] void Fail(const std::string& what) {
    const std::string reason = sdl_.GetError();
    if (context_) sdl_.GL_DeleteContext(context_);
    if (window_) sdl_.DestroyWindow(window_);
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
    throw render::GraphicsUnavailable(what + ": " + reason);
  }

  // The screen texture into the window, and the swap. Nothing before the context is taken.
  void Present() {
    render::GlRenderer* made = graphics_->MadeRenderer();
    if (!made) return;
    render::GlRenderer& renderer = *made;
    int w = 1, h = 1;
    sdl_.GL_GetDrawableSize(window_, &w, &h);
    const Gl& gl = renderer.GetGl();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, renderer.ScreenFramebuffer());
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The screen texture holds its top row first: turned over into the window.
    gl.BlitFramebuffer(0, 0, renderer.ScreenWidth(), renderer.ScreenHeight(), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                       GL_LINEAR);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    sdl_.GL_SwapWindow(window_);
  }

  using Gl = render::Gl;
  const SdlLibrary& sdl_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  Gl gl_;
  std::unique_ptr<render::Graphics> graphics_;
  std::unique_ptr<AudioOutput> audio_ = std::make_unique<AudioOutput>(false);
};

void WindowEvents::Run(const engine::PhaseStep&) {
  const SdlLibrary& sdl = display_.Sdl();
  SDL_Event e;
  while (sdl.PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        engine::Application::Quit(0);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          pressed_ = true;
          Input::Queue(TouchEvent{0, TouchPhase::Began, display_.ToScreen(e.button.x, e.button.y)});
        }
        break;
      case SDL_MOUSEMOTION:
        if (pressed_)
          Input::Queue(TouchEvent{0, TouchPhase::Moved, display_.ToScreen(e.motion.x, e.motion.y)});
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && pressed_) {
          pressed_ = false;
          Input::Queue(TouchEvent{0, TouchPhase::Ended, display_.ToScreen(e.button.x, e.button.y)});
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!e.key.repeat) {
          std::string name = sdl.GetKeyName(e.key.keysym.sym);
          std::erase(name, ' ');
          if (engine::IsKeyName(name)) Input::Queue(engine::KeyEvent{std::move(name), e.type == SDL_KEYDOWN});
        }
        break;
      case SDL_TEXTINPUT:
        Input::Queue(engine::TextEvent{e.text.text});
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::unique_ptr<Display> Display::OpenWindow(const DisplayOptions& options) {
  return std::make_unique<WindowDisplay>(options);
}

}  // namespace keelson::display
