#pragma once
// The OpenGL ES table of `--renderer none`: every entry point accepts its call and draws nothing, so
// the renderer runs its whole frame (cameras, sorting, quads, passes, temporaries, the UI's commands)
// with no graphics library loaded. Names are handed out and counted as a driver's would be, shaders
// always compile, framebuffers are complete and the largest texture is kNoDriverMaxTextureSize. What
// would read pixels back is refused by the renderer before it gets here (Gl::drawsNothing).
#include "platform/render/gl_api.h"

namespace keelson::render {

inline constexpr int kNoDriverMaxTextureSize = 8192;

const Gl& NoDriverGl();

}  // namespace keelson::render
