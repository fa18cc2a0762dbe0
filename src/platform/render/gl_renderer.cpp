/*
 * Draws a frame by gathering the quads and triangles of the visible renderers into runs of one
 * texture and material, with one indexed draw per run. DrawFrame hands each base camera, then its
 * overlays, to DrawCamera, which sorts the renderers, rebuilds the camera's cached geometry if the
 * sorted list differs, uploads it, and runs the render passes around the opaque and transparent
 * draws. Textures and programs get their GL objects on first use, through Resident and ProgramFor.
 * Passes may leave other GL state behind, so DrawCamera sets its own again after each group of
 * them.
 */
#include "platform/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/engine/draw_changes.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/render_pipeline.h"
#include "platform/engine/scene_object.h"

namespace keelson::render {

using engine::Camera;
using engine::EngineLog;
using engine::Material;
using engine::RenderTexture;
using engine::Texture;

namespace {

uint8_t Channel(float c) { return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255 + 0.5f); }

// Every target is drawn top row first: clip space y is turned over.
engine::Matrix4x4 TopRowFirst(const engine::Matrix4x4& m) {
  // Element 5 is the y scale in the column-major layout that the shaders are given. The flip
  // stands on the left, so it acts last, on the finished clip coordinates.
  engine::Matrix4x4 flip;
  flip.m[5] = -1;
  return flip * m;
}

}  // namespace

// One linked program, or the memory of a shader that failed: `failed` keeps a broken shader from
// being compiled and reported again at each draw.
struct GlRenderer::Program {
  std::shared_ptr<const engine::Shader> shader;  // kept so its address is not reused
  GLuint name = 0;
  bool failed = false;
  // -1 is what GL returns for a uniform the program lacks, and setting a uniform at -1 does
  // nothing, so a shader may leave out those it does not need.
  GLint viewProjection = -1, color = -1, light2D = -1, light3D = -1;
  // In the order of the shader's TextureNames; the position in this list is also the texture unit.
  std::vector<GLint> samplers;
  std::map<std::string, GLint, std::less<>> vectors;  // a material's vec4 uniforms, looked up once
};

// One renderer's sort keys and drawing state as they were when Sort looked at it. The keys are
// copied so that comparing two entries calls nothing on the renderers.
struct GlRenderer::Entry {
  engine::Renderer* renderer;
  const Material* material;
  uint64_t layerOrder;
  float depth;
  uint32_t index;  // among the frame's renderers: of equal keys the earlier is drawn first
  uint64_t stamp;  // of its quads
};

// Indices from `first` on, of the shared quad indices or of the frame's mesh indices.
struct GlRenderer::Run {
  const Texture* texture;
  const Material* material;
  bool mesh;
  uint32_t first, count;
};

// A camera's last frame. Its renderers are only compared with the next frame's, never reached through:
// some may be gone.
struct GlRenderer::CameraCache {
  std::vector<engine::Renderer*> renderers;  // in the order the frame gave them
  std::vector<Entry> opaque, transparent;    // sorted
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> meshIndices;
  std::vector<Run> runs;
  // Runs before this number are opaque and the rest transparent; DrawCamera splits the list here.
  size_t opaqueRuns = 0;
  bool built = false;
  int64_t frame = 0;  // the last it was drawn in
  // What it was sorted with: when none of it changed and every renderer it sorted reports its changes,
  // its frame is drawn again as it is.
  uint64_t drawChanges = 0;
  bool reportsChanges = false;
  uint32_t cullingMask = 0;
  engine::Vector3 eye, forward;
};

namespace {

using Entry = GlRenderer::Entry;

// Front to back; of equal depth the one that would be drawn last among transparents wins the depth test.
bool OpaqueBefore(const Entry& a, const Entry& b) {
  if (a.depth != b.depth) return a.depth < b.depth;
  // Opaque draws use GL_LESS, so of two at the same depth the first one drawn stays. With orders 1
  // and 2 the renderer of order 2 is drawn first and the other fails the test, leaving order 2 on
  // top, as it would be among transparents.
  if (a.layerOrder != b.layerOrder) return a.layerOrder > b.layerOrder;
  return a.index < b.index;
}

// Blending needs what lies behind to be drawn already, so within one layer and order the farther
// goes first: depth 7 before depth 3. Layer and order outrank depth, so a near renderer of a lower
// order is still covered by a far one of a higher order.
bool TransparentBefore(const Entry& a, const Entry& b) {
  if (a.layerOrder != b.layerOrder) return a.layerOrder < b.layerOrder;
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.index < b.index;
}

// Insertion sort for an order that was sorted last frame and moved a little since; past a budget of
// moves, a full sort. Keys never tie (the index breaks them), so either gives the one order there is.
template <class Before>
void Repair(std::vector<Entry>& entries, Before before) {
  size_t moves = 0;
  for (size_t i = 1; i < entries.size(); ++i) {
    // An entry already in place costs one comparison, so a list that did not change is checked in
    // a single pass.
    if (!before(entries[i], entries[i - 1])) continue;
    const Entry e = entries[i];
    size_t j = i;
    for (; j > 0 && before(e, entries[j - 1]); --j) entries[j] = entries[j - 1];
    entries[j] = e;
    moves += i - j;
    // For 100 entries the full sort takes over after more than 200 moves. The entry being moved
    // was put back just above, so the list is whole when std::sort gets it.
    if (moves > 2 * entries.size()) return std::sort(entries.begin(), entries.end(), before);
  }
}

// Stricter than ==: 0 and -0 count as different, which costs at most a needless sort. Equal NaNs
// count as the same, which is why SameDepths also asks for finite values.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether every depth along `forward` from `eye` is the one it was from the kept eye: the view's axis
// the same, and the eye moved only across it (a 2D camera that follows something).
bool SameDepths(engine::Vector3 eye, engine::Vector3 forward, engine::Vector3 keptEye,
                engine::Vector3 keptForward) {
  // Depth is the dot product of forward with the offset from the eye, so an axis where forward is
  // 0 adds nothing to it. With forward (0, 0, 1) the eye may go from x 0 to x 5 and every depth
  // stays; going from z -10 to z -9 changes them all. The eye must be finite even on an axis that
  // adds nothing, because 0 times infinity is NaN.
  const float axes[3][4] = {{forward.x, keptForward.x, eye.x, keptEye.x},
                            {forward.y, keptForward.y, eye.y, keptEye.y},
                            {forward.z, keptForward.z, eye.z, keptEye.z}};
  for (const auto& [f, keptF, e, keptE] : axes)
    if (!SameBits(f, keptF) || (f != 0 && !SameBits(e, keptE)) || !std::isfinite(e)) return false;
  return true;
}

// The box around what an orthographic camera shows of the xy plane, turned as the camera is.
std::optional<engine::VisibleArea> VisibleAreaOf(const Camera& camera, float aspect) {
  // A perspective camera has no single box on the plane, so it gets none.
  if (!camera.orthographic) return std::nullopt;
  const engine::Transform& t = camera.Owner().GetTransform();
  const float h = camera.orthographicSize, w = h * aspect;
  const engine::Vector3 at = t.Position();
  const engine::Quaternion turn = t.Rotation();
  // Starts at the camera's own point, the middle of the rectangle, and widens to each turned
  // corner. With size 5 and aspect 2 the box reaches 10 to each side and 5 up and down; turned a
  // quarter around z it reaches 5 to each side and 10 up and down.
  engine::VisibleArea area{at.x, at.y, at.x, at.y};
  for (const engine::Vector3 corner : {engine::Vector3{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}}) {
    const engine::Vector3 p = turn.Rotate(corner);
    area.xMin = std::min(area.xMin, at.x + p.x), area.xMax = std::max(area.xMax, at.x + p.x);
    area.yMin = std::min(area.yMin, at.y + p.y), area.yMax = std::max(area.yMax, at.y + p.y);
  }
  return area;
}

// Compares position by position, so a changed order counts as a change. Depth and layer are left
// out on purpose: keys that moved without changing the order give the same geometry. A stamp of 0
// never matches, not even another 0, so a renderer with that stamp has the geometry rebuilt
// whenever the camera is sorted.
bool SameDrawing(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].renderer != b[i].renderer || a[i].material != b[i].material || a[i].stamp != b[i].stamp ||
        a[i].stamp == 0)
      return false;
  return true;
}

}  // namespace

