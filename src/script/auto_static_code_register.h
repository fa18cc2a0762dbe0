#pragma once
// The one list of every script-visible type: each subsystem adds its types through its own
// Register*Types function, and this calls them all, so the full list can be read in one place. The
// same for the components scene descriptions name.
namespace keelson::js {
class TypeRegistry;
}
namespace keelson::assets {
class ComponentRegistry;
}

namespace Keelson {

class AutoStaticCodeRegister {
 public:
  static void Register(keelson::js::TypeRegistry& registry);
  static void RegisterComponents(keelson::assets::ComponentRegistry& registry);
};

}  // namespace Keelson
