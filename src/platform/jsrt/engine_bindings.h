#pragma once
// The engine layer's types as scripts see them, under names of our own ("Engine.Vector2",
// "Engine.SceneObject", "Engine.Application", ...).
namespace keelson::js {

class TypeRegistry;

void RegisterEngineTypes(TypeRegistry& registry);
// Engine.Profiler: script spans in the frame profiler's trace.
void RegisterProfilerTypes(TypeRegistry& registry);

}  // namespace keelson::js
