// The renderer on llvmpipe: pictures against golden images, the number of draws, GPU objects over many
// frames, and each bad input reported by name while the rest of the frame is drawn.
#include <gtest/gtest.h>

#include "platform/engine/light.h"
#include "platform/engine/mesh.h"
#include "platform/engine/render_pipeline.h"
#include "platform/render/no_driver_gl.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

using engine::Camera;
using engine::CameraRenderType;
using engine::LogType;

constexpr uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff, kWhite = 0xffffffff;

using RendererPictures = RenderTest;

TEST_F(RendererPictures, SpritesSortByLayerThenOrderThenDepth) {
  AddCamera();
  const int32_t front = engine::SortingLayers::Add("Front-render-test");
  auto red = ImageTexture::Solid(24, kRed), green = ImageTexture::Solid(24, kGreen),
       blue = ImageTexture::Solid(24, kBlue), white = ImageTexture::Solid(24, kWhite);
  // Nearer to the camera, but on the default layer: under everything of the front layer.
  AddSprite(white, 20, 20, -5);
  // Front layer: order decides between red and green whatever their depth; blue of equal order is
  // farther than green, so green covers it.
  auto& r = AddSprite(red, 30, 30, -1);
  r.SetSortingLayer(front);
  r.SetSortingOrder(2);
  auto& g = AddSprite(green, 40, 40, 1);
  g.SetSortingLayer(front);
  g.SetSortingOrder(5);
  auto& b = AddSprite(blue, 46, 24, 3);
  b.SetSortingLayer(front);
  b.SetSortingOrder(5);
  // Declared green later than blue would have won by order of joining; depth decides first.
  const auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 12, 12), kWhite);
  EXPECT_EQ(PixelAt(pixels, 20, 20), kRed);
  EXPECT_EQ(PixelAt(pixels, 40, 40), kGreen);
  EXPECT_EQ(PixelAt(pixels, 40, 30), kGreen);  // green over blue
  ExpectGolden("sprite_order", pixels);
}

TEST_F(RendererPictures, OpaqueSpritesHideWhatIsBehindThem) {
  AddCamera();
  auto opaque = engine::Material::FromShaderName("Sprites/Opaque");
  auto& nearSprite = AddSprite(ImageTexture::Solid(24, kRed), 28, 28, -1);
  nearSprite.SetSharedMaterial(opaque);
  auto& farSprite = AddSprite(ImageTexture::Solid(24, kGreen), 36, 36, 1);
  farSprite.SetSharedMaterial(opaque);
  const auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 32, 32), kRed);
  EXPECT_EQ(PixelAt(pixels, 45, 45), kGreen);
}

TEST_F(RendererPictures, AlphaBlendsOverWhatIsBelow) {
  AddCamera();
  AddSprite(ImageTexture::Solid(32, kBlue), 26, 32);
  auto& half = AddSprite(ImageTexture::Solid(32, 0xff000080), 38, 32);
  half.SetSortingOrder(1);
  auto& tinted = AddSprite(ImageTexture::Solid(16, kWhite), 32, 10);
  tinted.SetColor({0, 1, 0, 0.25f});
  const auto pixels = Draw();
  const uint32_t mixed = PixelAt(pixels, 32, 32);
  EXPECT_NEAR(int(mixed >> 24), 128, 2);
  EXPECT_NEAR(int((mixed >> 8) & 255), 127, 2);
  EXPECT_EQ(mixed & 255, 255u);  // the screen stays opaque
  ExpectGolden("alpha_blending", pixels);
}

TEST_F(RendererPictures, FlipMirrorsTheSpriteInPlace) {
  AddCamera();
  auto quadrants = ImageTexture::Quadrants(16, {kRed, kGreen, kBlue, kWhite});
  AddSprite(quadrants, 16, 16);
  AddSprite(quadrants, 48, 16).SetFlipX(true);
  AddSprite(quadrants, 16, 48).SetFlipY(true);
  auto& both = AddSprite(quadrants, 48, 48);
  both.SetFlipX(true);
  both.SetFlipY(true);
  const auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 10, 10), kRed);    // as it is: red top left
  EXPECT_EQ(PixelAt(pixels, 42, 10), kGreen);  // flipped in x: green top left
  EXPECT_EQ(PixelAt(pixels, 10, 42), kBlue);   // flipped in y: blue top left
  EXPECT_EQ(PixelAt(pixels, 42, 42), kWhite);
  ExpectGolden("flip", pixels);
}

