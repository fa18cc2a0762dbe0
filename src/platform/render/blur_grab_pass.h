#pragma once
// A render feature that gives every camera a copy of what it has drawn by its event (after the
// transparents unless set): the camera's colour copied into the temporary "_ScreenCopyTexture" and,
// blurred, published as the global texture "_GrabBlurTexture" that materials drawn later in the same
// camera sample (glass, the backdrop of a dialog). The blur is a separable Gaussian at a reduced size:
// a horizontal pass from the copy into a target `downsample` times smaller, then a vertical one;
// `m_BlurAmount` is its radius in screen pixels across and down. A radius of 0 publishes the copy
// itself. Main thread only.
#include <memory>
#include <string>

#include "platform/engine/material.h"
#include "platform/engine/render_pipeline.h"

namespace keelson::render {

class GrabPassImpl final : public engine::RenderPass {
 public:
  GrabPassImpl(std::shared_ptr<engine::Material> basicBlit, std::shared_ptr<engine::Material> blur,
               engine::Vector2 blurAmount, int downsample);

  void Configure(const engine::RenderTextureDescriptor& target) override;
  void Execute(engine::RenderContext& context, const engine::CameraRendering& rendering) override;
  const engine::RenderTextureDescriptor& OpaqueDescriptor() const { return opaqueDesc_; }

 private:
  std::shared_ptr<engine::Material> basicBlit_, blurAcross_, blurDown_;
  engine::Vector2 blurAmount_;
  int downsample_;
  engine::RenderTextureDescriptor opaqueDesc_;
};

class BlurGrabPass final : public engine::RenderFeature {
 public:
  struct Settings {
    engine::RenderPassEvent renderPassEvent = engine::RenderPassEvent::AfterRenderingTransparents;
    engine::Vector2 m_BlurAmount{0, 0};
    int downsample = 4;  // the blurred picture's size is the camera's divided by this
    // Copies and blurs only while something samples "_GrabBlurTexture" (asked for it this frame or
    // the last), and unpublishes it otherwise: a game's dialog backdrop costs nothing while closed.
    bool onlyWhileSampled = false;
  };

  // Throws std::invalid_argument for a negative blur amount or a downsample below 1.
  BlurGrabPass();
  explicit BlurGrabPass(Settings settings);

  void AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering& rendering) override;
  const Settings& GetSettings() const { return settings_; }
  engine::Vector2 CurrentBlurAmount() const { return currentBlurAmount_; }
  const GrabPassImpl& Pass() const { return *grabPass_; }

 private:
  std::shared_ptr<engine::Material> basicBlitMaterial_, blurMaterial_;
  engine::Vector2 currentBlurAmount_;
  Settings settings_;
  std::unique_ptr<GrabPassImpl> grabPass_;
};

}  // namespace keelson::render