// Gathers the quads and triangles of sorted renderers into runs of one texture and material. Quads
// index a fixed pattern (four vertices each, in order); triangles their own indices, moved past the
// vertices before them.
class GlRenderer::QuadBatcher final : public engine::QuadSink {
 public:
  // Writes straight into the camera's cached arrays, which must outlive the batcher. Runs are
  // merged only with the last one, so batching never changes the order of drawing.
  QuadBatcher(std::vector<GpuVertex>& vertices, std::vector<uint32_t>& meshIndices,
              std::vector<GlRenderer::Run>& runs)
      : vertices_(vertices), meshIndices_(meshIndices), runs_(runs) {}
  void SetMaterial(const Material* material) { material_ = material; }
  void SetVisible(std::optional<engine::VisibleArea> visible) { visible_ = visible; }
  std::optional<engine::VisibleArea> Visible() const override { return visible_; }
  void AddQuad(const Texture& texture, const engine::QuadVertex (&corners)[4]) override {
    // Five vertices are padded to eight and eight stay eight; no index points at the padding.
    vertices_.resize((vertices_.size() + 3) / 4 * 4);  // after triangles, back to the quad pattern
    // Quad q owns indices 6q to 6q + 5 of the shared index buffer, so with 8 vertices before it
    // the new quad is number 2 and starts at index 12.
    const auto first = static_cast<uint32_t>(vertices_.size() / 4 * 6);
    if (Extends(texture, false, first))
      runs_.back().count += 6;
    else
      runs_.push_back({&texture, material_, false, first, 6});
    const engine::Color& color = corners[0].color;
    // Most of the work for a quad of one colour is saved by converting that colour once for its
    // four corners.
    if (corners[1].color == color && corners[2].color == color && corners[3].color == color) {
      const uint8_t r = Channel(color.r), g = Channel(color.g), b = Channel(color.b), a = Channel(color.a);
      for (const auto& c : corners)
        vertices_.push_back({c.position.x, c.position.y, c.position.z, c.uv.x, c.uv.y, r, g, b, a});
    } else {
      for (const auto& c : corners) Add(c);
    }
  }
  void AddTriangles(const Texture& texture, std::span<const engine::QuadVertex> vertices,
                    std::span<const uint32_t> indices) override {
    // Taken before the vertices are added: with 8 vertices already there, the mesh's indices 0, 1,
    // 2 become 8, 9, 10.
    const auto base = static_cast<uint32_t>(vertices_.size());
    const auto first = static_cast<uint32_t>(meshIndices_.size());
    if (Extends(texture, true, first))
      runs_.back().count += static_cast<uint32_t>(indices.size());
    else
      runs_.push_back({&texture, material_, true, first, static_cast<uint32_t>(indices.size())});
    for (const auto& v : vertices) Add(v);
    for (uint32_t i : indices) meshIndices_.push_back(base + i);
  }

 private:
  bool Extends(const Texture& texture, bool mesh, uint32_t first) const {
    if (runs_.empty()) return false;
    const Run& last = runs_.back();
    // The indices must also follow on without a gap, since a run is drawn as one stretch of its
    // index buffer.
    return last.texture == &texture && last.material == material_ && last.mesh == mesh &&
           last.first + last.count == first;
  }
  void Add(const engine::QuadVertex& c) {
    vertices_.push_back({c.position.x, c.position.y, c.position.z, c.uv.x, c.uv.y, Channel(c.color.r),
                         Channel(c.color.g), Channel(c.color.b), Channel(c.color.a)});
  }

  std::vector<GpuVertex>& vertices_;
  std::vector<uint32_t>& meshIndices_;
  std::vector<GlRenderer::Run>& runs_;
  const Material* material_ = nullptr;
  std::optional<engine::VisibleArea> visible_;
};

// The passes of one camera, and the context their command buffers run in.
class GlRenderer::PassRunner final : public engine::PassQueue, public engine::RenderContext {
 public:
  PassRunner(GlRenderer& renderer, const std::shared_ptr<RenderTexture>& target)
      : renderer_(renderer), target_(target) {}
  ~PassRunner() override = default;

