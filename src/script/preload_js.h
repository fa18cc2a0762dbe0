#pragma once
// The cache half of ResourceManager.PreloadJS: every text asset of a label into JsManager's jscache,
// keyed by its folder relative to the content root, its asset name and ".js" ("ui/launch.js"; a
// script at the top level keeps the flat key "bundle.js").
#include <string>

#include "platform/assets/assets.h"
#include "platform/engine/task.h"

namespace Keelson {

std::string ScriptCacheKey(const keelson::assets::TextAsset& asset);

// False when the label's load yields nothing (cache untouched). Two assets with one key fail with an
// error naming it; the cache then holds what came before it and the load is kept.
keelson::engine::Task<bool> PreloadJS(std::string jsLabel);

}  // namespace Keelson
