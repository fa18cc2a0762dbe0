/*
 * Builds a GL function table that needs no driver: calls return zero or nothing, except the few
 * whose answers the renderer depends on, which are replaced by small functions here. The table is
 * made once and shared.
 */
#include "platform/render/no_driver_gl.h"

#include <type_traits>

namespace keelson::render {
namespace {

template <class F>
struct Accept;
template <class R, class... A>
struct Accept<R (*)(A...)> {
  static R Call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// Names start at 1: 0 is "no object" to GL and to the renderer's bookkeeping.
GLuint g_lastName = 0;
// Textures, buffers, programs and shaders share one counter: after name 5, a request for three
// gives 6, 7 and 8.
void GenNames(GLsizei count, GLuint* names) {
  for (GLsizei i = 0; i < count; ++i) names[i] = ++g_lastName;
}
GLuint NewName() { return ++g_lastName; }
GLuint NewShader(GLenum) { return ++g_lastName; }
void Succeeded(GLuint, GLenum, GLint* value) { *value = GL_TRUE; }
void Integer(GLenum name, GLint* value) {
  *value = name == GL_MAX_TEXTURE_SIZE ? kNoDriverMaxTextureSize : 0;
}
GLenum Complete(GLenum) { return GL_FRAMEBUFFER_COMPLETE; }
const GLubyte* Named(GLenum) { return reinterpret_cast<const GLubyte*>("none"); }

Gl Make() {
  Gl gl;
#define KEELSON_GL_ACCEPT(name) gl.name = &Accept<decltype(gl.name)>::Call;
  // Fills every entry first; the assignments below then override some, so they must stay after it.
  KEELSON_GL_FUNCTIONS(KEELSON_GL_ACCEPT)
#undef KEELSON_GL_ACCEPT
  gl.GenTextures = gl.GenBuffers = gl.GenFramebuffers = gl.GenRenderbuffers = gl.GenVertexArrays = &GenNames;
  gl.CreateProgram = &NewName;
  gl.CreateShader = &NewShader;
  gl.GetShaderiv = gl.GetProgramiv = &Succeeded;
  gl.GetIntegerv = &Integer;
  gl.CheckFramebufferStatus = &Complete;
  gl.GetString = &Named;
  gl.drawsNothing = true;
  return gl;
}

}  // namespace

const Gl& NoDriverGl() {
  static const Gl gl = Make();
  return gl;
}

}  // namespace keelson::render
