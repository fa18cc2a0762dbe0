#pragma once
// CameraManager: the one owner of the scene's base camera and its stack of overlay cameras. It sits
// on the base camera's object and takes that camera when it is made (or, when the camera is added
// after it, when first used), so the followers that stack their cameras find it whatever order their
// start steps run in. A manager made afresh by Instance has no camera of its own: stacking on it
// fails with an error that says so. The stack holds weak handles; destroyed cameras are skipped when
// drawing. Main thread only.
#include "core/scene_singleton.h"
#include "platform/engine/camera.h"
#include "platform/engine/handle.h"

class CameraManager : public SceneSingleton<CameraManager> {
 public:
  keelson::engine::Handle<keelson::engine::Camera> myCamera;

  // Makes `overlayCamera` an overlay and puts it at the front of the base camera's stack; a second
  // call with the same camera adds it again. Null does nothing. Throws when there is no base camera
  // or when `overlayCamera` is the base camera itself.
  void AddCameraToStack(keelson::engine::Camera* overlayCamera);

 protected:
  void Init() override;
  void OnStart() override;

 private:
  keelson::engine::Camera& BaseCamera();
};