  void EnqueuePass(engine::RenderPass& pass) override { passes_.push_back(&pass); }
  // Must come after the last EnqueuePass and before RunUntil, which stops at the first pass whose
  // event is too late. The sort is stable, so passes of one event run in the order they were
  // added.
  void Sort() {
    std::stable_sort(passes_.begin(), passes_.end(),
                     [](auto* a, auto* b) { return a->Event() < b->Event(); });
  }
  void Configure() {
    for (auto* pass : passes_) pass->Configure(target_->Descriptor());
  }
  // Runs the passes whose event is below `until` and not run yet.
  void RunUntil(int32_t until, const engine::CameraRendering& rendering) {
    // The limit itself is left out: a pass whose event is AfterRenderingOpaques is not run by the
    // call with that limit but by the next one, when the opaque runs have been drawn.
    while (next_ < passes_.size() && static_cast<int32_t>(passes_[next_]->Event()) < until) {
      try {
        passes_[next_]->Execute(*this, rendering);
      } catch (const std::exception& e) {
        EngineLog::Error(std::string("Render: a render pass failed: ") + e.what());
      }
      // Moves on after a failure too, so a pass that threw is not tried again for this camera and
      // the passes after it still run.
      ++next_;
    }
    // A pass may have bound other targets, and the camera goes on drawing after this call. Bound
    // even when no pass was due.
    renderer_.BindTarget(*target_);
  }

  void ExecuteCommandBuffer(const engine::CommandBuffer& commands) override {
    // Commands run in order, and one that throws ends the buffer there. Within a pass RunUntil
    // catches that; from ExecuteOnScreen it reaches the caller.
    for (const auto& command : commands.Commands()) std::visit([&](const auto& c) { Run(c); }, command);
  }

 private:
  void Run(const engine::CommandBuffer::GetTemporary& c) {
    // Taking a name that is in use lets go of the texture held under it.
    temporaries_[c.name] = renderer_.targets_.Take(c.descriptor, c.filter);
  }
  void Run(const engine::CommandBuffer::ReleaseTemporary& c) { temporaries_.erase(c.name); }
  void Run(const engine::CommandBuffer::Blit& c) {
    const auto source = Resolve(c.source), destination = Resolve(c.destination);
    // Compared after resolving, so the camera's target is recognised as the same texture whether
    // it is named as the camera target or passed directly.
    if (source == destination) throw std::invalid_argument("a blit cannot read and write the same target");
    renderer_.Blit(*source, *destination, c.material.get());
  }
  void Run(const engine::CommandBuffer::SetGlobalTexture& c) {
    engine::GlobalTextures::Set(c.name, Resolve(c.source));
  }
  void Run(const engine::CommandBuffer::DrawQuads& c) { renderer_.DrawQuadCommand(*target_, c); }

  std::shared_ptr<RenderTexture> Resolve(const engine::RenderTargetId& id) {
    if (std::holds_alternative<engine::CameraTarget>(id)) return target_;
    if (const auto* texture = std::get_if<std::shared_ptr<RenderTexture>>(&id)) {
      if (!*texture) throw std::invalid_argument("a command names an empty render texture");
      return *texture;
    }
    // With the other two kinds handled above, only a name is left. It is known from its
    // GetTemporary until its release or the end of this runner.
    const std::string& name = std::get<engine::TemporaryTarget>(id).name;
    auto it = temporaries_.find(name);
    if (it == temporaries_.end())
      throw std::invalid_argument("no temporary render texture named '" + name + "' in this camera");
    return it->second;
  }

  GlRenderer& renderer_;
  std::shared_ptr<RenderTexture> target_;
  std::vector<engine::RenderPass*> passes_;
  size_t next_ = 0;
  std::map<std::string, std::shared_ptr<RenderTexture>> temporaries_;  // back to the pool with the runner
};

GlRenderer::GlRenderer(const Gl& gl, int screenWidth, int screenHeight)
    : gl_(gl),
      screen_(
          std::make_shared<RenderTexture>(engine::RenderTextureDescriptor{screenWidth, screenHeight, 32, 1})),
      plainCopy_(Material::FromShaderName("Hidden/BasicBlit")),
      quadCommandMaterial_(Material::FromShaderName("Sprites/Default")) {
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  gl_.GenVertexArrays(1, &vertexArray_);
  gl_.GenBuffers(1, &vertexBuffer_);
  gl_.GenBuffers(1, &indexBuffer_);
  gl_.GenVertexArrays(1, &meshArray_);
  gl_.GenBuffers(1, &meshIndexBuffer_);
  gl_.GenVertexArrays(1, &blitArray_);
  gl_.GenBuffers(1, &blitBuffer_);
  gl_.GenVertexArrays(1, &commandArray_);
  gl_.GenBuffers(1, &commandBuffer_);
  // Records the vertex layout in a vertex array. The buffer has to be bound before
  // VertexAttribPointer, which stores whichever one is bound at that moment. Locations 0, 1 and 2
  // are those ProgramFor binds to a_position, a_uv and a_color; the colour bytes are normalised,
  // so 255 reaches the shader as 1.
  auto describe = [&](GLuint array, GLuint buffer) {
    gl_.BindVertexArray(array);
    gl_.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), nullptr);
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                            reinterpret_cast<void*>(offsetof(GpuVertex, u)));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                            reinterpret_cast<void*>(offsetof(GpuVertex, r)));
  };
  describe(vertexArray_, vertexBuffer_);
  // The index buffer binding belongs to the vertex array, so it is made while the array bound by
  // describe is still current. The quad and mesh arrays read the same vertices and differ only in
  // their indices.
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  describe(meshArray_, vertexBuffer_);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndexBuffer_);
  describe(blitArray_, blitBuffer_);
  // The whole target: clip y -1 is the top row (see TopRowFirst), and so is texture v 0.
  const GpuVertex quad[6] = {{-1, -1, 0, 0, 0, 255, 255, 255, 255}, {1, -1, 0, 1, 0, 255, 255, 255, 255},
                             {1, 1, 0, 1, 1, 255, 255, 255, 255},   {-1, -1, 0, 0, 0, 255, 255, 255, 255},
                             {1, 1, 0, 1, 1, 255, 255, 255, 255},   {-1, 1, 0, 0, 1, 255, 255, 255, 255}};
  // Goes into blitBuffer_, which describe left bound.
  gl_.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  describe(commandArray_, commandBuffer_);
  gl_.BindVertexArray(0);
}

