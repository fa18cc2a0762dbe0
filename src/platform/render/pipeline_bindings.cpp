// Script bindings of what a frame is drawn with besides cameras and sprites: bounds, meshes and their
// renderers, lights, and render passes that scripts write. A script's pass is its own render feature:
// at its event of every camera its function fills a fresh command buffer, which then runs. The passes
// a script adds are removed when its environment is disposed, so none calls into a dead one.
#include "platform/render/pipeline_bindings.h"

#include <algorithm>
#include <functional>

#include "platform/engine/bounds.h"
#include "platform/engine/camera.h"
#include "platform/engine/light.h"
#include "platform/engine/mesh.h"
#include "platform/engine/render_pipeline.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_array.h"
#include "platform/jsrt/script_object.h"

namespace keelson::render {
namespace {

using engine::Bounds;
using engine::Camera;
using engine::Color;
using engine::CommandBuffer;
using engine::Material;
using engine::Mesh;
using engine::MeshRenderer;
using engine::RenderTextureDescriptor;
using engine::Vector2;
using engine::Vector3;

// ---- bounds

Bounds MakeBounds(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }
Vector3 SizeOf(const Bounds& b) { return b.Size(); }
// The centre stays put and the box changes on both sides: with centre 1 and size 4 on an axis, the
// extent is 2 and the box runs from -1 to 3.
void SetSizeOf(Bounds& b, Vector3 size) { b.extents = size * 0.5f; }
Vector3 MinOf(const Bounds& b) { return b.Min(); }
Vector3 MaxOf(const Bounds& b) { return b.Max(); }
bool BoundsContains(const Bounds& b, Vector3 point) { return b.Contains(point); }
void EncapsulatePoint(Bounds& b, Vector3 point) { b.Encapsulate(point); }
void EncapsulateBounds(Bounds& b, const Bounds& other) { b.Encapsulate(other); }

// Encapsulate is bound twice under one name, once for a point and once for a box; the text on the
// first describes both.
void BindBounds(js::ClassBuilder<Bounds>& c) {
  c.ctor<>()
      .method<&MakeBounds>("FromCenterAndSize", {"center", "size"}, "The box of that centre and full size")
      .property<&Bounds::center>("center")
      .property<&Bounds::extents>("extents", "Half the size")
      .extensionProperty<&SizeOf, &SetSizeOf>("size", "The full size along each axis")
      .extensionProperty<&MinOf>("min", "The corner of the smallest coordinates")
      .extensionProperty<&MaxOf>("max", "The corner of the largest coordinates")
      .extensionMethod<&BoundsContains>("Contains", {"point"}, "Whether the point is inside or on the box")
      .extensionMethod<&EncapsulatePoint>("Encapsulate", {"point"},
                                          "Grows the box to enclose the point or the other box")
      .extensionMethod<&EncapsulateBounds>("Encapsulate", {"bounds"})
      .doc("An axis-aligned box: a centre and half its size along each axis");
}

// ---- meshes and lights

std::shared_ptr<Mesh> MakeMesh(js::ScriptArray<Vector3> vertices, js::ScriptArray<uint32_t> triangles,
                               js::ScriptArray<Vector2> uv, js::ScriptArray<Color> colors) {
  // The mesh's constructor judges the arrays. Its invalid_argument becomes a script RangeError
  // here, so script code can catch it as an ordinary error. The arrays are moved into the mesh,
  // not copied.
  try {
    return std::make_shared<Mesh>(std::move(vertices.items), std::move(triangles.items), std::move(uv.items),
                                  std::move(colors.items));
  } catch (const std::invalid_argument& e) {
    js::ThrowRangeError(e.what());
  }
}
int VertexCount(const Mesh& m) { return static_cast<int>(m.Vertices().size()); }
// Three indices make a triangle, so 6 indices count as 2.
int TriangleCount(const Mesh& m) { return static_cast<int>(m.Triangles().size() / 3); }
Bounds LocalBoundsOf(const Mesh& m) { return m.LocalBounds(); }

void BindMesh(js::ClassBuilder<Mesh>& c) {
  // Only vertices and triangles are required; uv and colors default to empty arrays. The
  // properties have getters and no setters, which is what keeps a mesh fixed for scripts.
  c.factory<&MakeMesh>(
       {"vertices", "triangles", {"uv", js::ScriptArray<Vector2>{}}, {"colors", js::ScriptArray<Color>{}}})
      .extensionProperty<&VertexCount>("vertexCount")
      .extensionProperty<&TriangleCount>("triangleCount", "The triangles, three vertex indices each")
      .extensionProperty<&LocalBoundsOf>("bounds", "The box around the vertices, in the mesh's own space")
      .doc("Triangles in an object's own space; fixed once made");
}

// Serves as the static AddTo of each component type bound here. The script receives a plain
// pointer to the component that AddComponent made, so no ownership passes with it.
template <class T>
T* AddTo(engine::SceneObject& object) {
  return &object.AddComponent<T>();
}

// The renderer holds its mesh as const while the bound class is the non-const Mesh, hence the
// cast. Scripts still cannot change the mesh through it, since BindMesh offers nothing that
// writes.
std::shared_ptr<Mesh> MeshOf(const MeshRenderer& r) { return std::const_pointer_cast<Mesh>(r.mesh); }
void SetMeshOf(MeshRenderer& r, std::shared_ptr<Mesh> mesh) { r.mesh = std::move(mesh); }
std::shared_ptr<Material> SharedMaterialOf(const engine::Renderer& r) { return r.SharedMaterial(); }
void SetSharedMaterialOf(engine::Renderer& r, std::shared_ptr<Material> m) {
  r.SetSharedMaterial(std::move(m));
}
// GetMaterial is called for its effect: it gives the renderer its own copy on first use.
// SharedMaterial then returns that copy as the shared pointer the binding needs. Reading this
// property therefore changes the renderer, unlike reading sharedMaterial.
std::shared_ptr<Material> OwnMaterialOf(engine::Renderer& r) {
  r.GetMaterial();
  return r.SharedMaterial();
}
Bounds WorldBoundsOf(const engine::Renderer& r) { return r.WorldBounds(); }

void BindMeshRenderer(js::ClassBuilder<MeshRenderer>& c) {
  c.base<engine::Component>()
      .method<&AddTo<MeshRenderer>>("AddTo", {"sceneObject"})
      .extensionProperty<&MeshOf, &SetMeshOf>("mesh", "The mesh drawn; null draws nothing")
      .extensionProperty<&SharedMaterialOf, &SetSharedMaterialOf>(
          "sharedMaterial", "The material this renderer shares with others")
      .extensionProperty<&OwnMaterialOf>("material",
                                         "This renderer's own copy of the shared material, made on first use")
      .extensionProperty<&WorldBoundsOf>("bounds", "The box around the mesh in the world")
      .fields()
      .doc("Draws a mesh with its material's \"_MainTex\" (white without one)");
}

// One template serves both Light2D and Light. The builder's type depends on L, which is why the
// member templates need the template keyword.
template <class L>
void BindLight(js::ClassBuilder<L>& c) {
  c.template base<engine::Component>()
      .template method<&AddTo<L>>("AddTo", {"sceneObject"})
      .fields()
      .doc("A light of the scene; the built-in shaders that use lights are lit by their sum");
}

// ---- render passes

// Where a command reads or writes, as scripts name it.
struct RenderTarget {
  // Made from one of three things: the marker for the camera's target, the name of a temporary, or
  // a render texture.
  engine::RenderTargetId id;
};

RenderTarget CameraTargetRef() { return {engine::CameraTarget{}}; }
// Only the name is kept, so a temporary can be referred to before any command has asked for it. An
// empty name throws a RangeError.
RenderTarget TemporaryRef(std::string name) {
  if (name.empty()) js::ThrowRangeError("a temporary render texture needs a name");
  return {engine::TemporaryTarget{std::move(name)}};
}
// A null texture is refused here, when the script names the target, so the error points at that
// call and not at a later draw.
RenderTarget TextureRef(std::shared_ptr<engine::RenderTexture> texture) {
  if (!texture) js::ThrowTypeError("a render target needs a render texture");
  return {std::move(texture)};
}

void BindRenderTarget(js::ClassBuilder<RenderTarget>& c) {
  c.property<&CameraTargetRef>("camera", "The target of the camera being drawn")
      .method<&TemporaryRef>("Temporary", {"name"},
                             "The drawing camera's temporary render texture of that name")
      .method<&TextureRef>("Texture", {"texture"})
      .doc("Where a command buffer's command reads or writes");
}

// The values go in unchecked and in the order of the struct's members. A descriptor that a command
// buffer refuses shows up as a RangeError in GetTemporary.
RenderTextureDescriptor MakeDescriptor(int width, int height, int depthBits, int sampleCount) {
  return {width, height, depthBits, sampleCount};
}

void BindDescriptor(js::ClassBuilder<RenderTextureDescriptor>& c) {
  c.ctor<>()
      .method<&MakeDescriptor>("Of", {"width", "height", {"depthBits", 32}, {"sampleCount", 1}},
                               "A descriptor of that size, 32-bit depth and one sample unless given")
      .property<&RenderTextureDescriptor::width>("width", "Pixels across")
      .property<&RenderTextureDescriptor::height>("height", "Pixels up")
      .property<&RenderTextureDescriptor::depthBits>("depthBits", "0 or 32")
      .property<&RenderTextureDescriptor::sampleCount>(
          "sampleCount", "Multisamples asked for (recorded; drawing is single-sampled)")
      .doc("The size and buffers of a render texture");
}

std::shared_ptr<CommandBuffer> MakeCommandBuffer(std::string name) {
  return std::make_shared<CommandBuffer>(std::move(name));
}
// The match is exact, so "point" is refused like any unknown name. ThrowRangeError does not
// return, which is why no value follows it.
engine::FilterMode FilterNamed(const std::string& filter) {
  if (filter == "Point") return engine::FilterMode::Point;
  if (filter == "Bilinear") return engine::FilterMode::Bilinear;
  js::ThrowRangeError("a filter is \"Point\" or \"Bilinear\", not \"" + filter + "\"");
}
void GetTemporary(CommandBuffer& b, std::string name, RenderTextureDescriptor descriptor,
                  std::string filter) {
  if (name.empty()) js::ThrowRangeError("a temporary render texture needs a name");
  // Resolved before anything is recorded, so a bad filter name leaves the buffer as it was.
  const engine::FilterMode mode = FilterNamed(filter);
  try {
    b.GetTemporaryRT(std::move(name), descriptor, mode);
  } catch (const std::invalid_argument& e) {
    js::ThrowRangeError(e.what());
  }
}
void ReleaseTemporary(CommandBuffer& b, std::string name) { b.ReleaseTemporaryRT(std::move(name)); }
// A null material is allowed and means a plain copy. Source and destination are passed on as ids,
// so a blit can read a temporary and write to the camera's target, or the other way round.
void BlitBetween(CommandBuffer& b, const RenderTarget& source, const RenderTarget& destination,
                 std::shared_ptr<Material> material) {
  b.BlitTo(source.id, destination.id, std::move(material));
}
void SetGlobal(CommandBuffer& b, std::string name, const RenderTarget& source) {
  if (name.empty()) js::ThrowRangeError("a global texture needs a name");
  b.SetGlobal(std::move(name), source.id);
}
int CommandCount(const CommandBuffer& b) { return static_cast<int>(b.Commands().size()); }
std::string BufferName(const CommandBuffer& b) { return b.Name(); }

// The functions above are bound as extension methods because they check names and translate errors
// before they reach the buffer; Clear needs neither and is bound directly.
void BindCommandBuffer(js::ClassBuilder<CommandBuffer>& c) {
  c.factory<&MakeCommandBuffer>({{"name", std::string()}})
      .extensionMethod<&GetTemporary>(
          "GetTemporaryRT", {"name", "descriptor", {"filter", std::string("Bilinear")}},
          "A render texture of the drawing camera under that name, released when it ends")
      .extensionMethod<&ReleaseTemporary>("ReleaseTemporaryRT", {"name"},
                                          "Gives the temporary of that name back early")
      .extensionMethod<&BlitBetween>(
          "Blit", {"source", "destination", {"material", std::shared_ptr<Material>()}},
          "Draws the source over the whole destination with the material (a plain copy without)")
      .extensionMethod<&SetGlobal>("SetGlobalTexture", {"name", "source"},
                                   "Lets every shader sample the source under that name")
      .method<&CommandBuffer::Clear>("Clear", {}, "Forgets the commands recorded")
      .extensionProperty<&CommandCount>("commandCount")
      .extensionProperty<&BufferName>("name", "The name it was made with")
      .doc("Commands a render pass records; they run in order when the pass returns");
}

using PassFunction = std::function<void(std::shared_ptr<CommandBuffer>, Camera*, RenderTextureDescriptor)>;

// Feature and pass in one object: what AddPass registers is the feature, and for each camera it
// queues itself as the pass. The event decides when Execute is called, and Execute hands the
// recording over to the script's function.
class ScriptRenderPass final : public engine::RenderFeature, public engine::RenderPass {
 public:
  ScriptRenderPass(int32_t event, PassFunction execute)
      : engine::RenderPass(static_cast<engine::RenderPassEvent>(event)), execute_(std::move(execute)) {}
  // The camera is ignored, so the pass is queued for all of them; a script that wants only one has
  // to test the camera its function is given. The queue gets a reference to this object, which
  // must outlive the queue's use of it.
  void AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering&) override {
    queue.EnqueuePass(*this);
  }
  void Execute(engine::RenderContext& context, const engine::CameraRendering& rendering) override {
    // A new buffer for each call, so commands never carry over from one camera or frame to the
    // next. It is shared because the script may keep its reference after the function returns.
    auto commands = std::make_shared<CommandBuffer>("script pass");
    // The frame describes its camera as const, but the script function takes a mutable Camera,
    // hence the cast. The descriptor goes by value, so changing it in script does not alter the
    // camera's target. If the function throws, the commands recorded so far are not run.
    execute_(commands, const_cast<Camera*>(&rendering.camera), rendering.targetDescriptor);
    context.ExecuteCommandBuffer(*commands);
  }
  // AddPass and RemovePass use the function to find the script environment the pass belongs to.
  const PassFunction& Function() const { return execute_; }

