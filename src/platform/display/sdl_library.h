#pragma once
// SDL2, opened the first time the desktop window or the sound needs it (engine::SharedLibrary says why
// it is not linked). Only the functions the front-ends call.
#include <SDL.h>

#include <string>

namespace keelson::display {

struct SdlLibrary {
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_SetHintWithPriority) SetHintWithPriority;
  decltype(&SDL_ResetHint) ResetHint;
  // Video
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&SDL_GetDesktopDisplayMode) GetDesktopDisplayMode;
  decltype(&SDL_GetDisplayDPI) GetDisplayDPI;
  decltype(&SDL_CreateWindow) CreateWindow;
  decltype(&SDL_DestroyWindow) DestroyWindow;
  decltype(&SDL_GetWindowSize) GetWindowSize;
  decltype(&SDL_GL_SetAttribute) GL_SetAttribute;
  decltype(&SDL_GL_CreateContext) GL_CreateContext;
  decltype(&SDL_GL_DeleteContext) GL_DeleteContext;
  decltype(&SDL_GL_SetSwapInterval) GL_SetSwapInterval;
  decltype(&SDL_GL_GetProcAddress) GL_GetProcAddress;
  decltype(&SDL_GL_GetDrawableSize) GL_GetDrawableSize;
  decltype(&SDL_GL_SwapWindow) GL_SwapWindow;
  decltype(&SDL_StartTextInput) StartTextInput;
  decltype(&SDL_PollEvent) PollEvent;
  decltype(&SDL_GetKeyName) GetKeyName;
  // Audio
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_LockAudioDevice) LockAudioDevice;
  decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice;
};

// The process's SDL2, opened on the first call. Throws std::runtime_error naming the library and
// `user` (what needs it) when it cannot be opened; a later call tries again.
const SdlLibrary& Sdl(const std::string& user);

}  // namespace keelson::display
