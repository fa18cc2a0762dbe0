#pragma once
// The OpenGL ES 3.0 entry points the renderer calls, loaded at run time from whoever made the context
// (EGL headless, SDL in a window), so the host starts without the GPU libraries and says what is
// missing instead of failing to load.
#include <GLES3/gl3.h>

#include <string>

namespace keelson::render {

#define KEELSON_GL_FUNCTIONS(X)                                                                              \
  X(ActiveTexture)                                                                                           \
  X(AttachShader)                                                                                            \
  X(BindAttribLocation) X(BindBuffer) X(BindFramebuffer) X(BindRenderbuffer) X(BindTexture)                  \
      X(BindVertexArray) X(BlendFuncSeparate) X(BufferData) X(BufferSubData) X(CheckFramebufferStatus)       \
          X(Clear) X(ClearColor) X(ClearDepthf) X(CompileShader) X(CreateProgram) X(CreateShader)            \
              X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram) X(DeleteRenderbuffers) X(DeleteShader) \
                  X(DeleteTextures) X(DeleteVertexArrays) X(DepthFunc) X(DepthMask) X(Disable) X(DrawArrays) \
                      X(DrawElements) X(Enable) X(EnableVertexAttribArray) X(Finish)                         \
                          X(FramebufferRenderbuffer) X(FramebufferTexture2D) X(GenBuffers)                   \
                              X(GenFramebuffers) X(GenRenderbuffers) X(GenTextures) X(GenVertexArrays)       \
                                  X(GetError) X(GetIntegerv) X(GetProgramInfoLog) X(GetProgramiv)            \
                                      X(GetShaderInfoLog) X(GetShaderiv) X(GetString) X(GetUniformLocation)  \
                                          X(LinkProgram) X(PixelStorei) X(ReadPixels) X(RenderbufferStorage) \
                                              X(Scissor) X(ShaderSource) X(TexImage2D) X(TexParameteri)      \
                                                  X(TexSubImage2D) X(Uniform1i) X(Uniform4f)                 \
                                                      X(UniformMatrix4fv) X(UseProgram)                      \
                                                          X(VertexAttribPointer) X(Viewport)                 \
                                                              X(BlitFramebuffer) X(ReadBuffer) X(Flush)

struct Gl {
#define KEELSON_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
  KEELSON_GL_FUNCTIONS(KEELSON_GL_MEMBER)
#undef KEELSON_GL_MEMBER
  // Set by the table that draws nothing (no_driver_gl.h): there are no pixels to read back.
  bool drawsNothing = false;

  // Fills every entry from `resolve` ("glBindTexture" -> address). Throws naming the first missing one.
  void Load(void* (*resolve)(const char* name));
};

}  // namespace keelson::render
