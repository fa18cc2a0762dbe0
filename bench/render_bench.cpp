// The renderer against SDL2's 2D renderer on the same 10 000 sprites, and cached CJK text.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/shader.h"
#include "platform/render/graphics.h"
#include "platform/render/no_driver_gl.h"
#include "platform/render/text_renderer.h"

#include "headless_gpu.h"

namespace {

using keelson::bench::HeadlessGpu;
using keelson::bench::SyncGpu;

using namespace keelson;

// The atlas is 256 / 32 = 8 cells a side, 64 in all. Those two counts appear as plain 8 and 64 in
// the pixel, placement and texture code below, so a change to kAtlas or kCell must be carried
// there by hand.
constexpr int kWidth = 640, kHeight = 1386, kSprites = 10000, kAtlas = 256, kCell = 32;

// How a frame ends. Presented: handed to the rasteriser as the host's display does (a window's swap, a
// headless flush), so the next frame is built while this one is drawn; the frame rate a player sees.
// Finished: waited for by a one-pixel read-back, so each frame's whole cost, llvmpipe's rasterising
// included, is in its own time. A presented run's last frame is finished, so every counted frame is drawn.
enum class FrameEnd { kPresented, kFinished };

// Whether the sprites move between frames. Moving, every sprite's position changes each frame (by a
// pixel to and fro, in the screen's plane as a 2D game's sprites move); still, none does.
enum class Motion { kStill, kMoving };

// The step advances only when moving, because && stops at the first test. Successive calls then
// give 0, 1, 0, 1: step 0 is even and step 1 odd. Call it once per frame, or sprites within a
// frame would disagree.
float Offset(Motion motion, int64_t& step) { return motion == Motion::kMoving && step++ % 2 ? 1.0f : 0.0f; }

// For a finished run the || stops early and the counter stays untouched. For a presented run the
// counter must start at zero and this must be called once per iteration, so that it equals
// max_iterations exactly on the last one.
bool WaitsForFrame(FrameEnd end, const benchmark::State& state, benchmark::IterationCount& frame) {
  return end == FrameEnd::kFinished || ++frame == state.max_iterations;
}

// An atlas of 8 x 8 cells of 32 pixels, each a colour of its own with a transparent corner.
std::vector<uint8_t> AtlasPixels() {
  std::vector<uint8_t> rgba(size_t(kAtlas) * kAtlas * 4);
  for (int y = 0; y < kAtlas; ++y)
    for (int x = 0; x < kAtlas; ++x) {
      // Rows are stored top first with four bytes a pixel, the order both texture uploads expect.
      uint8_t* p = &rgba[(size_t(y) * kAtlas + x) * 4];
      // Pixel (40, 70) falls in row 70 / 32 = 2, column 40 / 32 = 1, so cell 17. Its colour is 68,
      // 204 and 629 wrapped to 117. Red and green stay within a byte up to cell 63 (252 and 66);
      // blue is meant to wrap. Alpha is zero for the 21 pixels whose offsets in the cell sum to
      // less than 6.
      const int cell = (y / kCell) * 8 + x / kCell;
      p[0] = uint8_t(cell * 4), p[1] = uint8_t(255 - cell * 3), p[2] = uint8_t(cell * 37),
      p[3] = (x % kCell + y % kCell < 6) ? 0 : 255;
    }
  return rgba;
}

struct Placement {
  float x, y;  // top left, pixels
  int cell;
};

std::vector<Placement> Placements() {
  // The fixed seed makes every call return the same list, which is what lets the engine, the bare
  // GL loop and SDL draw identical sprites. The braces below evaluate left to right, so the order
  // of the three draws is fixed as well. Subtracting kCell keeps x in 0 to 607 and y in 0 to 1353,
  // so no sprite is cut by the edge.
  std::mt19937 random(7);
  std::vector<Placement> placements(kSprites);
  for (auto& p : placements)
    p = {float(random() % (kWidth - kCell)), float(random() % (kHeight - kCell)), int(random() % 64)};
  return placements;
}

class AtlasTexture final : public engine::Texture {
 public:
  int Width() const override { return kAtlas; }
  int Height() const override { return kAtlas; }
  // The span points into this object's own vector, so it is valid only while the texture lives.
  std::span<const uint8_t> Pixels() const override { return pixels_; }

