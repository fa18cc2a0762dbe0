#pragma once
// The shell's script-visible types: `Keelson.GlobalSceneBehavior`, `GlobalConfig` and
// `Keelson.AddressableConfig`.
namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterShellTypes(keelson::js::TypeRegistry& registry);

}  // namespace Keelson
