#pragma once
// A camera draws the renderers whose object's layer is in its culling mask. A base camera clears and
// draws into its target (a render texture, or the screen when it has none), then the overlay cameras
// of its stack draw over that picture in stack order, each clearing only depth. Base cameras draw in
// order of `depth`, lowest first. The camera looks along its object's +z; y is up.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/matrix.h"
#include "platform/engine/render_texture.h"

namespace keelson::engine {

enum class CameraRenderType : uint8_t { Base, Overlay };
enum class CameraClearFlags : uint8_t { SolidColor, DepthOnly, Nothing };

class Camera : public Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5;  // half the view's height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  uint32_t cullingMask = 0xffffffffu;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  CameraRenderType renderType = CameraRenderType::Base;
  std::shared_ptr<RenderTexture> targetTexture;
  // Overlay cameras drawn over this one, in order; destroyed ones are skipped.
  std::vector<Handle<Component>> cameraStack;
  bool IsOverlay() const { return renderType == CameraRenderType::Overlay; }
  void SetOverlay(bool overlay) { renderType = overlay ? CameraRenderType::Overlay : CameraRenderType::Base; }
  static constexpr auto kFields =
      Fields(Field("orthographic", &Camera::orthographic,
                   "Whether the view is orthographic rather than perspective"),
             Field("orthographicSize", &Camera::orthographicSize,
                   "Half the orthographic view's height in world units"),
             Field("fieldOfView", &Camera::fieldOfView, "The perspective view's vertical angle in degrees"),
             Field("depth", &Camera::depth, "Base cameras draw in order of depth, lowest first"),
             Field("cullingMask", &Camera::cullingMask, "The layers drawn, one bit per layer"),
             Field("backgroundColor", &Camera::backgroundColor, "The colour a base camera clears to"),
             Field("isOverlay", &Camera::IsOverlay, &Camera::SetOverlay,
                   "Whether the camera draws over a base camera's picture from its stack"));

  Camera* StackedCamera(size_t index) const;
  // Puts `overlay` at the front of the stack, so that the last one added draws first. A camera on
  // its own stack would draw over itself: throws std::invalid_argument.
  void AddToStackFront(Camera& overlay);
  bool SeesLayer(int32_t layer) const { return (cullingMask >> layer) & 1u; }

  Matrix4x4 WorldToCameraMatrix() const;
  Matrix4x4 ProjectionMatrix(float aspect) const;
  // Distance in front of the camera along its view direction.
  float DepthOf(Vector3 worldPosition) const;
};

}  // namespace keelson::engine
