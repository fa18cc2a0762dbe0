#pragma once
// Shader programs by name. A shader is GLSL ES 3.00 source with the renderer's fixed inputs:
//   attributes  a_position (vec3, world space), a_uv (vec2), a_color (vec4)
//   uniforms    u_viewProjection (mat4); u_color (vec4, the material's colour); u_light2D and
//               u_light3D (vec4, the scene's light colours, see light.h) when used; one sampler2D per
//               name in `textures` — the first is the drawable's own texture ("_MainTex"), the others
//               come from the material, or else from the global textures of that name; any other
//               vec4 uniform a material sets by name (Material::SetVector), zero where it sets none
// Transparent shaders blend by alpha and are drawn after the opaque ones, back to front. The names
// the game's content uses are built in; a game or a test can register more. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace keelson::engine {

class Shader {
 public:
  Shader(std::string name, std::string vertexSource, std::string fragmentSource, bool transparent,
         std::vector<std::string> textures = {"_MainTex"})
      : name_(std::move(name)),
        vertexSource_(std::move(vertexSource)),
        fragmentSource_(std::move(fragmentSource)),
        textures_(std::move(textures)),
        transparent_(transparent) {}

  const std::string& Name() const { return name_; }
  const std::string& VertexSource() const { return vertexSource_; }
  const std::string& FragmentSource() const { return fragmentSource_; }
  const std::vector<std::string>& TextureNames() const { return textures_; }
  bool Transparent() const { return transparent_; }

  // The registered shader of that name, or null.
  static std::shared_ptr<const Shader> Find(std::string_view name);
  // Adds a shader or replaces the one of its name.
  static void Register(std::shared_ptr<const Shader> shader);

 private:
  std::string name_, vertexSource_, fragmentSource_;
  std::vector<std::string> textures_;
  bool transparent_;
};

}  // namespace keelson::engine
