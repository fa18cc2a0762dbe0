#pragma once
// What the UI holds at one moment: the registered packages, what is on the active stage's root and the
// tweens that run. ReleaseAdded takes away what was added after it, so that a script environment that
// ends (a restart under --watch) leaves neither its packages registered, nor its screens on the root,
// nor its tweens calling into a script that is gone.
// What a scene's UI panel shows stays: the panel's scene outlives the script, and the panel owns
// that UI. Main thread only.
#include <memory>
#include <vector>

#include "platform/tween/tween.h"
#include "platform/ui/object.h"
#include "platform/ui/package.h"

namespace keelson::ui {

class UiSnapshot {
 public:
  static UiSnapshot Take();
  void ReleaseAdded() const;

 private:
  std::vector<std::weak_ptr<Package>> packages_;
  std::vector<std::weak_ptr<Object>> onRoot_;
  std::vector<std::weak_ptr<tween::Tween>> tweens_;
};

}  // namespace keelson::ui
