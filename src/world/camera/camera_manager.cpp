/*
 * Looks up the base camera on its own object and stacks overlay cameras on it. Init leaves the
 * handle empty when it finds no camera, so BaseCamera can try again on each use before it throws.
 */
#include "world/camera/camera_manager.h"

#include <stdexcept>

#include "platform/engine/scene_object.h"

using keelson::engine::Camera;

void CameraManager::Init() {
  if (Camera* own = Owner().GetComponent<Camera>()) myCamera = keelson::engine::HandleOf(*own);
}

void CameraManager::OnStart() {
  if (!myCamera) Init();
}

Camera& CameraManager::BaseCamera() {
  if (!myCamera) Init();
  Camera* base = myCamera.Get();
  if (!base)
    throw std::runtime_error("CameraManager on '" + Owner().Name() +
                             "' has no camera to stack cameras on: put it on the base camera's object");
  return *base;
}

void CameraManager::AddCameraToStack(Camera* overlayCamera) {
  if (!overlayCamera) return;
  BaseCamera().AddToStackFront(*overlayCamera);  // refuses the base camera before anything changes
  // Set only after stacking succeeded, so a throw leaves the render type unchanged.
  overlayCamera->renderType = keelson::engine::CameraRenderType::Overlay;
}