GlRenderer::~GlRenderer() {
  // A program that failed to compile or link has the name 0 and nothing to delete.
  for (auto& [shader, program] : programs_)
    if (program->name) gl_.DeleteProgram(program->name);
  gl_.DeleteBuffers(1, &vertexBuffer_);
  gl_.DeleteBuffers(1, &indexBuffer_);
  gl_.DeleteBuffers(1, &meshIndexBuffer_);
  gl_.DeleteBuffers(1, &blitBuffer_);
  gl_.DeleteBuffers(1, &commandBuffer_);
  gl_.DeleteVertexArrays(1, &commandArray_);
  gl_.DeleteVertexArrays(1, &vertexArray_);
  gl_.DeleteVertexArrays(1, &meshArray_);
  gl_.DeleteVertexArrays(1, &blitArray_);
  targets_ = {};
  screen_->SetGpuCopy(nullptr);
  Texture::White().SetGpuCopy(nullptr);
  plainCopy_.reset();
  // Comes after the pool, the screen and the white texture have let go of their copies, so the
  // names they queued are deleted while this renderer still has its GL functions.
  objects_->DeleteQueued(gl_);
  // Textures that outlive the renderer keep their copies; those only queue names on a dead list.
}

GLuint GlRenderer::ScreenFramebuffer() { return Resident(*screen_)->framebuffer; }

// Returns the texture's GL copy, made on first use and uploaded again when the pixel version has
// changed; the result is never null but may be marked unusable. The texture owns the copy, so
// callers should not keep the pointer.
TextureCopy* GlRenderer::Resident(const Texture& texture) {
  auto* copy = static_cast<TextureCopy*>(texture.GetGpuCopy());
  if (copy && copy->objects != objects_) copy = nullptr;  // made by an earlier renderer
  // A texture without pixels is taken to be a render texture: it gets a framebuffer, and is cast
  // to RenderTexture below.
  const bool target = texture.Pixels().empty();
  // A render texture's contents are made by GL, so its version is not looked at. An unusable copy
  // is returned as it is, which keeps its error from being logged again at each use.
  if (copy && (copy->unusable || target || copy->version == texture.PixelVersion())) return copy;
  if (!copy) {
    auto made = std::make_unique<TextureCopy>(objects_);
    copy = made.get();
    texture.SetGpuCopy(std::move(made));
    if (texture.Width() > maxTextureSize_ || texture.Height() > maxTextureSize_) {
      // No GL texture is made, so the copy's texture name must not be drawn with; callers check
      // `unusable` first.
      copy->unusable = true;
      EngineLog::Error("Render: " + texture.TextureName() + " is " + std::to_string(texture.Width()) + "x" +
                       std::to_string(texture.Height()) + ", larger than this device draws (" +
                       std::to_string(maxTextureSize_) + " pixels a side); it is not drawn");
      return copy;
    }
    gl_.GenTextures(1, &copy->texture);
    objects_->Created();
  }
  gl_.BindTexture(GL_TEXTURE_2D, copy->texture);
  const GLint filter = texture.Filter() == engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Sends the whole image with its present size, so a glyph atlas that has grown from 256 to 512
  // rows needs no separate handling.
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 target ? nullptr : texture.Pixels().data());
  copy->version = texture.PixelVersion();
  if (target) {
    const auto& descriptor = static_cast<const RenderTexture&>(texture).Descriptor();
    gl_.GenFramebuffers(1, &copy->framebuffer);
    objects_->Created();
    // Leaves the new framebuffer bound, so a caller that is drawing into another target has to
    // bind that one afterwards.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, copy->framebuffer);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy->texture, 0);
    // A target without depth bits gets no depth buffer, and GL then lets every fragment pass the
    // depth test.
    if (descriptor.depthBits) {
      gl_.GenRenderbuffers(1, &copy->depth);
      objects_->Created();
      gl_.BindRenderbuffer(GL_RENDERBUFFER, copy->depth);
      gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, descriptor.width, descriptor.height);
      gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, copy->depth);
    }
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      copy->unusable = true;
      EngineLog::Error("Render: a render texture of " + std::to_string(descriptor.width) + "x" +
                       std::to_string(descriptor.height) + " cannot be drawn into on this device");
    }
  }
  return copy;
}

void GlRenderer::BindTarget(const RenderTexture& target) {
  // Resident runs before the bind, as its argument, so a framebuffer it makes and binds on the way
  // is replaced by the right one.
  gl_.BindFramebuffer(GL_FRAMEBUFFER, Resident(target)->framebuffer);
  gl_.Viewport(0, 0, target.Width(), target.Height());
}

