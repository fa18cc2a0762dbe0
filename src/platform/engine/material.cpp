/*
 * Implements the material's checked setters and the by-name global textures. The globals live in
 * two function-local tables, one of textures and one of the frame each name was last asked for;
 * Get reads the first and writes the second.
 */
#include "platform/engine/material.h"

#include "platform/engine/draw_changes.h"
#include "platform/engine/time.h"

namespace keelson::engine {

std::shared_ptr<Material> Material::FromShaderName(std::string_view shaderName) {
  auto shader = Shader::Find(shaderName);
  if (!shader) throw std::invalid_argument("no shader named '" + std::string(shaderName) + "'");
  return std::make_shared<Material>(std::move(shader));
}

// Null is refused before the assignment, so the old shader stays in place and GetShader can always
// dereference.
void Material::SetShader(std::shared_ptr<const Shader> shader) {
  if (!shader) throw std::invalid_argument("a material needs a shader");
  shader_ = std::move(shader);
  DrawChanges::Note();  // its renderers may move between opaque and transparent
}

std::shared_ptr<const Texture> Material::GetTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

// Null removes the entry instead of storing it, so a name in the map always has a texture.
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
auto& Asked() {
  static std::map<std::string, int64_t, std::less<>> frames;
  return frames;
}
}  // namespace

void Set(const std::string& name, std::shared_ptr<const Texture> texture) {
  if (texture)
    Table()[name] = std::move(texture);
  else
    Table().erase(name);
}

// The ask is recorded before the lookup, so a name with no texture is noted too. Only a name's
// first ask builds a string for the key.
std::shared_ptr<const Texture> Get(std::string_view name) {
  auto asked = Asked().find(name);
  if (asked == Asked().end()) asked = Asked().emplace(std::string(name), 0).first;
  asked->second = Time::FrameCount();
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second;
}

int64_t LastAsked(std::string_view name) {
  const auto it = Asked().find(name);
  return it == Asked().end() ? -1 : it->second;
}

void Clear() {
  Table().clear();
  Asked().clear();
}
}  // namespace GlobalTextures

}  // namespace keelson::engine
