/*
 * Fills one process-wide table of SDL2 functions by looking each up in the shared library on first
 * use. Callers then go through the table, so the program starts without SDL2 installed.
 */
#include "platform/display/sdl_library.h"

#include "platform/engine/shared_library.h"

namespace keelson::display {

const SdlLibrary& Sdl(const std::string& user) {
  // If the lambda throws, the static stays uninitialised, so the next call runs it again with its
  // own `user`.
  static const SdlLibrary sdl = [&] {
    const engine::SharedLibrary library("libSDL2-2.0.so.0", user);
// Builds field and symbol from one name: GetError is filled from "SDL_GetError". Designated
// initialisers must keep the struct's declaration order.
#define KEELSON_SDL(name) .name = library.Get<decltype(SdlLibrary::name)>("SDL_" #name)
    return SdlLibrary{
        KEELSON_SDL(GetError), KEELSON_SDL(InitSubSystem), KEELSON_SDL(QuitSubSystem),
        KEELSON_SDL(SetHintWithPriority), KEELSON_SDL(ResetHint), KEELSON_SDL(GetCurrentVideoDriver),
        KEELSON_SDL(GetDesktopDisplayMode), KEELSON_SDL(GetDisplayDPI), KEELSON_SDL(CreateWindow),
        KEELSON_SDL(DestroyWindow), KEELSON_SDL(GetWindowSize), KEELSON_SDL(GL_SetAttribute),
        KEELSON_SDL(GL_CreateContext), KEELSON_SDL(GL_DeleteContext), KEELSON_SDL(GL_SetSwapInterval),
        KEELSON_SDL(GL_GetProcAddress), KEELSON_SDL(GL_GetDrawableSize), KEELSON_SDL(GL_SwapWindow),
        KEELSON_SDL(StartTextInput), KEELSON_SDL(PollEvent), KEELSON_SDL(GetKeyName),
        KEELSON_SDL(OpenAudioDevice), KEELSON_SDL(CloseAudioDevice), KEELSON_SDL(PauseAudioDevice),
        KEELSON_SDL(LockAudioDevice), KEELSON_SDL(UnlockAudioDevice)};
#undef KEELSON_SDL
  }();
  return sdl;
}

}  // namespace keelson::display
