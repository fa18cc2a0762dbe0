#include "platform/render/scene_components.h"

#include "platform/assets/component_registry.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/light.h"
#include "platform/engine/particle_emitter.h"
#include "platform/engine/renderer.h"
#include "platform/render/text_renderer.h"

namespace keelson::render {

// The names scripts know them by, without the namespace.
void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<engine::Camera>("Camera");
  // A sprite and a clip by asset reference for descriptions alone: scripts give them through SetSprite
  // and SetClip, which take the content's own types, not the engine's views of them.
  registry.Register<engine::SpriteRenderer>("SpriteRenderer")
      .Field("sprite", &engine::SpriteRenderer::GetSprite, &engine::SpriteRenderer::SetSprite);
  registry.Register<TextRenderer>("TextRenderer");
  registry.Register<engine::MeshRenderer>("MeshRenderer");
  registry.Register<engine::ParticleEmitter>("ParticleEmitter");
  registry.Register<engine::AudioSource>("AudioSource").Field("clip", &engine::AudioSource::clip);
  registry.Register<engine::Light2D>("Light2D");
  registry.Register<engine::Light>("Light");
}

}  // namespace keelson::render
