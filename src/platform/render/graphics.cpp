/*
 * Draws each frame through engine systems that Install adds, and owns the renderer they use.
 * Renderers and light sums gathered early in the render phase go to DrawFrame with the cameras,
 * the screen layers' commands then run over that picture, and screenshots are read back in the
 * present phase. Over a pending context it starts with a renderer that draws no pixels, and
 * changes to the real one in BeginFrame or when Renderer is called.
 */
#include "platform/render/graphics.h"

#include <exception>
#include <stdexcept>
#include <type_traits>

#include "platform/engine/camera.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/light.h"
#include "platform/engine/ready_future.h"
#include "platform/engine/renderer.h"
#include "platform/render/no_driver_gl.h"
#include "platform/render/png_file.h"

namespace keelson::render {

using engine::PhaseStep;

// The render phase: what the cameras draw is gathered first (slot -30), the cameras draw (-20), and
// the screen layers are drawn over them (10).
class Graphics::Drawables final : public engine::ComponentSystem<engine::Renderer> {
 public:
  explicit Drawables(Graphics& graphics) : graphics_(graphics) {}
  engine::SystemPlace Place() const override { return {"Renderers", -30}; }
  // A pending context that is ready is taken here, first, so that one renderer draws the whole frame;
  // the frame's renderers are taken once so every camera sees the same set.
  void Run(const PhaseStep&) override {
    graphics_.BeginFrame();
    members.clear();
    ForEachMember([&](engine::Renderer& r) { members.push_back(&r); });
  }
  // Borrowed pointers, refilled by each Run and read by Cameras later in the same phase.
  std::vector<engine::Renderer*> members;

 private:
  Graphics& graphics_;
};

// The frame's light of one kind: the sum over its lights, or white with none.
template <class L>
class Graphics::Lights final : public engine::ComponentSystem<L> {
 public:
  engine::SystemPlace Place() const override { return {Name(), -30}; }
  // Static so that Cameras can name both light systems in its own Place without an instance.
  static std::string Name() { return std::is_same_v<L, engine::Light2D> ? "Light2D lights" : "Light3D lights"; }
  void Run(const PhaseStep&) override {
    if (this->MemberCount() == 0) {
      sum = {1, 1, 1, 1};
      return;
    }
    // Starts from black so that the white of the empty case adds nothing. The sum is not clamped:
    // colour (1, 0.5, 0) at intensity 2 with (0, 0.5, 1) at 0.5 gives (2, 1.25, 0.5), and alpha
    // stays 1.
    sum = {0, 0, 0, 1};
    this->ForEachMember([&](L& light) {
      sum.r += light.color.r * light.intensity;
      sum.g += light.color.g * light.intensity;
      sum.b += light.color.b * light.intensity;
    });
  }
  engine::Color sum{1, 1, 1, 1};
};

class Graphics::Cameras final : public engine::ComponentSystem<engine::Camera> {
 public:
  Cameras(Graphics& graphics) : graphics_(graphics) {}
  engine::SystemPlace Place() const override {
    return {"Cameras", -20, {"Renderers", Lights<engine::Light2D>::Name(), Lights<engine::Light>::Name()}};
  }
  void Run(const PhaseStep&) override {
    cameras_.clear();
    ForEachMember([&](engine::Camera& c) { cameras_.push_back(&c); });
    graphics_.FrameRenderer().DrawFrame(cameras_, graphics_.drawables_->members,
                                  {graphics_.lights2D_->sum, graphics_.lights3D_->sum});
    // Counted once DrawFrame returns, so a frame that throws is left out, while frames drawn
    // without pixels do count. WriteScreenshots matches its shots against this number.
    ++graphics_.framesDrawn_;
  }

 private:
  Graphics& graphics_;
  std::vector<engine::Camera*> cameras_;
};

// Each layer of the engine's, bottom first, by a pass of its own (its kept layouts are its own).
class Graphics::ScreenLayers final : public engine::System {
 public:
  ScreenLayers(Graphics& graphics, engine::Engine& engine) : graphics_(graphics), engine_(engine) {}
  engine::SystemPlace Place() const override { return {"Screen layers", 10, {"Cameras"}}; }
  void Run(const PhaseStep&) override {
    GlRenderer& renderer = graphics_.FrameRenderer();
    const engine::ScreenSize screen{renderer.ScreenWidth(), renderer.ScreenHeight()};
    for (engine::ScreenLayer* layer : engine_.ScreenLayers()) {
      // Caught per layer, so one that throws is told of it and the layers above are still drawn.
      try {
        ScreenPass& pass = PassOf(*layer);
        const engine::LayerFrame frame = layer->Frame(screen, pass);
        if (!frame.list) continue;
        // The buffer is shared by the layers: uncleared, it would run the lower layers' commands
        // again.
        commands_.Clear();
        pass.Record(*frame.list, frame.scale, screen.width, screen.height, commands_);
        renderer.ExecuteOnScreen(commands_);
      } catch (const std::exception& e) {
        layer->DrawFailed(e);
      }
    }
  }
  // Finds the pass by the layer's address and makes it on first request, so Run and LayerPass
  // share one. Passes are held by pointer, so references to them survive growth of the vector.
  ScreenPass& PassOf(const engine::ScreenLayer& layer) {
    for (auto& [of, pass] : passes_)
      if (of == &layer) return *pass;
    return *passes_.emplace_back(&layer, std::make_unique<ScreenPass>(layer.Place().name)).second;
  }

