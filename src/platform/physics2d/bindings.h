#pragma once
// The 2D physics types as scripts see them: "Engine.Rigidbody2D" (with "Engine.RigidbodyType2D"),
// "Engine.BoxCollider2D", "Engine.CircleCollider2D", "Engine.PolygonCollider2D", and the queries and
// gravity of "Engine.Physics2D" with their "Engine.RaycastHit2D". The components are
// "Engine.Component"s, so the registry needs the engine's types too (keelson::js::RegisterEngineTypes).
namespace keelson::js {
class TypeRegistry;
}

namespace keelson::physics2d {

void RegisterPhysics2DTypes(js::TypeRegistry& registry);

}  // namespace keelson::physics2d
