#include "platform/engine/material.h"

#include "platform/engine/draw_changes.h"

namespace keelson::engine {

std::shared_ptr<Material> Material::FromShaderName(std::string_view shaderName) {
  auto shader = Shader::Find(shaderName);
  if (!shader) throw std::invalid_argument("no shader named '" + std::string(shaderName) + "'");
  return std::make_shared<Material>(std::move(shader));
}

void Material::SetShader(std::shared_ptr<const Shader> shader) {
  if (!shader) throw std::invalid_argument("a material needs a shader");
  shader_ = std::move(shader);
  DrawChanges::Note();  // its renderers may move between opaque and transparent
}

std::shared_ptr<const Texture> Material::GetTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

void Material::SetTexture(const std::string& name, std::shared_ptr<const Texture> texture) {
  if (texture)
    textures_[name] = std::move(texture);
  else
    textures_.erase(name);
}

namespace GlobalTextures {
namespace {
auto& Table() {
  static std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures;
  return textures;
}
}  // namespace

void Set(const std::string& name, std::shared_ptr<const Texture> texture) {
  if (texture)
    Table()[name] = std::move(texture);
  else
    Table().erase(name);
}

std::shared_ptr<const Texture> Get(std::string_view name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second;
}

void Clear() { Table().clear(); }
}  // namespace GlobalTextures

}  // namespace keelson::engine
