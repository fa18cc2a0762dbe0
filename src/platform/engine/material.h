#pragma once
// A material: a shader with its colour, the textures it samples besides the drawable's own and the
// vec4 uniforms it sets by name (a shader without a uniform of that name ignores it). Shared
// by the renderers that hold it; a renderer's own instance is a copy (Renderer::GetMaterial).
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/shader.h"
#include "platform/engine/texture.h"

namespace keelson::engine {

class Material {
 public:
  explicit Material(std::shared_ptr<const Shader> shader) : shader_(std::move(shader)) {
    if (!shader_) throw std::invalid_argument("a material needs a shader");
  }
  // Throws when no shader of that name is registered.
  static std::shared_ptr<Material> FromShaderName(std::string_view shaderName);

  const Shader& GetShader() const { return *shader_; }
  const std::shared_ptr<const Shader>& ShaderPtr() const { return shader_; }
  void SetShader(std::shared_ptr<const Shader> shader);

  Color GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }

  // A texture the shader samples under `name`; null when the material does not set it.
  std::shared_ptr<const Texture> GetTexture(const std::string& name) const;
  void SetTexture(const std::string& name, std::shared_ptr<const Texture> texture);

  void SetVector(const std::string& name, Vector4 value) { vectors_[name] = value; }
  const std::map<std::string, Vector4, std::less<>>& Vectors() const { return vectors_; }

 private:
  std::shared_ptr<const Shader> shader_;
  Color color_{1, 1, 1, 1};
  std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
  std::map<std::string, Vector4, std::less<>> vectors_;
};

// Textures every shader can sample by name (a material's own texture of that name comes first).
namespace GlobalTextures {
void Set(const std::string& name, std::shared_ptr<const Texture> texture);
std::shared_ptr<const Texture> Get(std::string_view name);
// The frame (Time::FrameCount) in which Get last asked for the name, set or not; -1 when never.
int64_t LastAsked(std::string_view name);
void Clear();
}  // namespace GlobalTextures

}  // namespace keelson::engine
