#pragma once
// TypeScript declarations of every script-visible type of a registry, for script authors: each type
// as a class in the namespace tree of `native`, with its constructors, methods (one declaration per
// overload), properties, constants and base type. Generic display names such as
// "SceneSingleton<TService>" become identifiers (SceneSingleton_TService_); top-level ones are also
// declared under their own name as properties of `native`.
#include <string>

#include "platform/jsrt/type_registry.h"

namespace keelson::js {

std::string GenerateTypings(const TypeRegistry& registry);

}  // namespace keelson::js