TEST_F(RendererPictures, OverlayCameraDrawsItsLayersOverTheBase) {
  Camera& base = AddCamera("base");
  base.cullingMask = 1u << 0;
  base.backgroundColor = {0.2f, 0.2f, 0.2f, 1};
  Camera& overlay = AddCamera("overlay");
  overlay.renderType = CameraRenderType::Overlay;
  overlay.cullingMask = 1u << 3;
  overlay.orthographicSize = 0.64f;  // zoomed out: its sprite shows at half size
  base.cameraStack.push_back(overlay.GetHandle());
  AddSprite(ImageTexture::Solid(32, kBlue), 32, 32, 0, 0);
  // Nearer than the base's sprite yet drawn after it: the overlay clears depth only.
  AddSprite(ImageTexture::Solid(32, kRed), 32, 32, 5, 3);
  const auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 32, 32), kRed);
  EXPECT_EQ(PixelAt(pixels, 20, 20), kBlue);
  EXPECT_EQ(PixelAt(pixels, 2, 2), 0x333333ffu);
  ExpectGolden("camera_stack", pixels);
  // Out of the stack, the overlay draws nothing.
  base.cameraStack.clear();
  EXPECT_EQ(PixelAt(Draw(), 32, 32), kBlue);
}

TEST_F(RendererPictures, RenderTargetIsSampledByALaterCamera) {
  auto target = std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor{32, 32, 32, 4});
  Camera& offscreen = AddCamera("offscreen");
  offscreen.targetTexture = target;
  offscreen.depth = -1;
  offscreen.cullingMask = 1u << 1;
  offscreen.backgroundColor = {0, 0, 1, 1};
  offscreen.orthographicSize = 0.16f;  // 32 pixels high
  Camera& screen = AddCamera("screen");
  screen.cullingMask = 1u << 0;
  AddSprite(ImageTexture::Quadrants(16, {kRed, kGreen, kGreen, kRed}), 32, 32, 0, 1);  // seen offscreen only
  AddSprite(target, 32, 32, 0, 0);
  const auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 18, 18), kBlue);  // the target's clear colour
  EXPECT_EQ(PixelAt(pixels, 26, 26), kRed);   // its top left quadrant, the right way up
  EXPECT_EQ(PixelAt(pixels, 38, 26), kGreen);
  EXPECT_EQ(PixelAt(pixels, 4, 4), 0x000000ffu);
  ExpectGolden("render_target", pixels);
}

// A copy of the camera's picture after the transparents, published as a global texture.
class ScreenCopy final : public engine::RenderFeature, public engine::RenderPass {
 public:
  void AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering&) override {
    queue.EnqueuePass(*this);
  }
  void Configure(const engine::RenderTextureDescriptor& target) override {
    descriptor = target;
    descriptor.sampleCount = 1;
    if (side) descriptor.width = descriptor.height = side;
  }
  void Execute(engine::RenderContext& context, const engine::CameraRendering&) override {
    engine::CommandBuffer commands("screen copy");
    commands.GetTemporaryRT("_ScreenCopyTexture", descriptor, engine::FilterMode::Point);
    commands.BlitTo(engine::CameraTarget{}, engine::TemporaryTarget{"_ScreenCopyTexture"});
    commands.SetGlobal("_GrabBlurTexture", engine::TemporaryTarget{"_ScreenCopyTexture"});
    context.ExecuteCommandBuffer(commands);
    ++runs;
  }
  engine::RenderTextureDescriptor descriptor;
  int side = 0;  // the copy's size when set; the camera's otherwise
  int runs = 0;
};

// Shows the global texture "_GrabBlurTexture" where its sprite is.
std::shared_ptr<engine::Material> GrabViewer() {
  static const auto shader = [] {
    auto base = engine::Shader::Find("Sprites/Default");
    auto s = std::make_shared<engine::Shader>(
        "Test/GrabViewer", base->VertexSource(),
        "#version 300 es\nprecision mediump float;\nin vec2 v_uv;\nin vec4 v_color;\n"
        "uniform sampler2D _MainTex;\nuniform sampler2D _GrabBlurTexture;\nuniform vec4 u_color;\n"
        "out vec4 fragColor;\nvoid main() { fragColor = texture(_GrabBlurTexture, v_uv) * "
        "texture(_MainTex, v_uv).a; }\n",
        true, std::vector<std::string>{"_MainTex", "_GrabBlurTexture"});
    engine::Shader::Register(s);
    return s;
  }();
  return std::make_shared<engine::Material>(shader);
}