 private:
  std::vector<uint8_t> pixels_ = AtlasPixels();
};

// Each scene sprite gets a Cell of its own, but all share one atlas, which the shared pointer
// keeps alive until the last of them is gone.
class Cell final : public engine::Sprite {
 public:
  Cell(std::shared_ptr<AtlasTexture> atlas, int cell) : atlas_(std::move(atlas)), cell_(cell) {}
  const engine::Texture& SpriteTexture() const override { return *atlas_; }
  engine::Rect TextureRect() const override {
    // Integer division and remainder pick the cell before the conversion to float: cell 17 gives x
    // = 1 * 32 = 32 and y = 2 * 32 = 64, the same layout AtlasPixels writes.
    return {float(cell_ % 8 * kCell), float(cell_ / 8 * kCell), kCell, kCell};
  }
  // The pivot is the sprite's top left corner, because a Placement stores the top left; a centred
  // pivot would shift the sprites half a cell against the other two benchmarks.
  engine::Vector2 Pivot() const override { return {0, 1}; }
  // This must match the division by 100 where positions are set and the 200 in the camera's
  // numbers. A 32-pixel cell is then 0.32 units, and one texel covers one pixel.
  float PixelsPerUnit() const override { return 100; }

 private:
  std::shared_ptr<AtlasTexture> atlas_;
  int cell_;
};

// The constructor's body runs after both members exist, so it can install the graphics into the
// engine and then add the camera. Scenes have to be created before any sprite or text object is
// added to them.
struct Scene {
  explicit Scene(const render::Gl& gl = HeadlessGpu().GetGl()) : graphics(gl, kWidth, kHeight) {
    graphics.Install(*engine);
    auto& cameraObject = engine::SceneObject::Create("camera");
    // World units are pixels / 100 with y pointing up, so the screen's top left is the origin and
    // its centre is (3.2, -6.93). An orthographic size of 6.93 is half the height: 13.86 units for
    // 1386 pixels.
    cameraObject.GetTransform().SetPosition({kWidth / 200.0f, -kHeight / 200.0f, -10});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.orthographicSize = kHeight / 200.0f;
  }
  // The engine goes first, while the graphics installed in it still exist.
  ~Scene() { engine.reset(); }
  render::Graphics graphics;
  std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
};

// The whole engine frame; over the table that draws nothing (`--renderer none`), the engine's own CPU
// alone, with no driver's work beside it.
enum class Driver { kLlvmpipe, kNone };

// Building the scene happens before the loop and is not timed. Each iteration optionally moves the
// sprites, steps the engine by one frame, then ends the frame as the FrameEnd says. With no driver
// there is nothing to flush or wait for, so the end argument has no effect.
void KeelsonSprites(benchmark::State& state, FrameEnd end, Motion motion, Driver driver = Driver::kLlvmpipe) {
  Scene scene(driver == Driver::kNone ? render::NoDriverGl() : HeadlessGpu().GetGl());
  auto atlas = std::make_shared<AtlasTexture>();
  atlas->SetFilter(engine::FilterMode::Point);  // as SDL's default scale quality samples
  const auto placements = Placements();
  std::vector<engine::Transform*> transforms;
  for (const Placement& p : placements) {
    auto& object = engine::SceneObject::Create("sprite");
    // Pixel y runs down and world y runs up, hence the minus sign: pixel (320, 693) becomes (3.2,
    // -6.93), the camera's centre.
    object.GetTransform().SetPosition({p.x / 100, -p.y / 100, 0});
    object.AddComponent<engine::SpriteRenderer>().SetSprite(std::make_shared<Cell>(atlas, p.cell));
    // The transforms are kept in placement order, so the moving loop can pair them by index.
    transforms.push_back(&object.GetTransform());
  }
  auto& renderer = scene.graphics.Renderer();
  benchmark::IterationCount frame = 0;
  int64_t step = 0;
  for (auto _ : state) {
    // Positions are computed from the placements and not from the last frame's, so the motion
    // cannot drift. A still run makes no transform writes at all.
    if (motion == Motion::kMoving) {
      const float offset = Offset(motion, step);
      for (size_t i = 0; i < placements.size(); ++i)
        transforms[i]->SetPosition({(placements[i].x + offset) / 100, -placements[i].y / 100, 0});
    }
    scene.engine->Step(1.0 / 60);
    if (driver == Driver::kNone) continue;
    if (WaitsForFrame(end, state, frame))
      SyncGpu(renderer.GetGl(), renderer.ScreenFramebuffer());
    else
      renderer.GetGl().Flush();
  }
  // This is the count of the last frame alone, not an average over the run.
  state.counters["draws_per_frame"] = renderer.LastFrame().draws;
  // Inverting the rate turns sprites per second into seconds per sprite: 100 iterations in 0.5 s
  // are 1 000 000 sprites, or 0.5 microseconds each.
  if (driver == Driver::kNone)  // CPU time; the other rows are timed by the clock
    state.counters["cpu_seconds_per_sprite"] = benchmark::Counter(
        double(state.iterations()) * kSprites, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// The clock is used because llvmpipe rasterises on threads of its own, whose work would not show
// in the main thread's CPU time.
BENCHMARK_CAPTURE(KeelsonSprites, presented_still, FrameEnd::kPresented, Motion::kStill)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(KeelsonSprites, finished_still, FrameEnd::kFinished, Motion::kStill)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(KeelsonSprites, presented_moving, FrameEnd::kPresented, Motion::kMoving)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(KeelsonSprites, finished_moving, FrameEnd::kFinished, Motion::kMoving)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(KeelsonSprites, no_driver_still, FrameEnd::kFinished, Motion::kStill, Driver::kNone)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeelsonSprites, no_driver_moving, FrameEnd::kFinished, Motion::kMoving, Driver::kNone)
    ->Unit(benchmark::kMillisecond);

// The floor under both: the same quads in one indexed draw straight to GL, with the renderer's state
// (a depth attachment, the tint uniform, clamped sampling, the top row first) and none of the engine.
GLuint BareProgram(const render::Gl& gl) {
  const auto sprites = engine::Shader::Find("Sprites/Default");  // the renderer's own sources
  // The pointers refer to strings inside the shader, which the shared pointer above keeps alive
  // through the loop.
  const std::string* sources[] = {&sprites->VertexSource(), &sprites->FragmentSource()};
  const GLuint program = gl.CreateProgram();
  for (GLenum kind : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}) {
    const GLuint stage = gl.CreateShader(kind);
    // The comparison serves as the index: 0 for the vertex source, 1 for the fragment source.
    const char* text = sources[kind == GL_FRAGMENT_SHADER]->c_str();
    gl.ShaderSource(stage, 1, &text, nullptr);
    gl.CompileShader(stage);
    gl.AttachShader(program, stage);
    // An attached shader is only marked for deletion here; it goes when the program does.
    gl.DeleteShader(stage);
  }
  // Locations take effect at the next link, so these calls must precede it. The numbers 0, 1 and 2
  // are the ones BareGlQuads uses for its vertex layout.
  gl.BindAttribLocation(program, 0, "a_position");
  gl.BindAttribLocation(program, 1, "a_uv");
  gl.BindAttribLocation(program, 2, "a_color");
  gl.LinkProgram(program);
  return program;
}

void BareGlQuads(benchmark::State& state, FrameEnd end, Motion motion) {
  const render::Gl& gl = HeadlessGpu().GetGl();
  GLuint target = 0, depth = 0, framebuffer = 0, atlas = 0, array = 0, buffers[2] = {};
  gl.GenTextures(1, &target);
  gl.BindTexture(GL_TEXTURE_2D, target);
  // A null pointer allocates the storage without filling it; this texture is the colour target.
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl.GenRenderbuffers(1, &depth);
  gl.BindRenderbuffer(GL_RENDERBUFFER, depth);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, kWidth, kHeight);
  gl.GenFramebuffers(1, &framebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  const auto pixels = AtlasPixels();
  gl.GenTextures(1, &atlas);
  // This also takes the colour target off the texture unit, so the draw samples the atlas and not
  // the image it is writing.
  gl.BindTexture(GL_TEXTURE_2D, atlas);
  // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture would
  // be incomplete.
  for (GLenum parameter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER})
    gl.TexParameteri(GL_TEXTURE_2D, parameter, GL_NEAREST);
  for (GLenum parameter : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
    gl.TexParameteri(GL_TEXTURE_2D, parameter, GL_CLAMP_TO_EDGE);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlas, kAtlas, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const GLuint program = BareProgram(gl);
  // Uniform calls act on the program in use, so this comes before them.
  gl.UseProgram(program);
  // Pixels to clip space with the top row first, as cameras draw.
  const float pixelsToClip[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
  // The matrix is stored by columns, its last four numbers being the translation. Pixel x = 0 maps
  // to -1 and x = 640 to 2 - 1 = 1; y = 0 maps to -1, the first row in memory.
  gl.UniformMatrix4fv(gl.GetUniformLocation(program, "u_viewProjection"), 1, GL_FALSE, pixelsToClip);
  gl.Uniform4f(gl.GetUniformLocation(program, "u_color"), 1, 1, 1, 1);

  // Five floats and four bytes make 24 bytes without padding, with uv at offset 12 and colour at
  // 20, as the attribute pointers below read them.
  struct Vertex {
    float x, y, z, u, v;
    uint8_t r, g, b, a;
  };
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  const auto placements = Placements();
  for (const Placement& p : placements) {
    // Cell 17 starts at u = 32 / 256 = 0.125 and v = 64 / 256 = 0.25, and spans 0.125 each way.
    const float u = float(p.cell % 8 * kCell) / kAtlas, v = float(p.cell / 8 * kCell) / kAtlas;
    const float side = float(kCell) / kAtlas;
    const auto first = static_cast<uint32_t>(vertices.size());
    // The corners go bottom left, bottom right, top right, top left. The moving loop depends on
    // this order: 0 and 3 are the left side, 1 and 2 the right.
    vertices.push_back({p.x, p.y + kCell, 0, u, v + side, 255, 255, 255, 255});
    vertices.push_back({p.x + kCell, p.y + kCell, 0, u + side, v + side, 255, 255, 255, 255});
    vertices.push_back({p.x + kCell, p.y, 0, u + side, v, 255, 255, 255, 255});
    vertices.push_back({p.x, p.y, 0, u, v, 255, 255, 255, 255});
    // The two triangles share corners 0 and 2; the second quad starts at vertex 4 and adds 4, 5,
    // 6, 6, 7, 4.
    for (uint32_t corner : {0u, 1u, 2u, 2u, 3u, 0u}) indices.push_back(first + corner);
  }
  gl.GenVertexArrays(1, &array);
  // The vertex array records the element buffer and the attribute pointers, so it must be bound
  // before they are set. The GL_ARRAY_BUFFER binding is not part of it, but stays in place for the
  // upload in the loop.
  gl.BindVertexArray(array);
  gl.GenBuffers(2, buffers);
  gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                GL_STATIC_DRAW);
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  gl.EnableVertexAttribArray(1);
  gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                         reinterpret_cast<void*>(offsetof(Vertex, u)));
  gl.EnableVertexAttribArray(2);
  // GL_TRUE scales the bytes to 0 to 1, so 255 reaches the shader as 1.
  gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                         reinterpret_cast<void*>(offsetof(Vertex, r)));
  gl.Viewport(0, 0, kWidth, kHeight);
  gl.Enable(GL_BLEND);
  // Alpha has its own factors so that the target's coverage adds up properly: over an opaque
  // background, a source alpha of 0 gives 0 + 1 * (1 - 0) = 1, and the target stays opaque.
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  benchmark::IterationCount frame = 0;
  int64_t step = 0;
  for (auto _ : state) {
    if (motion == Motion::kMoving) {  // the moved quads written again, as the engine must
      const float offset = Offset(motion, step);
      for (size_t i = 0; i < placements.size(); ++i) {
        const float left = placements[i].x + offset;
        Vertex* quad = &vertices[i * 4];
        // Only x changes; heights, texture coordinates, colours and the index buffer stay as
        // built.
        quad[0].x = quad[3].x = left;
        quad[1].x = quad[2].x = left + kCell;
      }
    }
    gl.ClearColor(0.19f, 0.3f, 0.47f, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // Uploaded every frame, as the renderer's quads are.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                  GL_STREAM_DRAW);
    // With an element buffer bound, the null pointer means offset zero in that buffer.
    gl.DrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    if (WaitsForFrame(end, state, frame))
      SyncGpu(gl, framebuffer);
    else
      gl.Flush();
  }
  // The benchmark library may call this function several times while it settles on an iteration
  // count, so each call releases the GL objects it made.
  gl.BindVertexArray(0);
  gl.DeleteVertexArrays(1, &array);
  gl.DeleteBuffers(2, buffers);
  gl.DeleteProgram(program);
  gl.DeleteFramebuffers(1, &framebuffer);
  gl.DeleteRenderbuffers(1, &depth);
  GLuint textures[] = {target, atlas};
  gl.DeleteTextures(2, textures);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BareGlQuads, presented_still, FrameEnd::kPresented, Motion::kStill)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BareGlQuads, finished_still, FrameEnd::kFinished, Motion::kStill)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BareGlQuads, presented_moving, FrameEnd::kPresented, Motion::kMoving)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BareGlQuads, finished_moving, FrameEnd::kFinished, Motion::kMoving)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// SDL batches its queued copies into few draws by default; unbatched, every copy is a draw of its own.
