#pragma once
// The world components as scene descriptions name them, each with the fields it declares.
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::world {

void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::world
