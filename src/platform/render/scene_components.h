#pragma once
// The engine's components as scene descriptions name them, each with the fields it declares.
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::render {

void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::render