void SdlRenderCopyEx(benchmark::State& state, FrameEnd end, bool batched) {
  // The last argument of 0 leaves a driver already chosen in the environment alone.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Both hints are read when the renderer is created, so they must be set before that.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, batched ? "1" : "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError(SDL_GetError());
  SDL_Window* window =
      SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) return state.SkipWithError(SDL_GetError());
  SDL_RendererInfo info;
  SDL_GetRendererInfo(renderer, &info);
  // The label shows which render driver SDL really picked, since a hint is only a preference.
  state.SetLabel(info.name);
  const auto pixels = AtlasPixels();
  // On a little-endian machine ABGR8888 lies in memory as red, green, blue, alpha, the byte order
  // AtlasPixels writes.
  SDL_Texture* atlas =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kAtlas, kAtlas);
  SDL_UpdateTexture(atlas, nullptr, pixels.data(), kAtlas * 4);
  SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
  const auto placements = Placements();
  // The offscreen driver's swap does not promise to hand the frame over; a flush does.
  const auto flush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
  benchmark::IterationCount frame = 0;
  for (auto _ : state) {
    // These are the bare GL clear colour in bytes: 0.19, 0.3 and 0.47 times 255 are about 48, 77
    // and 120.
    SDL_SetRenderDrawColor(renderer, 48, 77, 120, 255);
    SDL_RenderClear(renderer);
    for (const Placement& p : placements) {
      const SDL_Rect source{p.cell % 8 * kCell, p.cell / 8 * kCell, kCell, kCell};
      // SDL's y runs down from the top left, so a placement is used as it stands.
      const SDL_FRect destination{p.x, p.y, kCell, kCell};
      SDL_RenderCopyExF(renderer, atlas, &source, &destination, 0, nullptr, SDL_FLIP_NONE);
    }
    // The read-back must come before the present, after which the back buffer's contents are
    // undefined. Reading also forces out the copies still queued.
    if (WaitsForFrame(end, state, frame)) {
      uint8_t pixel[4];
      const SDL_Rect one{0, 0, 1, 1};
      SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, pixel, 4);
      benchmark::DoNotOptimize(pixel);
    }
    SDL_RenderPresent(renderer);
    flush();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Teardown runs in reverse: the texture belongs to the renderer, and the renderer to the window.
  SDL_DestroyTexture(atlas);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK_CAPTURE(SdlRenderCopyEx, presented, FrameEnd::kPresented, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SdlRenderCopyEx, finished, FrameEnd::kFinished, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SdlRenderCopyEx, presented_unbatched, FrameEnd::kPresented, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SdlRenderCopyEx, finished_unbatched, FrameEnd::kFinished, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 2 000 CJK glyphs of one text renderer, laid out once and drawn every frame.
void CachedCjkText(benchmark::State& state) {
  Scene scene;
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    // 37 and 3000 share no factor, so the 2000 values are all different and no glyph repeats. They
    // stay between U+4E00 and U+59B7, where UTF-8 takes three bytes.
    const char32_t c = 0x4e00 + (i * 37) % 3000;
    // The character is split 4, 6 and 6 bits: U+4E00 becomes E4, B8, 80.
    text += char(0xe0 | (c >> 12));
    text += char(0x80 | ((c >> 6) & 0x3f));
    text += char(0x80 | (c & 0x3f));
  }
  auto& object = engine::SceneObject::Create("text");
  auto& label = object.AddComponent<render::TextRenderer>();
  render::TextStyle style;
  style.pixelSize = 16;
  style.maxWidth = kWidth;
  label.SetStyle(style);
  label.SetText(text);
  auto& renderer = scene.graphics.Renderer();
  scene.engine->Step(1.0 / 60);  // the layout and the glyphs' first rasterisation
  // Neither the text nor its style changes here, so the timed frames draw from the layout made by
  // the step above.
  for (auto _ : state) {
    scene.engine->Step(1.0 / 60);
    SyncGpu(renderer.GetGl(), renderer.ScreenFramebuffer());
  }
  // The per-glyph figure below divides by a fixed 2000; this count shows how many glyphs the
  // layout really holds.
  state.counters["glyphs"] = double(label.Layout().glyphs.size());
  state.counters["draws_per_frame"] = renderer.LastFrame().draws;
  state.counters["cpu_seconds_per_glyph"] = benchmark::Counter(
      double(state.iterations()) * 2000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CachedCjkText)->Unit(benchmark::kMillisecond);

}  // namespace
