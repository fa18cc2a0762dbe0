/*
 * Copies the camera's picture, shrinks and blurs it in two passes, and publishes the result as a
 * global texture. BlurGrabPass checks the settings, owns the GrabPassImpl and decides for each
 * camera whether to queue it; the pass needs Configure before Execute, because the sizes it asks
 * for come from the descriptor stored there. The blur strengths are fixed into two materials at
 * construction, so Execute only records commands and hands them over.
 */
#include "platform/render/blur_grab_pass.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/profiler.h"
#include "platform/engine/time.h"

namespace keelson::render {
namespace {

constexpr const char* kCopyName = "_ScreenCopyTexture";
constexpr const char* kAcrossName = "_GrabBlurAcross";
constexpr const char* kDownName = "_GrabBlurDown";
constexpr const char* kGlobalName = "_GrabBlurTexture";

// The blur shader's settings for one direction: a radius in screen pixels becomes taps each side in
// texels of the reduced picture, sigma half of them.
engine::Vector4 BlurStep(engine::Vector2 direction, float screenPixels, int downsample) {
  // 10 screen pixels at a downsample of 4 are 2.5 texels, rounded up to 3 taps with a sigma of
  // 1.5.
  const float taps = std::ceil(screenPixels / static_cast<float>(downsample));
  // A radius of 0 gives 0 taps; the floor of 0.5 keeps the division below from being by zero.
  const float sigma = std::max(taps * 0.5f, 0.5f);
  return {direction.x, direction.y, taps, std::exp(-1.0f / (2 * sigma * sigma))};
}

}  // namespace

// blurAcross_ is copied from blur before blurDown_ takes it over by move; this holds because the
// header declares the members in that order. Two materials are needed as each direction has its
// own _BlurStep.
GrabPassImpl::GrabPassImpl(std::shared_ptr<engine::Material> basicBlit, std::shared_ptr<engine::Material> blur,
                           engine::Vector2 blurAmount, int downsample)
    : basicBlit_(std::move(basicBlit)),
      blurAcross_(std::make_shared<engine::Material>(*blur)),
      blurDown_(std::move(blur)),
      blurAmount_(blurAmount),
      downsample_(downsample) {
  // The shader's step is in texels of what it reads: the full-size copy across, the reduced picture down.
  blurAcross_->SetVector("_BlurStep", BlurStep({static_cast<float>(downsample_), 0}, blurAmount_.x, downsample_));
  blurDown_->SetVector("_BlurStep", BlurStep({0, 1}, blurAmount_.y, downsample_));
}

void GrabPassImpl::Configure(const engine::RenderTextureDescriptor& target) {
  opaqueDesc_ = target;
  opaqueDesc_.sampleCount = 1;
}

void GrabPassImpl::Execute(engine::RenderContext& context, const engine::CameraRendering&) {
  engine::ProfileSpan span("render", "Blur Refraction Pass");
  engine::CommandBuffer commands("Blur Refraction Pass");
  commands.GetTemporaryRT(kCopyName, opaqueDesc_, engine::FilterMode::Bilinear);
  commands.BlitTo(engine::CameraTarget{}, engine::TemporaryTarget{kCopyName}, basicBlit_);
  if (blurAmount_.x <= 0 && blurAmount_.y <= 0) {
    commands.SetGlobal(kGlobalName, engine::TemporaryTarget{kCopyName});
  } else {
    // 1920 by 1080 at 4 becomes 480 by 270; the floor of 1 keeps a tiny target from shrinking to
    // 0.
    const engine::RenderTextureDescriptor reduced{std::max(1, opaqueDesc_.width / downsample_),
                                                  std::max(1, opaqueDesc_.height / downsample_), 0, 1};
    commands.GetTemporaryRT(kAcrossName, reduced, engine::FilterMode::Bilinear);
    commands.GetTemporaryRT(kDownName, reduced, engine::FilterMode::Bilinear);
    commands.BlitTo(engine::TemporaryTarget{kCopyName}, engine::TemporaryTarget{kAcrossName}, blurAcross_);
    commands.BlitTo(engine::TemporaryTarget{kAcrossName}, engine::TemporaryTarget{kDownName}, blurDown_);
    commands.SetGlobal(kGlobalName, engine::TemporaryTarget{kDownName});
  }
  context.ExecuteCommandBuffer(commands);
}

BlurGrabPass::BlurGrabPass() : BlurGrabPass(Settings{}) {}

BlurGrabPass::BlurGrabPass(Settings settings)
    : basicBlitMaterial_(engine::Material::FromShaderName("Hidden/BasicBlit")),
      blurMaterial_(engine::Material::FromShaderName("Hidden/Blur")),
      currentBlurAmount_(settings.m_BlurAmount),
      settings_(settings) {
  // Written as a negated test so that NaN is refused too.
  if (!(settings.m_BlurAmount.x >= 0 && settings.m_BlurAmount.y >= 0))
    throw std::invalid_argument("a blur amount is 0 or more, not (" + std::to_string(settings.m_BlurAmount.x) +
                                ", " + std::to_string(settings.m_BlurAmount.y) + ")");
  if (settings.downsample < 1)
    throw std::invalid_argument("a blur's downsample is 1 or more, not " + std::to_string(settings.downsample));
  // The pass gets a copy, so its _BlurStep never lands on blurMaterial_.
  grabPass_ = std::make_unique<GrabPassImpl>(basicBlitMaterial_, std::make_shared<engine::Material>(*blurMaterial_),
                                             currentBlurAmount_, settings.downsample);
  grabPass_->SetEvent(settings.renderPassEvent);
}

void BlurGrabPass::AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering&) {
  // Last asked in frame 99, the pass still runs in frame 100 and stops in 101.
  if (settings_.onlyWhileSampled &&
      engine::Time::FrameCount() - engine::GlobalTextures::LastAsked(kGlobalName) > 1) {
    // A stale picture would show the old world for a frame when the backdrop comes back.
    engine::GlobalTextures::Set(kGlobalName, nullptr);
    return;
  }
  queue.EnqueuePass(*grabPass_);
}

}  // namespace keelson::render
