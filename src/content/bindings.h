#pragma once
// The content layer's script-visible types: `Keelson.ResourceManager` and the loaded assets it hands
// out ("Engine.Asset" and its kinds, "Engine.SceneInstance"). Tasks reach scripts as promises.
#include <string>

#include "platform/engine/task.h"

namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterContentTypes(keelson::js::TypeRegistry& registry);

// ResourceManager.PreloadJS fills the script host's module cache, which lives in the layer above this
// one; the script host hands its preload in before it creates an environment. Until it has, the member
// fails with an error saying so.
using PreloadJSFunction = keelson::engine::Task<bool> (*)(std::string jsLabel);
void SetPreloadJS(PreloadJSFunction preload);

}  // namespace Keelson