TEST_F(RendererPictures, BlitPassCopiesTheCameraIntoANamedTemporaryAndPublishesIt) {
  auto feature = std::make_shared<ScreenCopy>();
  engine::RenderFeatures::Add(feature);
  Camera& first = AddCamera("first");
  first.cullingMask = 1u << 0;
  first.backgroundColor = {0, 0, 1, 1};
  Camera& second = AddCamera("second");
  second.depth = 1;
  second.cullingMask = 1u << 2;
  second.clearFlags = engine::CameraClearFlags::Nothing;
  AddSprite(ImageTexture::Quadrants(32, {kRed, kGreen, kWhite, kRed}), 32, 32, 0, 0);
  // The second camera shows the first one's copy, shrunk into the top left corner.
  auto& viewer = AddSprite(ImageTexture::Solid(64, kWhite), 16, 16, 0, 2);
  viewer.Owner().GetTransform().SetLocalScale({0.5f, 0.5f, 1});
  viewer.SetSharedMaterial(GrabViewer());
  const auto pixels = Draw();
  engine::RenderFeatures::Remove(*feature);
  EXPECT_EQ(feature->runs, 2);  // once for each camera
  EXPECT_EQ(feature->descriptor.width, kSize);
  EXPECT_EQ(graphics_->Renderer().LastFrame().blits, 2);
  EXPECT_EQ(PixelAt(pixels, 2, 2), kBlue);   // the copy's corner: the first camera's clear colour
  EXPECT_EQ(PixelAt(pixels, 10, 10), kRed);  // the copy's red quadrant, a quarter of the size
  EXPECT_EQ(PixelAt(pixels, 40, 40), kRed);  // the original, as the first camera drew it
  ExpectGolden("blit_pass", pixels);
  // The camera's temporary is gone with the camera; the published copy lives on as the global texture.
  EXPECT_NE(engine::GlobalTextures::Get("_GrabBlurTexture"), nullptr);
}

TEST_F(RendererPictures, GlobalTextureIsSampledWhereTheMaterialSetsNone) {
  AddCamera();
  engine::GlobalTextures::Set("_GrabBlurTexture", ImageTexture::Quadrants(8, {kGreen, kRed, kRed, kGreen}));
  AddSprite(ImageTexture::Solid(48, kWhite), 32, 32).SetSharedMaterial(GrabViewer());
  auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 16, 16), kGreen);
  EXPECT_EQ(PixelAt(pixels, 46, 16), kRed);
  ExpectGolden("global_texture", pixels);
  // The material's own texture of that name comes first.
  auto& renderer = *engine::SceneObject::Find("sprite")->GetComponent<engine::SpriteRenderer>();
  renderer.GetMaterial().SetTexture("_GrabBlurTexture", ImageTexture::Solid(8, kBlue));
  EXPECT_EQ(PixelAt(Draw(), 16, 16), kBlue);
}

TEST_F(RendererPictures, MeshesDrawWithTheirSharedOrOwnMaterialTheNearestInFront) {
  AddCamera();
  auto shared = engine::Material::FromShaderName("KS/MainCharactor");
  shared->SetTexture("_MainTex", ImageTexture::Solid(4, kGreen));
  // Added nearest first and farthest last: opaque, so the depth test keeps the nearest in front.
  auto& nearMesh = AddMesh(32, 32, -1, 24);
  nearMesh.SetSharedMaterial(shared);
  nearMesh.GetMaterial().SetTexture("_MainTex", ImageTexture::Solid(4, kRed));
  AddMesh(24, 24, 1, 24).SetSharedMaterial(shared);
  AddMesh(52, 12, 2, 16).SetSharedMaterial(shared);
  // Transparent: a vertex-coloured triangle with a sprite over it (quads after three vertices).
  AddMesh(12, 52, 0, 20, true, {{0, 0, 1, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}});
  auto& sprite = AddSprite(ImageTexture::Solid(8, 0xffffff80), 16, 56);
  sprite.SetSortingOrder(1);
  const auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 32, 32), kRed);    // the own instance, in front of the farther mesh
  EXPECT_EQ(PixelAt(pixels, 16, 16), kGreen);  // the shared material, unchanged by the instance
  EXPECT_EQ(PixelAt(pixels, 52, 12), kGreen);
  const uint32_t bluish = PixelAt(pixels, 4, 60);  // near the triangle's blue corners
  EXPECT_EQ(bluish & 0xffff, 0xffffu);
  EXPECT_LT(bluish >> 24, 64u);
  EXPECT_EQ(PixelAt(pixels, 4, 4), 0x000000ffu);
  EXPECT_EQ(shared->GetTexture("_MainTex")->Width(), 4);
  // The two meshes of the shared material are one draw; the instance, the triangle and the sprite one each.
  EXPECT_EQ(graphics_->Renderer().LastFrame().draws, 4);
  EXPECT_EQ(graphics_->Renderer().LastFrame().triangles, 7);
  EXPECT_EQ(graphics_->Renderer().LastFrame().quads, 1);
  ExpectGolden("mesh_renderers", pixels);
}

