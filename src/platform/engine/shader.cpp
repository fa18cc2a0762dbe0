// The registry and the built-in shaders: sprites unlit (the default, for UI and text) and lit by the
// 2D light, an opaque sprite, the game's character shaders (opaque, lit by the 3D light, the battle
// look warmed toward red), the screen copy and its blur.
#include "platform/engine/shader.h"

#include <map>

namespace keelson::engine {
namespace {

constexpr const char* kSpriteVertex = R"(#version 300 es
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 u_viewProjection;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

// What every built-in fragment shader starts with: the sprite's texture, vertex colour and tint.
constexpr const char* kFragmentHead = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _MainTex;
uniform vec4 u_color;
uniform vec4 u_light2D;
uniform vec4 u_light3D;
out vec4 fragColor;
)";

constexpr const char* kSpriteMain = R"(
void main() { fragColor = texture(_MainTex, v_uv) * v_color * u_color; }
)";

constexpr const char* kLit2DMain = R"(
void main() {
  vec4 c = texture(_MainTex, v_uv) * v_color * u_color;
  fragColor = vec4(c.rgb * u_light2D.rgb, c.a);
}
)";

constexpr const char* kCharacterMain = R"(
void main() {
  vec4 c = texture(_MainTex, v_uv) * v_color * u_color;
  fragColor = vec4(c.rgb * u_light3D.rgb, c.a);
}
)";

constexpr const char* kBattleMain = R"(
void main() {
  vec4 c = texture(_MainTex, v_uv) * v_color * u_color;
  vec3 warm = mix(c.rgb, vec3(1.0, 0.25, 0.15), 0.4);
  fragColor = vec4(warm * u_light3D.rgb, c.a);
}
)";

// One direction of a separable Gaussian: _BlurStep.xy is one tap's step in texels of the texture read,
// _BlurStep.z the taps each side (at most 32; 0 copies), _BlurStep.w exp(-1 / (2 sigma^2)). Each weight
// comes from the one before by a product (w(i+1) / w(i) = a^(2i+1)): no exp per tap, which llvmpipe
// pays dearly for.
constexpr const char* kBlurMain = R"(
uniform vec4 _BlurStep;
void main() {
  vec2 step = _BlurStep.xy / vec2(textureSize(_MainTex, 0));
  int taps = min(int(_BlurStep.z), 32);
  float a = _BlurStep.w;
  float w = 1.0, ratio = a;
  vec4 sum = texture(_MainTex, v_uv);
  float total = 1.0;
  for (int i = 1; i <= taps; ++i) {
    w *= ratio;
    ratio *= a * a;
    sum += (texture(_MainTex, v_uv + step * float(i)) + texture(_MainTex, v_uv - step * float(i))) * w;
    total += 2.0 * w;
  }
  fragColor = sum / total * v_color * u_color;
}
)";

std::map<std::string, std::shared_ptr<const Shader>, std::less<>> BuiltIns() {
  std::map<std::string, std::shared_ptr<const Shader>, std::less<>> shaders;
  auto add = [&](const char* name, const char* main, bool transparent) {
    shaders[name] = std::make_shared<Shader>(name, kSpriteVertex, std::string(kFragmentHead) + main, transparent);
  };
  add("Sprites/Default", kSpriteMain, true);
  add("Sprites/Lit", kLit2DMain, true);
  add("Sprites/Opaque", kSpriteMain, false);
  add("KS/MainCharactor", kCharacterMain, false);
  add("KS/battelCharactor", kBattleMain, false);
  add("Hidden/BasicBlit", kSpriteMain, false);
  add("Hidden/Blur", kBlurMain, false);
  return shaders;
}

auto& Registry() {
  static auto shaders = BuiltIns();
  return shaders;
}

}  // namespace

std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
  auto& shaders = Registry();
  auto it = shaders.find(name);
  return it == shaders.end() ? nullptr : it->second;
}

void Shader::Register(std::shared_ptr<const Shader> shader) {
  Registry()[shader->Name()] = std::move(shader);
}

}  // namespace keelson::engine
