// The blur grab pass on llvmpipe: what its copy holds by the pass's event, each camera's own copy,
// the blur itself, and its render targets over many frames.
#include "platform/render/blur_grab_pass.h"

#include <gtest/gtest.h>

#include "render_fixture.h"

namespace keelson::testing {
namespace {

using engine::Camera;
using engine::RenderPassEvent;
using render::BlurGrabPass;

constexpr uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff, kWhite = 0xffffffff;

// Draws a white square over the top left 8 x 8 pixels at the end of the camera.
class LateSquare final : public engine::RenderFeature, public engine::RenderPass {
 public:
  LateSquare() : RenderPass(RenderPassEvent::AfterRendering) {}
  void AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering&) override {
    queue.EnqueuePass(*this);
  }
  void Execute(engine::RenderContext& context, const engine::CameraRendering&) override {
    engine::CommandBuffer commands("late square");
    const engine::Color white{1, 1, 1, 1};
    commands.Draw({ImageTexture::Solid(2, kWhite),
                   {{{0, 0, 0}, {0, 0}, white}, {{8, 0, 0}, {1, 0}, white}, {{8, 8, 0}, {1, 1}, white},
                    {{0, 8, 0}, {0, 1}, white}},
                   std::nullopt});
    context.ExecuteCommandBuffer(commands);
  }
};

// Shows the grabbed picture with its channels turned (red shows blue, green shows red), so a copy
// shown over the picture it came from is told apart from it.
std::shared_ptr<engine::Material> TurnedGrab() {
  static const auto shader = [] {
    auto s = std::make_shared<engine::Shader>(
        "Test/TurnedGrab", engine::Shader::Find("Sprites/Default")->VertexSource(),
        "#version 300 es\nprecision mediump float;\nin vec2 v_uv;\nin vec4 v_color;\n"
        "uniform sampler2D _MainTex;\nuniform sampler2D _GrabBlurTexture;\nuniform vec4 u_color;\n"
        "out vec4 fragColor;\nvoid main() { fragColor = vec4(texture(_GrabBlurTexture, v_uv).gbr, 1.0); }\n",
        true, std::vector<std::string>{"_MainTex", "_GrabBlurTexture"});
    engine::Shader::Register(s);
    return s;
  }();
  return std::make_shared<engine::Material>(shader);
}

class BlurGrabPassTest : public RenderTest {
 protected:
  ~BlurGrabPassTest() override {
    for (const auto& feature : features_) engine::RenderFeatures::Remove(*feature);
  }
  template <class Feature, class... Args>
  Feature& AddFeature(Args&&... args) {
    auto feature = std::make_shared<Feature>(std::forward<Args>(args)...);
    engine::RenderFeatures::Add(feature);
    features_.push_back(feature);
    return *feature;
  }
  std::vector<uint8_t> ReadGrab() {
    auto grab = std::dynamic_pointer_cast<const engine::RenderTexture>(engine::GlobalTextures::Get("_GrabBlurTexture"));
    if (!grab) ADD_FAILURE() << "no render texture published as _GrabBlurTexture";
    return grab ? graphics_->Renderer().ReadPixels(*grab) : std::vector<uint8_t>{};
  }
  // Blue clear colour, an opaque red square on the left, a transparent green one on the right.
  void AddScene() {
    AddCamera().backgroundColor = {0, 0, 1, 1};
    AddSprite(ImageTexture::Solid(24, kRed), 16, 40).SetSharedMaterial(engine::Material::FromShaderName("Sprites/Opaque"));
    AddSprite(ImageTexture::Solid(24, kGreen), 48, 40);
  }