TEST_F(RendererPictures, LightsColourOnlyTheShadersThatUseThem) {
  AddCamera();
  auto white = ImageTexture::Solid(16, kWhite);
  AddSprite(white, 12, 12);  // the default sprite shader: unlit
  AddSprite(white, 32, 12).SetSharedMaterial(engine::Material::FromShaderName("Sprites/Lit"));
  AddMesh(52, 12, 0, 16).SetSharedMaterial(engine::Material::FromShaderName("KS/MainCharactor"));
  // No lights: all white.
  auto pixels = Draw();
  for (int x : {12, 32, 52}) EXPECT_EQ(PixelAt(pixels, x, 12), kWhite) << x;

  auto& sun = engine::SceneObject::Create("sun").AddComponent<engine::Light>();
  sun.color = {1, 0, 0, 1};
  sun.intensity = 0.5f;
  auto& global2D = engine::SceneObject::Create("global 2D").AddComponent<engine::Light2D>();
  global2D.color = {0.25f, 0.25f, 0.5f, 1};
  auto& second2D = engine::SceneObject::Create("second 2D").AddComponent<engine::Light2D>();
  second2D.color = {0.25f, 0.25f, 0.5f, 1};
  pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 12, 12), kWhite);
  EXPECT_EQ(PixelAt(pixels, 32, 12), 0x8080ffffu);  // the two 2D lights add up
  EXPECT_EQ(PixelAt(pixels, 52, 12), 0x800000ffu);

  // A disabled light no longer lights.
  second2D.SetEnabled(false);
  EXPECT_EQ(PixelAt(Draw(), 32, 12), 0x404080ffu);
}

using RendererBatching = RenderTest;

TEST_F(RendererBatching, DrawsOncePerRunOfTextureAndMaterial) {
  AddCamera();
  auto a = ImageTexture::Solid(4, kRed), b = ImageTexture::Solid(4, kBlue);
  auto tinted = engine::Material::FromShaderName("Sprites/Lit");
  struct Case {
    const char* name;
    int sprites;
    std::function<void(engine::SpriteRenderer&, int)> setUp;
    int draws;
  };
  const Case cases[] = {
      {"one texture", 100, [&](auto& r, int) { r.SetSprite(std::make_shared<WholeSprite>(a)); }, 1},
      {"two textures in two orders", 100,
       [&](auto& r, int i) {
         r.SetSprite(std::make_shared<WholeSprite>(i % 2 ? a : b));
         r.SetSortingOrder(i % 2);
       },
       2},
      {"textures alternating in one order", 10,
       [&](auto& r, int i) { r.SetSprite(std::make_shared<WholeSprite>(i % 2 ? a : b)); }, 10},
      {"one texture, a material in between", 30,
       [&](auto& r, int i) {
         r.SetSprite(std::make_shared<WholeSprite>(a));
         r.SetSortingOrder(i / 10);
         if (i / 10 == 1) r.SetSharedMaterial(tinted);
       },
       3},
  };
  for (const Case& c : cases) {
    std::vector<engine::SceneObject*> objects;
    for (int i = 0; i < c.sprites; ++i) {
      auto& renderer = AddSprite(a, float(i % 60), float(i / 60));
      c.setUp(renderer, i);
      objects.push_back(&renderer.Owner());
    }
    Frames(1);
    EXPECT_EQ(graphics_->Renderer().LastFrame().draws, c.draws) << c.name;
    EXPECT_EQ(graphics_->Renderer().LastFrame().quads, c.sprites) << c.name;
    for (auto* o : objects) o->DestroyImmediate();
  }
}

