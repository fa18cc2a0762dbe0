#pragma once
// The 2D physics components as scene descriptions name them, each with the fields it declares.
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::physics2d {

void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::physics2d