  std::vector<std::shared_ptr<engine::RenderFeature>> features_;
};

TEST_F(BlurGrabPassTest, TheCopyHoldsWhatWasDrawnBeforeItsEventAndNothingAfter) {
  AddScene();
  struct Case {
    RenderPassEvent event;
    uint32_t transparentSquare;  // what the copy shows where the transparent square is
  };
  for (const Case& c : {Case{RenderPassEvent::AfterRenderingTransparents, kGreen},
                        Case{RenderPassEvent::BeforeRenderingTransparents, kBlue},
                        Case{RenderPassEvent::AfterRenderingOpaques, kBlue}}) {
    SCOPED_TRACE(static_cast<int>(c.event));
    AddFeature<BlurGrabPass>(BlurGrabPass::Settings{c.event});
    AddFeature<LateSquare>();
    const auto screen = Draw();
    EXPECT_EQ(PixelAt(screen, 2, 2), kWhite);  // the late square is drawn, after the copy
    const auto copy = ReadGrab();
    ASSERT_EQ(copy.size(), screen.size());
    EXPECT_EQ(PixelAt(copy, 2, 2), kBlue);
    EXPECT_EQ(PixelAt(copy, 16, 40), kRed);
    EXPECT_EQ(PixelAt(copy, 48, 40), c.transparentSquare);
    if (c.event == RenderPassEvent::AfterRenderingTransparents) ExpectGolden("blur_grab_copy", copy);
    for (const auto& feature : features_) engine::RenderFeatures::Remove(*feature);
    features_.clear();
  }
}

TEST_F(BlurGrabPassTest, EachCameraSeesItsOwnCopyAsASingleSampledTarget) {
  auto& feature = AddFeature<BlurGrabPass>(BlurGrabPass::Settings{RenderPassEvent::BeforeRenderingTransparents});
  auto left = std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor{kSize, kSize, 32, 4});
  auto right = std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor{kSize, kSize, 32, 1});
  Camera& first = AddCamera("first");
  first.targetTexture = left;
  first.cullingMask = 1u << 0 | 1u << 3;
  Camera& second = AddCamera("second");
  second.depth = 1;
  second.targetTexture = right;
  second.cullingMask = 1u << 1 | 1u << 3;
  auto opaque = engine::Material::FromShaderName("Sprites/Opaque");
  AddSprite(ImageTexture::Solid(64, kRed), 32, 32, 0, 0).SetSharedMaterial(opaque);
  AddSprite(ImageTexture::Solid(64, kGreen), 32, 32, 0, 1).SetSharedMaterial(opaque);
  AddSprite(ImageTexture::Solid(16, kWhite), 8, 8, -1, 3).SetSharedMaterial(TurnedGrab());  // both see it
  Frames(1);
  EXPECT_EQ(feature.Pass().OpaqueDescriptor(), (engine::RenderTextureDescriptor{kSize, kSize, 32, 1}));
  const auto seenLeft = graphics_->Renderer().ReadPixels(*left), seenRight = graphics_->Renderer().ReadPixels(*right);
  EXPECT_EQ(PixelAt(seenLeft, 4, 4), kBlue);  // its own red copy, turned
  EXPECT_EQ(PixelAt(seenLeft, 40, 40), kRed);
  EXPECT_EQ(PixelAt(seenRight, 4, 4), kRed);  // its own green copy, turned
  EXPECT_EQ(PixelAt(seenRight, 40, 40), kGreen);
}

TEST_F(BlurGrabPassTest, ABlurAmountSpreadsEdgesAtTheReducedSize) {
  BlurGrabPass::Settings settings;
  settings.m_BlurAmount = {8, 8};
  settings.downsample = 2;
  AddFeature<BlurGrabPass>(settings);
  AddScene();
  Frames(1);
  auto grab = std::dynamic_pointer_cast<const engine::RenderTexture>(engine::GlobalTextures::Get("_GrabBlurTexture"));
  ASSERT_NE(grab, nullptr);
  EXPECT_EQ(grab->Width(), kSize / 2);
  EXPECT_EQ(grab->Height(), kSize / 2);
  const auto blurred = graphics_->Renderer().ReadPixels(*grab);
  const auto red = [&](int x, int y) { return PixelAt(blurred, x, y, kSize / 2) >> 24; };
  EXPECT_EQ(red(1, 1), 0u);        // far from the red square
  EXPECT_GT(red(8, 20), 200u);     // inside it, little blurred
  EXPECT_GT(red(8, 12), 30u);      // above its edge: spread outward
  EXPECT_LT(red(8, 12), 200u);
  EXPECT_LT(red(8, 15), red(8, 17));  // rising toward it
  EXPECT_EQ(PixelAt(Draw(), 16, 40), kRed);  // the screen itself is not blurred
  // At full size, for a picture to compare.
  for (const auto& feature : features_) engine::RenderFeatures::Remove(*feature);
  settings.downsample = 1;
  settings.m_BlurAmount = {6, 3};
  AddFeature<BlurGrabPass>(settings);
  Frames(1);
  ExpectGolden("blur_grab_blurred", ReadGrab());
}