using RendererResources = RenderTest;

TEST_F(RendererResources, TexturesMadeAndDroppedEveryFrameLeaveTheGpuObjectCountFlat) {
  AddCamera();
  auto& renderer = AddSprite(ImageTexture::Solid(8, kRed), 32, 32);
  auto target = std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor{16, 16, 32, 1});
  Frames(2);
  const int64_t before = graphics_->Renderer().LiveGpuObjects();
  for (int frame = 0; frame < 1000; ++frame) {
    // A fresh texture every frame, and every tenth frame a fresh render target sampled as well.
    renderer.SetSprite(std::make_shared<WholeSprite>(ImageTexture::Solid(8, uint32_t(frame) << 8 | 255)));
    if (frame % 10 == 0)
      renderer.SetSprite(std::make_shared<WholeSprite>(
          std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor{16, 16, 32, 1})));
    Frames(1);
  }
  renderer.SetSprite(std::make_shared<WholeSprite>(ImageTexture::Solid(8, kRed)));
  Frames(2);
  EXPECT_EQ(graphics_->Renderer().LiveGpuObjects(), before);
}

// 100 frames of a pass that blits into a temporary and publishes it, as a blur pass does: the published
// copy holds last frame's target, so two take turns, and they go once nothing asks for them.
TEST_F(RendererResources, ATemporaryBlittedEveryFrameIsTakenFromThePoolAndDroppedWhenIdle) {
  auto feature = std::make_shared<ScreenCopy>();
  engine::RenderFeatures::Add(feature);
  AddCamera();
  AddSprite(ImageTexture::Solid(8, kRed), 32, 32);
  const int64_t targetsBefore = engine::RenderTexture::Live();
  Frames(2);
  feature->side = 512;
  Frames(int(render::TargetPool::kIdleFrames) + 2);
  const int64_t targets = engine::RenderTexture::Live(), gpuObjects = graphics_->Renderer().LiveGpuObjects();
  int framesWithOtherTargets = 0;
  for (int frame = 0; frame < 100; ++frame) {
    Frames(1);
    framesWithOtherTargets += engine::RenderTexture::Live() != targets;
  }
  EXPECT_EQ(framesWithOtherTargets, 0);
  EXPECT_EQ(graphics_->Renderer().LiveGpuObjects(), gpuObjects);
  EXPECT_EQ(graphics_->Renderer().PooledTargets(), 2u);
  engine::RenderFeatures::Remove(*feature);
  engine::GlobalTextures::Clear();
  Frames(int(render::TargetPool::kIdleFrames) + 2);
  EXPECT_EQ(graphics_->Renderer().PooledTargets(), 0u);
  EXPECT_EQ(engine::RenderTexture::Live(), targetsBefore);
}

TEST_F(RendererResources, ATextureIsUploadedOnceAndFreedWithIt) {
  AddCamera();
  auto texture = ImageTexture::Solid(8, kRed);
  auto& renderer = AddSprite(texture, 32, 32);
  Frames(1);
  const int64_t drawing = graphics_->Renderer().LiveGpuObjects();
  Frames(5);
  EXPECT_EQ(graphics_->Renderer().LiveGpuObjects(), drawing);
  renderer.SetSprite(nullptr);
  texture.reset();
  Frames(1);
  EXPECT_EQ(graphics_->Renderer().LiveGpuObjects(), drawing - 1);
}

using RendererErrors = RenderTest;

