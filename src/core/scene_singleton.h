#pragma once
// SceneSingleton<T>: a scene component that exists once for the whole run. First use creates it on an
// object named after T, under the shared root object "Boot", and it survives scene changes. One
// placed in a scene by hand is found and used where it is.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/find.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

template <class T>
class SceneSingleton : public keelson::engine::Component {
 public:
  static T* Instance() {
    using namespace keelson::engine;
    if (T* existing = mInstance.Get()) return existing;
    T* found = FindActiveComponent<T>();
    mInstance = found ? found->template GetTypedHandle<T>() : Handle<T>();
    if (!found) {
      SceneObject& object = SceneObject::Create(SimpleTypeName<T>());
      T& created = object.AddComponent<T>();  // runs the creation step
      mInstance = created.template GetTypedHandle<T>();
      SceneObject* boot = SceneObject::Find("Boot");
      if (!boot) {
        boot = &SceneObject::Create("Boot");
        boot->MarkSurviveSceneChanges();
      }
      object.SetParent(boot);
    }
    return mInstance.Get();
  }

  // Does nothing: `X::Instance()->Startup()` brings the singleton into being at a chosen moment.
  void Startup() {}

  // Dispose, forget the instance, and destroy this object at the end of the frame.
  void DestroySelf() {
    Dispose();
    mInstance = {};
    Owner().Destroy();
  }

  virtual void Dispose() {}

 protected:
  SceneSingleton() = default;
  virtual void Init() {}

  // The creation step. Derived types extend Init, not this.
  void OnCreate() final {
    if (!mInstance) mInstance = this->template GetTypedHandle<T>();
    Owner().MarkSurviveSceneChanges();
    Init();
  }

  template <class U>
  keelson::engine::Handle<U> GetTypedHandle() const {
    return keelson::engine::HandleOf(static_cast<const U&>(*this));
  }

 private:
  static inline keelson::engine::Handle<T> mInstance;
};
