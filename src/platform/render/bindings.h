#pragma once
// The presentation layer's script-visible types: "Engine.Quaternion", "Engine.Rect",
// "Engine.Matrix4x4", "Engine.Screen", "Engine.Input" and "Engine.Touch",
// "Engine.Camera", "Engine.Shader", "Engine.Material", "Engine.SpriteRenderer", "Engine.TextRenderer"
// "Engine.RenderTexture", "Engine.AudioSource" and "Engine.AudioListener". Cameras and renderers are
// "Engine.Component"s, so the registry needs the engine's types too (keelson::js::RegisterEngineTypes).
namespace keelson::js {
class TypeRegistry;
}

namespace keelson::render {

void RegisterRenderTypes(js::TypeRegistry& registry);

}  // namespace keelson::render
