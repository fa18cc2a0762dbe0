#pragma once
// The UI's scene components as scene descriptions name them, each with the fields it declares.
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::ui {

void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::ui