// Returns the linked program for a shader, or null when it cannot be built; callers then skip the
// draw. The error is logged at the first attempt only.
GlRenderer::Program* GlRenderer::ProgramFor(const std::shared_ptr<const engine::Shader>& shader) {
  auto& slot = programs_[shader.get()];
  if (slot && slot->shader == shader) return slot->failed ? nullptr : slot.get();
  if (slot && slot->name) gl_.DeleteProgram(slot->name);
  slot = std::make_unique<Program>();
  slot->shader = shader;
  // Gives the shader's name, or 0 after logging why it failed and deleting it.
  auto compile = [&](GLenum kind, const std::string& source, const char* stage) -> GLuint {
    GLuint s = gl_.CreateShader(kind);
    const char* text = source.c_str();
    gl_.ShaderSource(s, 1, &text, nullptr);
    gl_.CompileShader(s);
    GLint ok = 0;
    gl_.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl_.GetShaderInfoLog(s, sizeof log, nullptr, log);
      EngineLog::Error("Render: shader '" + shader->Name() + "' failed to compile (" + stage + "): " + log);
      gl_.DeleteShader(s);
      return 0;
    }
    return s;
  };
  const GLuint vertex = compile(GL_VERTEX_SHADER, shader->VertexSource(), "vertex");
  // Skipped when the vertex stage failed, so 0 here stands for a failure of either stage and only
  // one error is logged.
  const GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, shader->FragmentSource(), "fragment") : 0;
  if (!fragment) {
    if (vertex) gl_.DeleteShader(vertex);
    slot->failed = true;
    return nullptr;
  }
  const GLuint program = gl_.CreateProgram();
  gl_.AttachShader(program, vertex);
  gl_.AttachShader(program, fragment);
  // Attribute locations take effect at the next link, so these come before LinkProgram. They must
  // agree with the layout set in the constructor.
  gl_.BindAttribLocation(program, 0, "a_position");
  gl_.BindAttribLocation(program, 1, "a_uv");
  gl_.BindAttribLocation(program, 2, "a_color");
  gl_.LinkProgram(program);
  // The linked program no longer needs its shaders: GL keeps them while they are attached and
  // frees them with the program.
  gl_.DeleteShader(vertex);
  gl_.DeleteShader(fragment);
  GLint linked = 0;
  gl_.GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    gl_.GetProgramInfoLog(program, sizeof log, nullptr, log);
    EngineLog::Error("Render: shader '" + shader->Name() + "' failed to link: " + log);
    gl_.DeleteProgram(program);
    slot->failed = true;
    return nullptr;
  }
  slot->name = program;
  slot->viewProjection = gl_.GetUniformLocation(program, "u_viewProjection");
  slot->color = gl_.GetUniformLocation(program, "u_color");
  slot->light2D = gl_.GetUniformLocation(program, "u_light2D");
  slot->light3D = gl_.GetUniformLocation(program, "u_light3D");
  for (const auto& name : shader->TextureNames())
    slot->samplers.push_back(gl_.GetUniformLocation(program, name.c_str()));
  return slot.get();
}

// Makes the program current and sets all of its inputs but the view projection, which the caller
// sets after this call because GL writes uniforms to the current program.
void GlRenderer::BindMaterial(Program& program, const Material& material, const Texture& mainTexture) {
  gl_.UseProgram(program.name);
  const engine::Color c = material.GetColor();
  gl_.Uniform4f(program.color, c.r, c.g, c.b, c.a);
  if (program.light2D >= 0) SetColor(program.light2D, lighting_.light2D);
  if (program.light3D >= 0) SetColor(program.light3D, lighting_.light3D);
  // Adds the names this material brings that the program has not met yet. A name the shader lacks
  // is stored as -1, so it is not looked up again either.
  for (const auto& [name, value] : material.Vectors())
    if (!program.vectors.contains(name))
      program.vectors.emplace(name, gl_.GetUniformLocation(program.name, name.c_str()));
  // A uniform this material does not set is zero, not what the material drawn before it set.
  for (const auto& [name, location] : program.vectors) {
    if (location < 0) continue;
    const auto value = material.Vectors().find(name);
    const engine::Vector4 v = value == material.Vectors().end() ? engine::Vector4{} : value->second;
    gl_.Uniform4f(location, v.x, v.y, v.z, v.w);
  }
  const auto& names = material.GetShader().TextureNames();
  for (size_t unit = 0; unit < names.size(); ++unit) {
    std::shared_ptr<const Texture> held;
    const Texture* texture = &mainTexture;
    // Unit 0 is the texture being drawn. The others are looked up by name, in the material first
    // and then among the global textures, with white when neither has one.
    if (unit > 0) {
      held = material.GetTexture(names[unit]);
      if (!held) held = engine::GlobalTextures::Get(names[unit]);
      texture = held ? held.get() : &Texture::White();
    }
    TextureCopy* copy = Resident(*texture);
    // Matters for the units after the first: the callers have already left out a draw whose main
    // texture is unusable.
    if (copy->unusable) copy = Resident(Texture::White());
    gl_.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    gl_.BindTexture(GL_TEXTURE_2D, copy->texture);
    gl_.Uniform1i(program.samplers[unit], static_cast<GLint>(unit));
  }
  gl_.ActiveTexture(GL_TEXTURE0);
}

// Draws runs in their given order with the buffers DrawCamera uploaded. A run whose texture or
// shader is unusable is left out and the others are still drawn.
void GlRenderer::DrawRuns(std::span<const Run> runs, const engine::Matrix4x4& viewProjection) {
  for (const Run& run : runs) {
    const auto* copy = Resident(*run.texture);
    if (copy->unusable) continue;
    Program* program = ProgramFor(run.material->ShaderPtr());
    if (!program) continue;
    BindMaterial(*program, *run.material, *run.texture);
    gl_.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, viewProjection.m);
    gl_.BindVertexArray(run.mesh ? meshArray_ : vertexArray_);
    // GL takes the start as a byte offset into the index buffer: a run from index 12 on starts at
    // byte 48.
    gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(run.first) * sizeof(uint32_t)));
    ++stats_.draws;
  }
}

// Draws the source over the whole destination, scaled when their sizes differ. Depth test and
// blending are left off; DrawCamera sets both again before its own draws.
void GlRenderer::Blit(const RenderTexture& source, const RenderTexture& destination,
                      const Material* material) {
  if (!material) material = plainCopy_.get();
  Program* program = ProgramFor(material->ShaderPtr());
  // Checked before anything is bound, so when the copy cannot be made the destination keeps what
  // it had.
  if (!program || Resident(source)->unusable) return;
  BindTarget(destination);
  gl_.Disable(GL_DEPTH_TEST);
  gl_.Disable(GL_BLEND);
  BindMaterial(*program, *material, source);
  // The blit quad is already in clip coordinates, with the top row first, so no matrix is needed.
  gl_.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, engine::Matrix4x4::Identity().m);
  gl_.BindVertexArray(blitArray_);
  gl_.DrawArrays(GL_TRIANGLES, 0, 6);
  gl_.BindVertexArray(vertexArray_);
  ++stats_.blits;
}

