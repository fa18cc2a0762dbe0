/*
 * Declares the function that adds the diagnostics type to a registry.
 */
#pragma once
namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterDiagnosticsTypes(keelson::js::TypeRegistry& registry);

}  // namespace Keelson