 private:
  Graphics& graphics_;
  engine::Engine& engine_;
  std::vector<std::pair<const engine::ScreenLayer*, std::unique_ptr<ScreenPass>>> passes_;
  engine::CommandBuffer commands_{"screen layers"};
};

class Graphics::Screenshots final : public engine::System {
 public:
  explicit Screenshots(Graphics& graphics) : graphics_(graphics) {}
  engine::SystemPlace Place() const override { return {"Screenshots"}; }
  void Run(const PhaseStep&) override { graphics_.WriteScreenshots(); }

 private:
  Graphics& graphics_;
};

Graphics::Graphics(const Gl& gl, int screenWidth, int screenHeight)
    : screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      renderer_(std::make_unique<GlRenderer>(gl, screenWidth, screenHeight)) {}

// The context is borrowed: GlRenderer keeps a reference to its Gl, which must therefore outlive
// this object.
Graphics::Graphics(HeadlessContextOnThread& pending, int screenWidth, int screenHeight)
    : pending_(&pending),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      withoutPixels_(std::make_unique<GlRenderer>(NoDriverGl(), screenWidth, screenHeight)) {}

Graphics::~Graphics() = default;

// The engine takes the systems over, and the pointers kept here let Cameras read what the others
// gathered. The systems refer back to this object, so it must outlive their last run.
void Graphics::Install(engine::Engine& engine) {
  drawables_ = &engine.AddSystem(std::make_unique<Drawables>(*this), engine::Phase::Render);
  lights2D_ = &engine.AddSystem(std::make_unique<Lights<engine::Light2D>>(), engine::Phase::Render);
  lights3D_ = &engine.AddSystem(std::make_unique<Lights<engine::Light>>(), engine::Phase::Render);
  engine.AddSystem(std::make_unique<Cameras>(*this), engine::Phase::Render);
  screenLayers_ = &engine.AddSystem(std::make_unique<ScreenLayers>(*this, engine), engine::Phase::Render);
  engine.AddSystem(std::make_unique<Screenshots>(*this), engine::Phase::Present);
}

ScreenPass& Graphics::LayerPass(const engine::ScreenLayer& layer) {
  if (!screenLayers_) throw std::logic_error("Graphics::LayerPass: the graphics are installed in no engine");
  return screenLayers_->PassOf(layer);
}

// If taking the context throws, renderer_ stays null and withoutPixels_ stays in place, so frames
// go on and a later call can try again. After success, references to the old renderer are dead.
GlRenderer& Graphics::Renderer() {
  if (!renderer_) {
    renderer_ = std::make_unique<GlRenderer>(pending_->Take().GetGl(), screenWidth_, screenHeight_);
    withoutPixels_.reset();  // what it made for textures is made again by the renderer when drawn
  }
  return *renderer_;
}

void Graphics::BeginFrame() {
  // renderer_ is tested first because a Graphics made straight from a Gl has no pending context to
  // ask.
  if (renderer_ || !pending_->Ready()) return;
  try {
    Renderer();
  } catch (const GraphicsUnavailable&) {
    // Drawn without pixels still; the front-end's owner reports it when it asks for the renderer.
  }
}

std::shared_future<int> Graphics::MaxTextureSize() {
  return renderer_ ? engine::ReadyFuture(renderer_->MaxTextureSize()) : pending_->MaxTextureSize();
}

void Graphics::WriteScreenshots() {
  GlRenderer* renderer = renderer_.get();
  if (!renderer) return;  // no context yet: nothing to show
  for (const Screenshot& shot : screenshots_) {
    // Matched by equality, so a shot is written at its own frame or not at all; several may share
    // a frame.
    if (shot.frame != framesDrawn_) continue;
    // Caught per shot, NoPixels included, so one failure is logged and the rest are still written.
    try {
      WritePng(shot.path, renderer->ScreenWidth(), renderer->ScreenHeight(), renderer->ReadScreen());
      engine::EngineLog::Info("Render: the screenshot " + shot.path.string() + " is written");
    } catch (const std::exception& e) {
      engine::EngineLog::Error(std::string("Render: a screenshot was not written: ") + e.what());
    }
  }
}

}  // namespace keelson::render
