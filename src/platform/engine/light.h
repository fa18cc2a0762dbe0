#pragma once
// Lights as the built-in shaders see them: the 2D scene is lit by its global 2D lights and the 3D
// scene by its lights, each as one colour, the sum of colour × intensity over the lights that are
// active and enabled. With no light of a kind, that kind is lit white, so content that has no lights
// is drawn as it is. Shaders read the colours as the uniforms u_light2D and u_light3D.
#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/math.h"

namespace keelson::engine {

class Light2D : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  static constexpr auto kFields = Fields(
      Field("color", &Light2D::color, "Its colour; the scene's light is the sum of colour times intensity"),
      Field("intensity", &Light2D::intensity, "How strongly it lights"));
};

class Light : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  static constexpr auto kFields = Fields(
      Field("color", &Light::color, "Its colour; the scene's light is the sum of colour times intensity"),
      Field("intensity", &Light::intensity, "How strongly it lights"));
};

struct SceneLighting {
  Color light2D{1, 1, 1, 1};
  Color light3D{1, 1, 1, 1};
};

}  // namespace keelson::engine
