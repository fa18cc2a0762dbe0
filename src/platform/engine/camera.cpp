/*
 * Derives a camera's view matrix, projection matrix and point depths from its owner's transform
 * and its own fields, and looks up and extends its overlay stack.
 */
#include "platform/engine/camera.h"

#include <stdexcept>

#include "platform/engine/scene_object.h"

namespace keelson::engine {

Camera* Camera::StackedCamera(size_t index) const {
  // Null past the end, and for an entry that is gone or is not a camera.
  return index < cameraStack.size() ? dynamic_cast<Camera*>(cameraStack[index].Get()) : nullptr;
}

void Camera::AddToStackFront(Camera& overlay) {
  if (&overlay == this)
    throw std::invalid_argument("the camera on '" + Owner().Name() + "' cannot be on its own stack");
  cameraStack.insert(cameraStack.begin(), overlay.GetHandle());
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
  const Transform& t = Owner().GetTransform();
  // The GPU looks along -z; the camera along its +z.
  Matrix4x4 flip;
  flip.m[10] = -1;
  // Only position and rotation go in, so the owner's scale never affects the view.
  return flip * Matrix4x4::InverseRigid(t.Position(), t.Rotation());
}

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
  if (!orthographic) return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
  // Size 5 at aspect 2 spans -10 to 10 across and -5 to 5 up.
  const float h = orthographicSize, w = orthographicSize * aspect;
  return Matrix4x4::Orthographic(-w, w, -h, h, nearClipPlane, farClipPlane);
}

float Camera::DepthOf(Vector3 p) const {
  const Transform& t = Owner().GetTransform();
  const Vector3 forward = t.Rotation().Rotate({0, 0, 1});
  const Vector3 d = p - t.Position();
  // Negative behind the camera; view-space z is this value negated.
  return d.x * forward.x + d.y * forward.y + d.z * forward.z;
}

}  // namespace keelson::engine
