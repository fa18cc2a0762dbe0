#pragma once
// The core utilities as scripts see them: the dependency registry (a script object stands in for
// Keelson.IProvider and Keelson.IClient), ids, MurmurHash2, the AES string cipher, the engine's random
// numbers and GameUtility.
namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterUtilTypes(keelson::js::TypeRegistry& registry);

}  // namespace Keelson