TEST_F(RendererErrors, ShaderThatFailsToCompileOrLinkIsNamedAndOnlyItsSpritesAreSkipped) {
  AddCamera();
  struct Case {
    const char* name;
    const char* fragment;
    const char* error;
  };
  const Case cases[] = {
      {"Test/Broken", "#version 300 es\nvoid main() { undefined_thing(); }\n",
       "Render: shader 'Test/Broken' failed to compile (fragment): "},
      // Reads a varying the vertex stage never writes: each stage compiles, the pair does not link.
      {"Test/Unlinked",
       "#version 300 es\nprecision mediump float;\nin vec4 v_missing;\nout vec4 fragColor;\n"
       "void main() { fragColor = v_missing; }\n",
       "Render: shader 'Test/Unlinked' failed to link: "},
  };
  AddSprite(ImageTexture::Solid(16, kGreen), 48, 48);
  for (const Case& c : cases) {
    auto broken = std::make_shared<engine::Shader>(
        c.name, engine::Shader::Find("Sprites/Default")->VertexSource(), c.fragment, true);
    auto& bad = AddSprite(ImageTexture::Solid(16, kRed), 16, 16);
    bad.SetSharedMaterial(std::make_shared<engine::Material>(broken));
    auto pixels = Draw();
    Frames(3);
    EXPECT_EQ(PixelAt(pixels, 16, 16), 0x000000ffu) << c.name;
    EXPECT_EQ(PixelAt(pixels, 48, 48), kGreen) << c.name;
    const auto errors = log_.Texts(LogType::Error);
    ASSERT_EQ(errors.size(), 1u) << c.name;  // once, not every frame
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    bad.Owner().DestroyImmediate();
    log_.Clear();
  }
}

// Adds one quad and then fails, as a text renderer does without its font.
class FailingRenderer final : public engine::Renderer {
 public:
  void BuildQuads(engine::QuadSink& sink) const override {
    const engine::QuadVertex corners[4] = {{{-1, -1, 0}, {0, 1}, {1, 1, 1, 1}},
                                           {{1, -1, 0}, {1, 1}, {1, 1, 1, 1}},
                                           {{1, 1, 0}, {1, 0}, {1, 1, 1, 1}},
                                           {{-1, 1, 0}, {0, 0}, {1, 1, 1, 1}}};
    sink.AddQuad(engine::Texture::White(), corners);
    throw std::runtime_error("the font 'gone.ttf' cannot be read");
  }
};

TEST_F(RendererErrors, RendererThatFailsIsNamedOnceAndLeftOutWithWhatItAdded) {
  AddCamera();
  AddSprite(ImageTexture::Solid(16, kGreen), 16, 16);
  engine::SceneObject::Create("title").AddComponent<FailingRenderer>().SetSortingOrder(1);
  AddSprite(ImageTexture::Solid(16, kBlue), 48, 48).SetSortingOrder(2);
  auto pixels = Draw();
  Frames(3);
  EXPECT_EQ(PixelAt(pixels, 16, 16), kGreen);
  EXPECT_EQ(PixelAt(pixels, 48, 48), kBlue);
  EXPECT_EQ(PixelAt(pixels, 32, 32), 0x000000ffu);  // not the failing renderer's white quad
  EXPECT_EQ(graphics_->Renderer().LastFrame().quads, 2);
  const auto errors = log_.Texts(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Render: 'title' is not drawn: the font 'gone.ttf' cannot be read");
}

TEST_F(RendererErrors, TextureTooLargeForTheDeviceIsNamedAndNotDrawn) {
  AddCamera();
  GLint largest = 0;
  SharedContext().GetGl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  class Huge final : public engine::Texture {
   public:
    explicit Huge(int w) : w_(w) {}
    int Width() const override { return w_; }
    int Height() const override { return 1; }
    std::span<const uint8_t> Pixels() const override { return {pixel_, 4}; }  // never read: refused first
    std::string TextureName() const override { return "texture 'huge'"; }

   private:
    int w_;
    uint8_t pixel_[4] = {};
  };
  AddSprite(std::make_shared<Huge>(largest + 1), 32, 32);
  AddSprite(ImageTexture::Solid(16, kGreen), 48, 48);
  auto pixels = Draw();
  Frames(2);
  EXPECT_EQ(PixelAt(pixels, 48, 48), kGreen);
  const auto errors = log_.Texts(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Render: texture 'huge' is " + std::to_string(largest + 1) +
                           "x1, larger than this device draws (" + std::to_string(largest) +
                           " pixels a side); it is not drawn");
}

class BadCommands final : public engine::RenderFeature, public engine::RenderPass {
 public:
  explicit BadCommands(engine::CommandBuffer c) : commands(std::move(c)) {}
  void AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering&) override {
    queue.EnqueuePass(*this);
  }
  void Execute(engine::RenderContext& context, const engine::CameraRendering&) override {
    context.ExecuteCommandBuffer(commands);
  }
  engine::CommandBuffer commands;
};