// A renderer that fails (a text without its font, say) is left out of the frame, with what it had
// added so far; the others are drawn. Each failure is reported once.
void GlRenderer::Build(QuadBatcher& batcher, CameraCache& cache, const Entry& e) {
  const size_t vertices = cache.vertices.size(), indices = cache.meshIndices.size(), runs = cache.runs.size();
  // The failing renderer may have lengthened the run of the one before it, which cutting the list
  // of runs does not undo. If that run had 12 indices and the failure came after one more quad, it
  // stands at 18 and is put back to 12.
  const uint32_t lastCount = cache.runs.empty() ? 0 : cache.runs.back().count;
  batcher.SetMaterial(e.material);
  try {
    e.renderer->BuildQuads(batcher);
  } catch (const std::exception& failure) {
    cache.vertices.resize(vertices);
    cache.meshIndices.resize(indices);
    cache.runs.resize(runs);
    if (!cache.runs.empty()) cache.runs.back().count = lastCount;
    const std::string message =
        "Render: '" + e.renderer->Owner().Name() + "' is not drawn: " + failure.what();
    // Bounded, for a renderer whose message changes every frame.
    if (reportedFailures_.size() < 256 && reportedFailures_.insert(message).second) EngineLog::Error(message);
  }
}

void GlRenderer::SetColor(GLint location, engine::Color c) { gl_.Uniform4f(location, c.r, c.g, c.b, c.a); }

