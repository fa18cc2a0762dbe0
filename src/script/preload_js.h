#pragma once
// The cache half of ResourceManager.PreloadJS: every text asset of a label into JsManager's jscache,
// keyed by asset name + ".js".
#include <string>

#include "platform/engine/task.h"

namespace Keelson {

// False when the label's load yields nothing (cache untouched). Two assets of the same name fail with
// an error naming the key; the cache then holds what came before it and the load is kept.
keelson::engine::Task<bool> PreloadJS(std::string jsLabel);

}  // namespace Keelson
