#pragma once
// The script host's own script-visible type: `JsManager`.
namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterScriptTypes(keelson::js::TypeRegistry& registry);

}  // namespace Keelson