void GlRenderer::DrawFrame(std::span<Camera* const> cameras, std::span<engine::Renderer* const> renderers,
                           const engine::SceneLighting& lighting) {
  objects_->DeleteQueued(gl_);
  ++frameNumber_;
  stats_ = {};
  lighting_ = lighting;
  std::vector<Camera*> bases;
  for (Camera* c : cameras)
    if (c->renderType == engine::CameraRenderType::Base) bases.push_back(c);
  // Stable, so cameras of equal depth draw in the order they were given.
  std::stable_sort(bases.begin(), bases.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  ClearScreenUnlessDrawnOver(bases);
  for (Camera* base : bases) {
    // Overlays are drawn into their base's target, on top of it; a target texture of their own is
    // not looked at here.
    const auto& target = base->targetTexture ? base->targetTexture : screen_;
    DrawCamera(*base, target, true, renderers);
    for (size_t i = 0; i < base->cameraStack.size(); ++i)
      if (Camera* overlay = base->StackedCamera(i); overlay && overlay->IsActiveAndEnabled())
        DrawCamera(*overlay, target, false, renderers);
  }
  targets_.EndFrame();
  // Drops the cache of a camera that was not drawn this frame, so caches do not pile up for
  // cameras that are gone or switched off.
  std::erase_if(cameraCaches_, [&](const auto& entry) { return entry.second->frame != frameNumber_; });
  // Sprites let go of while sorting (a renderer holds the one it last built) free their textures now.
  objects_->DeleteQueued(gl_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The screen shows this frame alone, even with no camera drawing into it: what a camera leaves
// uncleared, or what the UI drew last frame, would stay on it. Skipped when its first camera clears it.
void GlRenderer::ClearScreenUnlessDrawnOver(std::span<Camera* const> bases) {
  // Relies on the cameras being sorted, since only the first one drawn to the screen counts: a
  // later one that clears would do so after the screen had been drawn on. When every camera draws
  // into a texture, none is found and the screen is cleared.
  const auto first = std::find_if(bases.begin(), bases.end(), [](Camera* c) { return !c->targetTexture; });
  if (first != bases.end() && (*first)->clearFlags == engine::CameraClearFlags::SolidColor) return;
  if (Resident(*screen_)->unusable) return;
  BindTarget(*screen_);
  gl_.ClearColor(0, 0, 0, 1);
  gl_.Clear(GL_COLOR_BUFFER_BIT);
}

// Fills opaque_ and transparent_ with the renderers the camera sees, sorted. It measures from
// cache.eye and cache.forward, which the caller sets first, and expects cache.opaque and
// cache.transparent to be last frame's still. `same` says the list of renderers is last frame's,
// so the old indices still point at the same renderers.
bool GlRenderer::Sort(CameraCache& cache, const Camera& camera, std::span<engine::Renderer* const> renderers,
                      bool same) {
  auto& opaque = opaque_;
  auto& transparent = transparent_;
  opaque.clear();
  transparent.clear();
  const engine::Vector3 eyePosition = cache.eye, forward = cache.forward;
  bool reportsChanges = true;
  if (same) slots_.assign(renderers.size(), INT32_MIN);
  for (size_t i = 0; i < renderers.size(); ++i) {
    engine::Renderer* r = renderers[i];
    if (!camera.SeesLayer(r->Owner().Layer())) continue;
    const Material* material = r->SharedMaterial().get();
    const engine::Vector3 d = r->SortingPoint() - eyePosition;
    // Layer, then order, as one unsigned number.
    const uint64_t layerOrder = uint64_t(uint32_t(r->SortingLayer()) ^ 0x80000000u) << 32 |
                                (uint32_t(r->SortingOrder()) ^ 0x80000000u);
    // Flipping the sign bits above makes signed numbers compare rightly as unsigned ones: -1
    // becomes 0x7FFFFFFF, 0 becomes 0x80000000 and 1 becomes 0x80000001. The layer is in the high
    // half, so the order only counts within one layer.
    const Entry e{r,        material, layerOrder, d.x * forward.x + d.y * forward.y + d.z * forward.z,
                  uint32_t(i), r->QuadsStamp()};
    // A single seen renderer that does not report its changes, or has a stamp of 0, makes the
    // camera sort again next frame.
    if (r->ReportsChanges() && e.stamp != 0)
      r->Owner().GetTransform().MarkDrawn();
    else
      reportsChanges = false;
    auto& kind = material->GetShader().Transparent() ? transparent : opaque;
    // Records where the entry will stand and in which list: opaque position 3 is 3, transparent
    // position 3 is -4, and position 0 is 0 or -1. INT32_MIN stays for a renderer the camera does
    // not see.
    if (same) slots_[i] = &kind == &opaque ? int32_t(kind.size()) : -1 - int32_t(kind.size());
    kind.push_back(e);
  }
  // The same renderers as last frame: put in last frame's order, which at most a few keys left.
  auto lastOrder = [&](std::vector<Entry>& entries, const std::vector<Entry>& last, bool isOpaque) {
    // Rearranges this frame's entries, with their new keys, into last frame's order. It gives up,
    // leaving the entries as they were, when the count differs or a renderer is no longer seen or
    // has changed between opaque and transparent; a full sort follows then.
    if (!same || last.size() != entries.size()) return false;
    scratch_.clear();
    for (const Entry& previous : last) {
      const int32_t slot = slots_[previous.index];
      if (slot == INT32_MIN || (slot >= 0) != isOpaque) return false;
      scratch_.push_back(entries[size_t(isOpaque ? slot : -1 - slot)]);
    }
    std::swap(entries, scratch_);
    return true;
  };
  if (lastOrder(opaque, cache.opaque, true))
    Repair(opaque, OpaqueBefore);
  else
    std::sort(opaque.begin(), opaque.end(), OpaqueBefore);
  if (lastOrder(transparent, cache.transparent, false))
    Repair(transparent, TransparentBefore);
  else
    std::sort(transparent.begin(), transparent.end(), TransparentBefore);
  return reportsChanges;
}

void GlRenderer::DrawCamera(const Camera& camera, const std::shared_ptr<RenderTexture>& target, bool base,
                            std::span<engine::Renderer* const> renderers) {
  if (Resident(*target)->unusable) return;

  auto& slot = cameraCaches_[&camera];
  if (!slot) slot = std::make_unique<CameraCache>();
  CameraCache& cache = *slot;
  cache.frame = frameNumber_;
  const engine::Transform& eye = camera.Owner().GetTransform();
  const engine::Vector3 eyePosition = eye.Position(), forward = eye.Rotation().Rotate({0, 0, 1});
  // Read before sorting, so a change counted while sorting or building makes the numbers differ
  // next frame and is not missed.
  const uint64_t drawChanges = engine::DrawChanges::Count();
  const bool same = renderers.size() == cache.renderers.size() &&
                    std::equal(renderers.begin(), renderers.end(), cache.renderers.begin());
  // When all of this holds, sorting and building are both skipped and the cached runs are drawn
  // with the new view matrix.
  const bool kept = cache.built && cache.reportsChanges && same && cache.drawChanges == drawChanges &&
                    cache.cullingMask == camera.cullingMask &&
                    SameDepths(eyePosition, forward, cache.eye, cache.forward);
  bool rebuild = false;
  if (!kept) {
    cache.eye = eyePosition;
    cache.forward = forward;
    cache.cullingMask = camera.cullingMask;
    cache.drawChanges = drawChanges;
    cache.reportsChanges = Sort(cache, camera, renderers, same);
    // Compares before the swap below, while the cache still holds last frame's lists. The swap
    // also hands the old lists back as storage for the next Sort.
    rebuild =
        !cache.built || !SameDrawing(opaque_, cache.opaque) || !SameDrawing(transparent_, cache.transparent);
    std::swap(opaque_, cache.opaque);
    std::swap(transparent_, cache.transparent);
    if (!same) cache.renderers.assign(renderers.begin(), renderers.end());
  }
  auto& vertices = cache.vertices;
  auto& meshIndices = cache.meshIndices;
  auto& runs = cache.runs;
  if (rebuild) {
    vertices.clear();
    meshIndices.clear();
    runs.clear();
    QuadBatcher batcher(vertices, meshIndices, runs);
    batcher.SetVisible(VisibleAreaOf(camera, float(target->Width()) / float(target->Height())));
    for (const Entry& e : cache.opaque) Build(batcher, cache, e);
    // A transparent renderer cannot lengthen the last opaque run: the two kinds differ in their
    // shader, so they never share a material.
    cache.opaqueRuns = runs.size();
    for (const Entry& e : cache.transparent) Build(batcher, cache, e);
    cache.built = true;
  }
  const size_t opaqueRuns = cache.opaqueRuns;
  for (const Run& run : runs) {
    if (run.mesh)
      stats_.triangles += static_cast<int>(run.count / 3);
    else
      stats_.quads += static_cast<int>(run.count / 6);
  }
  // Counts whole groups of four, mesh vertices included, because a quad's indices depend on its
  // place in the whole array. With 8 mesh vertices before one quad the pattern has to reach quad
  // 2, so 3 are needed.
  const size_t quads = vertices.size() / 4;

  BindTarget(*target);
  // GL's clear obeys the depth mask, which the transparent draws of the camera before left off.
  gl_.DepthMask(GL_TRUE);
  const engine::Color bg = camera.backgroundColor;
  gl_.ClearColor(bg.r, bg.g, bg.b, bg.a);
  gl_.ClearDepthf(1);
  // Without opaque renderers nothing here tests depth (see below), so its clear is work for nothing.
  const GLbitfield depth = opaqueRuns > 0 ? GL_DEPTH_BUFFER_BIT : 0;
  // An overlay never clears colour, whatever its flags, or it would wipe out the base camera under
  // it.
  if (!base || camera.clearFlags == engine::CameraClearFlags::DepthOnly) {
    if (depth) gl_.Clear(depth);
  } else if (camera.clearFlags == engine::CameraClearFlags::SolidColor) {
    gl_.Clear(GL_COLOR_BUFFER_BIT | depth);
  }

  if (!meshIndices.empty()) {
    // The mesh index buffer is reached through its vertex array, so that one is bound for the
    // upload. Binding vertexArray_ afterwards makes the quad index upload below go to
    // indexBuffer_.
    gl_.BindVertexArray(meshArray_);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshIndices.size() * sizeof(uint32_t)),
                   meshIndices.data(), GL_STREAM_DRAW);
  }
  gl_.BindVertexArray(vertexArray_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // Uploaded even when the geometry was kept, since all cameras share this buffer and another may
  // have filled it since.
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STREAM_DRAW);
  if (quads > indexedQuads_) {
    // At least doubles, so a scene that grows slowly does not rebuild the pattern each frame: from
    // 100 quads, needing 101 makes 200. It never shrinks.
    indexedQuads_ = std::max(quads, indexedQuads_ * 2);
    std::vector<uint32_t> indices(indexedQuads_ * 6);
    for (size_t q = 0; q < indexedQuads_; ++q) {
      const auto v = static_cast<uint32_t>(q * 4);
      // Two triangles that share the edge from corner 0 to corner 2; quad 1 gives 4, 5, 6, 6, 7,
      // 4.
      const uint32_t quad[6] = {v, v + 1, v + 2, v + 2, v + 3, v};
      std::copy(quad, quad + 6, indices.begin() + static_cast<ptrdiff_t>(q * 6));
    }
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                   indices.data(), GL_STATIC_DRAW);
  }

  const float aspect = static_cast<float>(target->Width()) / static_cast<float>(target->Height());
  const engine::Matrix4x4 viewProjection =
      TopRowFirst(camera.ProjectionMatrix(aspect) * camera.WorldToCameraMatrix());
  const engine::CameraRendering rendering{camera, target->Descriptor()};
  PassRunner passes(*this, target);
  // A copy: a pass may remove its feature while it runs, which must not end it before the camera does.
  const auto features = engine::RenderFeatures::All();
  for (const auto& feature : features) feature->AddRenderPasses(passes, rendering);
  // All features have added their passes by now. Sorting comes before Configure so that passes are
  // configured in the order they will run.
  passes.Sort();
  passes.Configure();
  using E = engine::RenderPassEvent;
  // Sets everything that a pass's blit or quad command may have changed, so it is called after
  // each RunUntil that is followed by draws.
  auto stateForOpaque = [&] {
    gl_.BindVertexArray(vertexArray_);
    gl_.Enable(GL_DEPTH_TEST);
    gl_.DepthFunc(GL_LESS);
    gl_.DepthMask(GL_TRUE);
    gl_.Disable(GL_BLEND);
  };
  passes.RunUntil(static_cast<int32_t>(E::AfterRenderingOpaques), rendering);
  stateForOpaque();
  DrawRuns(std::span(runs).first(opaqueRuns), viewProjection);
  passes.RunUntil(static_cast<int32_t>(E::AfterRenderingTransparents), rendering);
  stateForOpaque();
  // Transparents are hidden by nearer opaque renderers but do not write depth, so they cannot hide
  // one another.
  gl_.DepthMask(GL_FALSE);
  // Transparents test depth only against opaque renderers; without any, the test is work for nothing.
  if (opaqueRuns == 0) gl_.Disable(GL_DEPTH_TEST);
  gl_.Enable(GL_BLEND);
  // Alpha has a factor of its own, so that the target's coverage adds up: alpha 0.5 over 0.5 gives
  // 0.5 + 0.5 * 0.5 = 0.75.
  gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  DrawRuns(std::span(runs).subspan(opaqueRuns), viewProjection);
  passes.RunUntil(INT32_MAX, rendering);
}