 private:
  PassFunction execute_;
};

// The passes an environment added; removed from the frame with it.
struct AddedPasses {
  // Runs when the environment's side table goes. The list still holds the passes while they are
  // removed, so each reference given to Remove is valid.
  ~AddedPasses() {
    for (const auto& pass : passes) engine::RenderFeatures::Remove(*pass);
  }
  // Holds each pass once, since AddPass looks for it before adding.
  std::vector<std::shared_ptr<ScriptRenderPass>> passes;
};

std::shared_ptr<ScriptRenderPass> MakePass(int32_t event, PassFunction execute) {
  if (!execute) js::ThrowTypeError("a render pass needs a function to run");
  // AddPass and RemovePass dereference the function's script object without testing it, so a pass
  // whose function has none must not come into being.
  if (!js::ScriptObjectOf(execute)) js::ThrowTypeError("a render pass's function must come from script");
  return std::make_shared<ScriptRenderPass>(event, std::move(execute));
}
// The event crosses to script as a plain number, the same one the constants in BindRenderPass
// carry.
int32_t EventOf(const ScriptRenderPass& p) { return static_cast<int32_t>(p.Event()); }
void SetEventOf(ScriptRenderPass& p, int32_t event) {
  p.SetEvent(static_cast<engine::RenderPassEvent>(event));
}

void AddPass(std::shared_ptr<ScriptRenderPass> pass) {
  if (!pass) js::ThrowTypeError("RenderFeatures.Add needs a render pass");
  // The list is that of the environment the pass's function came from, so the pass is taken out
  // when that environment goes.
  auto& added = js::SideTable<AddedPasses>(*js::ScriptObjectOf(pass->Function())).passes;
  if (std::find(added.begin(), added.end(), pass) != added.end()) return;  // already drawn with
  // Recorded before it is registered, so a pass that is drawn with is already on the list its
  // environment clears.
  added.push_back(pass);
  engine::RenderFeatures::Add(pass);
}
// Null is ignored here, while AddPass throws a TypeError for it. The pass is taken by value, so it
// stays alive for the Remove call even when the list held the last other reference.
void RemovePass(std::shared_ptr<ScriptRenderPass> pass) {
  if (!pass) return;
  auto& added = js::SideTable<AddedPasses>(*js::ScriptObjectOf(pass->Function())).passes;
  std::erase(added, pass);
  engine::RenderFeatures::Remove(*pass);
}

void BindRenderPass(js::ClassBuilder<ScriptRenderPass>& c) {
  using E = engine::RenderPassEvent;
  // The names listed under execute belong to the script function's own parameters, in the order
  // ScriptRenderPass::Execute passes them.
  c.factory<&MakePass>({"event", {"execute", js::Params{"commands", "camera", "descriptor"}}})
      .extensionProperty<&EventOf, &SetEventOf>(
          "event", "When in a camera's drawing it runs; passes of one event run in the order added")
      .constant("BeforeRendering", static_cast<int32_t>(E::BeforeRendering),
                "First, after the camera's clear")
      .constant("BeforeRenderingOpaques", static_cast<int32_t>(E::BeforeRenderingOpaques))
      .constant("AfterRenderingOpaques", static_cast<int32_t>(E::AfterRenderingOpaques))
      .constant("BeforeRenderingTransparents", static_cast<int32_t>(E::BeforeRenderingTransparents))
      .constant("AfterRenderingTransparents", static_cast<int32_t>(E::AfterRenderingTransparents),
                "After the transparent renderers (what a screen copy takes)")
      .constant("AfterRendering", static_cast<int32_t>(E::AfterRendering),
                "After everything the camera draws")
      .doc("A pass run for every camera at its event: execute(commands, camera, target) records commands");
}

// Has no state and is never constructed here; it only gives Add and Remove a script-visible class
// to hang on.
struct RenderFeaturesView {};

void BindRenderFeatures(js::ClassBuilder<RenderFeaturesView>& c) {
  c.method<&AddPass>("Add", {"pass"},
                     "Runs the pass for every camera from the next frame on (once, however often added)")
      .method<&RemovePass>("Remove", {"pass"}, "Stops running the pass")
      .doc("The passes every camera is drawn with");
}

}  // namespace

// Each line ties a C++ type to its script name and to the function that describes it. A new type
// needs its own line here before scripts can see it.
void RegisterPipelineTypes(js::TypeRegistry& registry) {
  js::AddType<Bounds>(registry, "Engine.Bounds", &BindBounds);
  js::AddType<Mesh>(registry, "Engine.Mesh", &BindMesh);
  js::AddType<MeshRenderer>(registry, "Engine.MeshRenderer", &BindMeshRenderer);
  js::AddType<engine::Light2D>(registry, "Engine.Light2D", &BindLight<engine::Light2D>);
  js::AddType<engine::Light>(registry, "Engine.Light", &BindLight<engine::Light>);
  js::AddType<RenderTarget>(registry, "Engine.RenderTarget", &BindRenderTarget);
  js::AddType<RenderTextureDescriptor>(registry, "Engine.RenderTextureDescriptor", &BindDescriptor);
  js::AddType<CommandBuffer>(registry, "Engine.CommandBuffer", &BindCommandBuffer);
  js::AddType<ScriptRenderPass>(registry, "Engine.RenderPass", &BindRenderPass);
  js::AddType<RenderFeaturesView>(registry, "Engine.RenderFeatures", &BindRenderFeatures);
}

}  // namespace keelson::render
