// The floor under the host's start with the GPU: a plain program that makes the host's context (EGL's
// surfaceless display, OpenGL ES 3.0), a screen target of the host's kind (RGBA8 colour, 32-bit float
// depth), compiles the shaders the host's first frame of an empty bundle compiles (the renderer's own
// sources), draws one quad with each, presents the frame as the headless host does (a flush) and
// exits. bench/startup_compare.py runs it beside the host.
//   build/bench/bench/startup_gpu_floor [width height]
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine/shader.h"

namespace {

// The shaders an empty bundle's first frame uses: the UI's and the text's quads.
constexpr const char* kFirstFrameShaders[] = {"Sprites/Default"};

// Ends the process with status 1. Being noreturn, it lets the checks in Program and main stand as
// plain guards: the code after each may take the call it tested as successful.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "startup_gpu_floor: %s\n", what);
  std::exit(1);
}

// Needs a current context. A stage that does not compile or a program that does not link ends the
// process in Fail, so the caller gets a linked program, which it then owns.
GLuint Program(const keelson::engine::Shader& shader) {
  const GLuint program = glCreateProgram();
  for (GLenum kind : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}) {
    const GLuint stage = glCreateShader(kind);
    const char* text =
        (kind == GL_VERTEX_SHADER ? shader.VertexSource() : shader.FragmentSource()).c_str();
    // The null length array makes GL read the text up to its terminating zero. GL copies it, so
    // the pointer is not needed after this call.
    glShaderSource(stage, 1, &text, nullptr);
    glCompileShader(stage);
    GLint ok = 0;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
    if (!ok) Fail("a shader does not compile");
    glAttachShader(program, stage);
    // Only marks the stage for deletion: it stays alive while attached to the program.
    glDeleteShader(stage);
  }
  // Locations take effect at the next link, so they are bound before glLinkProgram. 0, 1 and 2
  // must match the vertex attributes main sets up.
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_uv");
  glBindAttribLocation(program, 2, "a_color");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) Fail("a program does not link");
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  // The size is taken only when both numbers are given: "800 600" gives 800 x 600, while "800"
  // alone leaves 640 x 1386.
  const int width = argc > 2 ? std::atoi(argv[1]) : 640, height = argc > 2 ? std::atoi(argv[2]) : 1386;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) Fail("EGL offers no platform displays");
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) Fail("no surfaceless display");
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display, configAttributes, &config, 1, &count))
    Fail("no OpenGL ES 3.0");
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  // eglChooseConfig can succeed and match nothing, so the count decides: at 0 the context is made
  // without a config.
  EGLContext context =
      eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
  // With no surface there is no default framebuffer to draw to, hence the framebuffer object built
  // below, which stays bound through the draws.
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    Fail("no current OpenGL ES 3.0 context");

  GLuint target = 0, depth = 0, framebuffer = 0, texture = 0, array = 0, buffer = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Fail("the screen target is incomplete");

  // A white texel, as the renderer's untextured quads sample.
  const unsigned char white[4] = {255, 255, 255, 255};
  // Binding this texture also takes the screen target off texture unit 0, so the draws do not
  // sample the image they render into.
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter wants mipmaps. With level 0 alone the texture would be incomplete
  // and would not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // Tightly packed to 24 bytes: position at 0, u and v at 12, colour at 20. The attribute pointers
  // below rely on this layout.
  struct Vertex {
    float x, y, z, u, v;
    unsigned char r, g, b, a;
  };
  const Vertex quad[6] = {{-1, -1, 0, 0, 0, 40, 40, 40, 255}, {1, -1, 0, 1, 0, 40, 40, 40, 255},
                          {1, 1, 0, 1, 1, 40, 40, 40, 255},   {-1, -1, 0, 0, 0, 40, 40, 40, 255},
                          {1, 1, 0, 1, 1, 40, 40, 40, 255},   {-1, 1, 0, 0, 1, 40, 40, 40, 255}};
  glGenVertexArrays(1, &array);
  glBindVertexArray(array);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // The pointer calls capture the buffer bound at that moment, so the bind must come first.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  // Normalized: a byte of 40 reaches the shader as 40 / 255, about 0.157, and 255 as 1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, r)));

  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  // Depth is left uncleared, as the depth test is never enabled here.
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1 gives
  // 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (const char* name : kFirstFrameShaders) {
    const auto shader = keelson::engine::Shader::Find(name);
    const GLuint program = Program(*shader);
    glUseProgram(program);
    // glUniform calls act on the program in use, so glUseProgram comes first. A name the program
    // lacks gives location -1, which GL ignores.
    glUniformMatrix4fv(glGetUniformLocation(program, "u_viewProjection"), 1, GL_FALSE, identity);
    glUniform4f(glGetUniformLocation(program, "u_color"), 1, 1, 1, 1);
    glUniform1i(glGetUniformLocation(program, "_MainTex"), 0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  }
  // Hands the queued commands over without waiting for them to finish, as glFinish would.
  glFlush();  // the headless host's present

  // A context that is still current would only be marked for destruction, so it is released first.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  return 0;
}
