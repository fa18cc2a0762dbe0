/*
 * Looks up each listed OpenGL ES entry point through the given resolver and throws at the first
 * name that comes back null.
 */
#include "platform/render/gl_api.h"

#include <stdexcept>

namespace keelson::render {

void Gl::Load(void* (*resolve)(const char* name)) {
#define KEELSON_GL_LOAD(name)                                   \
  name = reinterpret_cast<decltype(name)>(resolve("gl" #name)); \
  if (!name) throw std::runtime_error("the OpenGL ES 3.0 driver has no entry point gl" #name);
  KEELSON_GL_FUNCTIONS(KEELSON_GL_LOAD)
#undef KEELSON_GL_LOAD
}

}  // namespace keelson::render
