#pragma once
// The world components' script-visible types: the joystick, the boat, the cameras and the weather.
namespace keelson::js {
class TypeRegistry;
}

namespace keelson::world {

void RegisterWorldTypes(js::TypeRegistry& registry);

}  // namespace keelson::world
