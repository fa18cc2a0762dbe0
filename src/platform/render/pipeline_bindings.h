#pragma once
// Script-visible types of what frames are drawn with: "Engine.Bounds", "Engine.Mesh",
// "Engine.MeshRenderer", "Engine.Light2D", "Engine.Light", and render passes written in script:
// "Engine.RenderPass", "Engine.RenderFeatures", "Engine.CommandBuffer", "Engine.RenderTarget" and
// "Engine.RenderTextureDescriptor". Registered with the other presentation types.
namespace keelson::js {
class TypeRegistry;
}

namespace keelson::render {

void RegisterPipelineTypes(js::TypeRegistry& registry);

}  // namespace keelson::render