TEST_F(RendererErrors, PassCommandsThatNameNothingFailThatPassAlone) {
  AddCamera();
  AddSprite(ImageTexture::Solid(16, kGreen), 32, 32);
  struct Case {
    std::function<void(engine::CommandBuffer&)> record;
    const char* error;
  };
  const Case cases[] = {
      {[](auto& c) { c.BlitTo(engine::TemporaryTarget{"_Missing"}, engine::CameraTarget{}); },
       "Render: a render pass failed: no temporary render texture named '_Missing' in this camera"},
      {[](auto& c) { c.BlitTo(engine::CameraTarget{}, engine::CameraTarget{}); },
       "Render: a render pass failed: a blit cannot read and write the same target"},
  };
  for (const Case& c : cases) {
    engine::CommandBuffer commands;
    c.record(commands);
    auto feature = std::make_shared<BadCommands>(std::move(commands));
    engine::RenderFeatures::Add(feature);
    log_.Clear();
    const auto pixels = Draw();
    engine::RenderFeatures::Remove(*feature);
    EXPECT_EQ(PixelAt(pixels, 32, 32), kGreen);
    EXPECT_EQ(log_.Texts(LogType::Error), std::vector<std::string>{c.error});
  }
}

TEST_F(RendererErrors, ScreenshotThatCannotBeWrittenIsReportedAndTheFrameGoesOn) {
  AddCamera();
  TempDir dir;
  graphics_->AddScreenshot({1, dir / "missing-folder/shot.png"});
  graphics_->AddScreenshot({2, dir / "shot.png"});
  Frames(2);
  const auto errors = log_.Texts(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Render: a screenshot was not written: cannot write '" +
                           (dir / "missing-folder/shot.png").string() + "': No such file or directory");
  const render::Image shot = render::ReadPng(dir / "shot.png");
  EXPECT_EQ(shot.width, kSize);
  EXPECT_EQ(PixelAt(shot.rgba, 5, 5), 0x000000ffu);
}

// Over the table that draws nothing, the frame is the GPU's frame (the same draws, quads and blits,
// the same pass runs) and every read-back refuses.
TEST_F(RendererErrors, RendererWithoutPixelsRunsTheSameFrameAndRefusesReadBacks) {
  auto feature = std::make_shared<ScreenCopy>();
  engine::RenderFeatures::Add(feature);
  AddCamera();
  AddSprite(ImageTexture::Solid(8, kRed), 16, 16);
  AddSprite(ImageTexture::Solid(8, kGreen), 40, 40);
  AddMesh(32, 32, 1, 8);
  render::Graphics withoutPixels(render::NoDriverGl(), kSize, kSize);
  withoutPixels.Install(*engine_);  // both draw the engine's frame
  Frames(1);
  engine::RenderFeatures::Remove(*feature);
  const render::FrameStats gpu = graphics_->Renderer().LastFrame(),
                           none = withoutPixels.Renderer().LastFrame();
  EXPECT_EQ(feature->runs, 2);
  EXPECT_EQ(gpu.blits, 1);
  EXPECT_EQ(gpu.draws, 3);
  EXPECT_EQ(std::tie(none.draws, none.quads, none.triangles, none.blits),
            std::tie(gpu.draws, gpu.quads, gpu.triangles, gpu.blits));
  EXPECT_EQ(withoutPixels.Renderer().MaxTextureSize(), render::kNoDriverMaxTextureSize);
  EXPECT_THROW(withoutPixels.Renderer().ReadScreen(), render::NoPixels);
  EXPECT_THROW(withoutPixels.AddScreenshot({1, "shot.png"}), render::NoPixels);
  EXPECT_NO_THROW(graphics_->Renderer().ReadScreen());
  engine_.reset();  // before the graphics its systems draw with
}

TEST(HeadlessContext, MissingLibraryNamesItAndItsPackage) {
  try {
    render::HeadlessContext context({.eglLibrary = "libEGL-not-here.so.1"});
    ADD_FAILURE() << "a context without its library";
  } catch (const render::GraphicsUnavailable& e) {
    EXPECT_STREQ(e.what(),
                 "headless drawing needs libEGL-not-here.so.1, which cannot be loaded: install the Debian "
                 "package libegl1 (with libegl-mesa0 and libgl1-mesa-dri)");
  }
}

}  // namespace
}  // namespace keelson::testing