// Six vertices a quad (no index buffer: the camera's may be in use), pixels mapped onto the target
// with its top row first, as cameras draw.
void GlRenderer::DrawQuadCommand(const RenderTexture& target, const engine::CommandBuffer::DrawQuads& c) {
  // Nothing to draw is no error, and fewer than four vertices count as nothing; six would throw
  // below.
  if (!c.texture || c.vertices.size() < 4) return;
  if (c.vertices.size() % 4 != 0)
    throw std::invalid_argument("a quad command's vertices are not whole quads");
  if (Resident(*c.texture)->unusable) return;
  Program* program = ProgramFor(quadCommandMaterial_->ShaderPtr());
  if (!program) return;
  std::vector<GpuVertex> vertices;
  vertices.reserve(c.vertices.size() / 4 * 6);
  for (size_t q = 0; q < c.vertices.size(); q += 4)
    for (size_t corner : {0, 1, 2, 2, 3, 0}) {
      const engine::QuadVertex& v = c.vertices[q + corner];
      vertices.push_back({v.position.x, v.position.y, 0, v.uv.x, v.uv.y, Channel(v.color.r),
                          Channel(v.color.g), Channel(v.color.b), Channel(v.color.a)});
    }
  BindTarget(target);
  engine::Matrix4x4 pixels;
  // Scales by 2 / size and moves by -1: on a target 800 wide, x 0 becomes -1, x 400 becomes 0 and
  // x 800 becomes 1. The y axis gets no flip, since -1 is already the top row.
  pixels.m[0] = 2.0f / static_cast<float>(target.Width());
  pixels.m[5] = 2.0f / static_cast<float>(target.Height());
  pixels.m[12] = -1;
  pixels.m[13] = -1;
  gl_.Disable(GL_DEPTH_TEST);
  gl_.DepthMask(GL_FALSE);
  gl_.Enable(GL_BLEND);
  gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (c.scissor) {
    // The target's first row is its top one, so scissor rows count from the top as the rect does.
    gl_.Enable(GL_SCISSOR_TEST);
    // GL rejects a negative size and would keep the old rectangle; a size of 0 draws nothing.
    gl_.Scissor(c.scissor->x, c.scissor->y, std::max(0, c.scissor->width), std::max(0, c.scissor->height));
  }
  BindMaterial(*program, *quadCommandMaterial_, *c.texture);
  gl_.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, pixels.m);
  gl_.BindVertexArray(commandArray_);
  // A buffer of its own, so the vertices the camera has uploaded are still there for its later
  // draws.
  gl_.BindBuffer(GL_ARRAY_BUFFER, commandBuffer_);
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STREAM_DRAW);
  gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  gl_.BindVertexArray(vertexArray_);
  // Left on, the scissor would cut off later clears and draws as well.
  if (c.scissor) gl_.Disable(GL_SCISSOR_TEST);
  ++stats_.quadCommandDraws;
  stats_.quads += static_cast<int>(c.vertices.size() / 4);
}

// Runs commands outside any camera, with the screen as the camera target. Temporary textures the
// commands took are let go when the runner ends.
void GlRenderer::ExecuteOnScreen(const engine::CommandBuffer& commands) {
  PassRunner runner(*this, screen_);
  runner.ExecuteCommandBuffer(commands);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> GlRenderer::ReadPixels(const RenderTexture& target) {
  if (!DrawsPixels()) throw NoPixels();
  // Four bytes a pixel with the top row first, as the targets are drawn. The width is widened
  // before multiplying, so a large target does not overflow int.
  std::vector<uint8_t> pixels(static_cast<size_t>(target.Width()) * target.Height() * 4);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, Resident(target)->framebuffer);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.ReadPixels(0, 0, target.Width(), target.Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  return pixels;
}

}  // namespace keelson::render