TEST_F(BlurGrabPassTest, LiveRenderTargetsStayFlatOver100BlurredFrames) {
  BlurGrabPass::Settings settings;
  settings.m_BlurAmount = {6, 4};
  AddFeature<BlurGrabPass>(settings);
  AddScene();
  Frames(int(render::TargetPool::kIdleFrames) + 2);
  const int64_t targets = engine::RenderTexture::Live(), gpuObjects = graphics_->Renderer().LiveGpuObjects();
  int framesWithOtherTargets = 0;
  for (int frame = 0; frame < 100; ++frame) {
    Frames(1);
    framesWithOtherTargets += engine::RenderTexture::Live() != targets;
  }
  EXPECT_EQ(framesWithOtherTargets, 0);
  EXPECT_EQ(graphics_->Renderer().LiveGpuObjects(), gpuObjects);
}

// A pass that runs only while its texture is sampled: nothing until a reader asks (each Get here is
// one), the picture from the frame after, and none once frames have gone by with no reader.
TEST_F(BlurGrabPassTest, APassForItsReadersAloneRunsFromTheFrameAfterTheFirstAskUntilTheyStop) {
  BlurGrabPass::Settings settings;
  settings.onlyWhileSampled = true;
  AddFeature<BlurGrabPass>(settings);
  AddScene();
  Frames(3);
  EXPECT_EQ(engine::GlobalTextures::Get("_GrabBlurTexture"), nullptr) << "blurred with no reader";
  Frames(1);
  EXPECT_EQ(PixelAt(ReadGrab(), 16, 40), kRed);
  Frames(1);  // read during the last frame: still drawn
  EXPECT_NE(engine::GlobalTextures::Get("_GrabBlurTexture"), nullptr);
  Frames(3);
  EXPECT_EQ(engine::GlobalTextures::LastAsked("_GrabBlurTexture"), engine::Time::FrameCount() - 3);
  EXPECT_EQ(engine::GlobalTextures::Get("_GrabBlurTexture"), nullptr) << "a picture kept with no reader";
}

// The blur's settings travel as a material's vec4 uniform; a material that sets none gets zero, not
// what the material drawn before it set.
TEST_F(BlurGrabPassTest, AMaterialSetsItsOwnVectorsOnly) {
  static const auto shader = [] {
    auto s = std::make_shared<engine::Shader>(
        "Test/Tint", engine::Shader::Find("Sprites/Default")->VertexSource(),
        "#version 300 es\nprecision mediump float;\nuniform sampler2D _MainTex;\nuniform vec4 u_tint;\n"
        "out vec4 fragColor;\nvoid main() { fragColor = vec4(u_tint.rgb, 1.0); }\n",
        true);
    engine::Shader::Register(s);
    return s;
  }();
  AddCamera();
  auto tinted = std::make_shared<engine::Material>(shader), plain = std::make_shared<engine::Material>(shader);
  tinted->SetVector("u_tint", {1, 0, 0, 1});
  AddSprite(ImageTexture::Solid(16, kWhite), 16, 16, 1).SetSharedMaterial(tinted);  // farther: drawn first
  AddSprite(ImageTexture::Solid(16, kWhite), 48, 16, 0).SetSharedMaterial(plain);
  const auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 16, 16), kRed);
  EXPECT_EQ(PixelAt(pixels, 48, 16), 0x000000ffu);
}

TEST(BlurGrabPassSettings, ANegativeAmountOrDownsampleIsRefusedByName) {
  BlurGrabPass::Settings negative;
  negative.m_BlurAmount = {-1, 0};
  EXPECT_THROW(
      {
        try {
          BlurGrabPass{negative};
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "a blur amount is 0 or more, not (-1.000000, 0.000000)");
          throw;
        }
      },
      std::invalid_argument);
  BlurGrabPass::Settings none;
  none.downsample = 0;
  EXPECT_THROW(BlurGrabPass{none}, std::invalid_argument);
}

}  // namespace
}  // namespace keelson::testing
