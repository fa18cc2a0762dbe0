// Script bindings of cameras, renderers, materials, the screen and input. Components are added with
// a static AddTo(sceneObject), as the scene builder adds them; sprites come from the content system.
#include "platform/render/bindings.h"

#include <algorithm>

#include "platform/assets/assets.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/key_names.h"
#include "platform/engine/matrix.h"
#include "platform/engine/particle_emitter.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen.h"
#include "platform/jsrt/binding.h"
#include "platform/render/pipeline_bindings.h"
#include "platform/render/text_renderer.h"

namespace keelson::render {
namespace {

using engine::Camera;
using engine::Color;
using engine::Component;
using engine::Material;
using engine::SceneObject;
using engine::SpriteRenderer;
using engine::TouchEvent;
using engine::Vector2;

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Rect;
using engine::Vector3;

// ---- value types

Quaternion Euler(Vector3 degrees) { return Quaternion::FromEuler(degrees); }
Quaternion Identity() { return Quaternion::Identity(); }
Vector3 EulerOf(const Quaternion& q) { return q.ToEuler(); }
Quaternion Multiply(Quaternion a, Quaternion b) { return a * b; }
Vector3 RotateBy(const Quaternion& q, Vector3 v) { return q.Rotate(v); }

// How a function is bound decides how scripts call it. Free functions given to method or property,
// such as Multiply, have no receiver and belong to the class itself; those given to
// extensionMethod or extensionProperty, such as RotateBy, take the object as their first
// parameter, which is left out of the names. The builders below follow the same split.
void BindQuaternion(js::ClassBuilder<Quaternion>& c) {
  c.ctor<>()
      .ctor<float, float, float, float>({"x", "y", "z", "w"})
      .property<&Quaternion::x>("x", "The vector part's x")
      .property<&Quaternion::y>("y", "The vector part's y")
      .property<&Quaternion::z>("z", "The vector part's z")
      .property<&Quaternion::w>("w", "The scalar part")
      .method<&Euler>("Euler", {"degrees"}, "The rotation of Euler angles in degrees")
      .property<&Identity>("identity", "No rotation")
      .method<&Multiply>("Multiply", {"a", "b"}, "b, then a")
      .extensionProperty<&EulerOf>("eulerAngles", "The rotation as Euler angles in degrees")
      .extensionMethod<&RotateBy>("Rotate", {"point"}, "The point rotated")
      .doc("A rotation as a unit quaternion");
}

// Half-open on both axes, so of two rectangles side by side only one claims a point on their
// common edge: with x 0 and width 10, x = 0 is inside and x = 10 belongs to the neighbour starting
// there. A width or height of 0 or less contains nothing.
bool RectContains(const Rect& r, Vector2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void BindRect(js::ClassBuilder<Rect>& c) {
  c.ctor<>()
      .ctor<float, float, float, float>({"x", "y", "width", "height"})
      .property<&Rect::x>("x", "The left edge")
      .property<&Rect::y>("y", "The bottom edge")
      .property<&Rect::width>("width", "The width")
      .property<&Rect::height>("height", "The height")
      .extensionMethod<&RectContains>(
          "Contains", {"point"},
          "Whether the point is inside; the left and bottom edges count, the others not")
      .doc("An axis-aligned rectangle from its lower left corner");
}

// With no rotation, position (3, 0, 0) and scale 2, the point (1, 0, 0) is scaled to (2, 0, 0) and
// then moved to (5, 0, 0).
Matrix4x4 MatrixTRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  return Matrix4x4::TRS(position, rotation, scale);
}
Matrix4x4 MatrixIdentity() { return Matrix4x4::Identity(); }
Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b) { return a * b; }
Vector3 MatrixMultiplyPoint(const Matrix4x4& m, Vector3 p) { return m.MultiplyPoint(p); }
// The indices come from a script, so both are checked before the element is read; Get(4, 0)
// becomes a RangeError that names both numbers. ThrowRangeError does not return, which is what
// keeps bad indices from reaching the last line.
float MatrixGet(const Matrix4x4& m, int row, int column) {
  if (row < 0 || row > 3 || column < 0 || column > 3)
    js::ThrowRangeError("a matrix has rows and columns 0 to 3, not " + std::to_string(row) + ", " +
                        std::to_string(column));
  return m(row, column);
}

void BindMatrix(js::ClassBuilder<Matrix4x4>& c) {
  c.ctor<>()
      .method<&MatrixTRS>("TRS", {"position", "rotation", "scale"},
                          "Translation, rotation and scale in one matrix (scale applied first)")
      .property<&MatrixIdentity>("identity", "The identity matrix")
      .method<&MatrixMultiply>("Multiply", {"a", "b"}, "a × b: b applied first")
      .extensionMethod<&MatrixMultiplyPoint>("MultiplyPoint", {"point"}, "The point transformed")
      .extensionMethod<&MatrixGet>("Get", {"row", "column"}, "The element at row and column, each 0 to 3")
      .doc("A 4 × 4 transformation matrix");
}

Matrix4x4 WorldToCamera(const Camera& c) { return c.WorldToCameraMatrix(); }
// The casts make this a real ratio: 1920 by 1080 gives about 1.78 where integer division would
// give 1. A height of 0 counts as 1, so there is no division by zero. The size is the screen's
// even when the camera draws into a targetTexture.
Matrix4x4 ProjectionOf(const Camera& c) {
  return c.ProjectionMatrix(float(engine::Screen::Width()) / float(std::max(1, engine::Screen::Height())));
}

// Empty types that exist only to give ClassBuilder and AddType something to bind: the values
// behind them come from static functions of engine::Screen and engine::Input. No constructor is
// bound for either, so scripts use the class itself.
struct ScreenView {};
struct InputView {};

Rect ScreenSafeArea() { return engine::Screen::SafeArea(); }
int ScreenWidth() { return engine::Screen::Width(); }
int ScreenHeight() { return engine::Screen::Height(); }
float ScreenDpi() { return engine::Screen::Dpi(); }

void BindScreen(js::ClassBuilder<ScreenView>& c) {
  c.property<&ScreenSafeArea>("safeArea",
                              "The part no notch or rounded corner covers, in pixels from the bottom left")
      .property<&ScreenWidth>("width", "Pixels across")
      .property<&ScreenHeight>("height", "Pixels up")
      .property<&ScreenDpi>("dpi", "Pixels per inch")
      .doc("The screen the game draws on");
}

// Scripts compare the phase as text, so the names TouchPhaseName returns are part of the script
// interface and changing one breaks scripts that test for it.
std::string PhaseOf(const TouchEvent& t) { return std::string(engine::TouchPhaseName(t.phase)); }

void BindTouch(js::ClassBuilder<TouchEvent>& c) {
  c.readonly<&TouchEvent::id>("fingerId", "The same for one finger from Began to its end")
      .readonly<&TouchEvent::position>("position", "Screen pixels from the bottom left")
      .extensionProperty<&PhaseOf>(
          "phase",
          "\"Began\", \"Moved\", \"Stationary\" (held, not moved in this frame), \"Ended\" or \"Canceled\"")
      .doc("One touch in this frame");
}

int TouchCount() { return static_cast<int>(engine::Input::FrameTouches().size()); }
// With 2 touches the indices 0 and 1 pass and -1 and 2 throw; with none, each index throws, so
// scripts compare with touchCount first. Negative values are refused before the cast to size_t,
// which would turn -1 into a huge index. The result is a copy and does not depend on the frame's
// list afterwards.
TouchEvent GetTouch(int index) {
  const auto& touches = engine::Input::FrameTouches();
  if (index < 0 || index >= static_cast<int>(touches.size()))
    js::ThrowRangeError("no touch " + std::to_string(index) + " in this frame (" +
                        std::to_string(touches.size()) + ")");
  return touches[static_cast<size_t>(index)];
}
bool GetKey(engine::KeyName key) { return engine::Input::GetKey(key.name); }
bool GetKeyDown(engine::KeyName key) { return engine::Input::GetKeyDown(key.name); }
bool GetKeyUp(engine::KeyName key) { return engine::Input::GetKeyUp(key.name); }
std::string InputString() { return engine::Input::FrameText(); }

// GetKeyDown, GetKeyUp, touchCount and inputString describe the current frame, so a script has to
// ask in each frame or it misses a press; GetKey reports the held state instead.
void BindInput(js::ClassBuilder<InputView>& c) {
  c.property<&TouchCount>("touchCount",
                          "The touches in this frame: each touch event, and each touch held down without one")
      .method<&GetTouch>("GetTouch", {"index"}, "This frame's touch at index, 0 to touchCount - 1")
      .method<&GetKey>("GetKey", {"key"}, "Whether the key is held")
      .method<&GetKeyDown>("GetKeyDown", {"key"}, "Whether the key went down in this frame")
      .method<&GetKeyUp>("GetKeyUp", {"key"}, "Whether the key went up in this frame")
      .property<&InputString>("inputString", "The text typed in this frame")
      .doc("This frame's touches, keys and typed text");
}

// One instance of this template per component type becomes that type's static AddTo in scripts. T
// is built without arguments, so a component needs usable defaults until the script sets its
// fields. The pointer is to the component AddComponent made and passes no ownership.
template <class T>
T* AddTo(SceneObject& object) {
  return &object.AddComponent<T>();
}

// Overlays go to the front of the stack, so the last one added draws first.
void AddToStack(Camera& base, Camera* overlay) {
  // A null overlay is ignored without an error. Adding A and then B leaves the stack as B, A.
  if (overlay) base.AddToStackFront(*overlay);
}
int StackCount(const Camera& c) { return static_cast<int>(c.cameraStack.size()); }
std::shared_ptr<engine::RenderTexture> TargetOf(const Camera& c) { return c.targetTexture; }
// The camera shares ownership, so the texture lives on while the camera draws into it even if the
// script drops its own reference; null lets go of it and returns to the screen.
void SetTarget(Camera& c, std::shared_ptr<engine::RenderTexture> t) { c.targetTexture = std::move(t); }

void BindCamera(js::ClassBuilder<Camera>& c) {
  c.base<Component>()
      .method<&AddTo<Camera>>("AddTo", {"sceneObject"}, "Adds a camera to the scene object")
      .fields()
      .extensionProperty<&TargetOf, &SetTarget>("targetTexture",
                                                "The texture drawn into; null for the screen")
      .extensionMethod<&AddToStack>(
          "AddToStack", {"overlayCamera"},
          "Puts an overlay camera on this base camera's stack; the last one added draws first")
      .extensionProperty<&StackCount>("stackCount", "The overlay cameras on the stack")
      .extensionProperty<&WorldToCamera>("worldToCameraMatrix", "From world to camera space")
      .extensionProperty<&ProjectionOf>("projectionMatrix",
                                        "From camera space to clip space, for the screen's aspect")
      .doc("Draws the scene as its object sees it, along +z with y up");
}

// The RenderTexture constructor judges the size; its std::invalid_argument is turned into a script
// RangeError with the same text, while other exceptions pass through. The catch returns nothing,
// which relies on ThrowRangeError not returning.
std::shared_ptr<engine::RenderTexture> MakeRenderTexture(int width, int height) {
  try {
    return std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor{width, height, 32, 1});
  } catch (const std::invalid_argument& e) {
    js::ThrowRangeError(e.what());
  }
}
int TextureWidth(const engine::RenderTexture& t) { return t.Width(); }
int TextureHeight(const engine::RenderTexture& t) { return t.Height(); }

double LiveRenderTextures() { return static_cast<double>(engine::RenderTexture::Live()); }

void BindRenderTexture(js::ClassBuilder<engine::RenderTexture>& c) {
  c.factory<&MakeRenderTexture>({"width", "height"})
      .extensionProperty<&TextureWidth>("width", "Pixels across")
      .extensionProperty<&TextureHeight>("height", "Pixels up")
      .property<&LiveRenderTextures>(
          "liveCount", "Render textures alive in the host: the script's, the screen and the temporaries kept")
      .doc("A texture a camera draws into");
}

std::shared_ptr<const engine::Shader> FindShader(std::string name) { return engine::Shader::Find(name); }
std::string ShaderName(const engine::Shader& s) { return s.Name(); }

void BindShader(js::ClassBuilder<engine::Shader>& c) {
  c.method<&FindShader>("Find", {"name"}, "The shader of that name, or null")
      .extensionProperty<&ShaderName>("name", "The shader's name")
      .doc("A shader the host provides");
}

std::shared_ptr<Material> MakeMaterial(std::shared_ptr<const engine::Shader> shader) {
  // Shader.Find gives null for an unknown name, so a misspelt shader shows up here as a TypeError
  // instead of as a material holding a null shader.
  if (!shader) js::ThrowTypeError("a material needs a shader");
  return std::make_shared<Material>(std::move(shader));
}
// Returned by value: changing a channel of the colour a script has read leaves the material as it
// was until the colour is assigned back through the setter.
Color MaterialColor(const Material& m) { return m.GetColor(); }
std::string MaterialShaderName(const Material& m) { return m.GetShader().Name(); }
void SetMaterialColor(Material& m, Color c) { m.SetColor(c); }

void BindMaterial(js::ClassBuilder<Material>& c) {
  c.factory<&MakeMaterial>({"shader"})
      .extensionProperty<&MaterialColor, &SetMaterialColor>("color", "The colour the shader tints with")
      .extensionProperty<&MaterialShaderName>("shaderName", "The shader's name")
      .doc("A shader and its colour; renderers that share one draw alike");
}

std::shared_ptr<Material> SharedMaterialOf(const engine::Renderer& r) { return r.SharedMaterial(); }
void SetSharedMaterialOf(engine::Renderer& r, std::shared_ptr<Material> m) {
  r.SetSharedMaterial(std::move(m));
}

// A getter with a side effect: GetMaterial replaces the shared material with this renderer's own
// copy on first use, and SharedMaterial then returns that copy as a shared_ptr. From then on
// sharedMaterial gives the copy too, and changes to the former shared material no longer reach
// this renderer. Scripts that only want to look should read sharedMaterial.
std::shared_ptr<Material> OwnMaterialOf(engine::Renderer& r) {
  r.GetMaterial();
  return r.SharedMaterial();
}
engine::Bounds WorldBoundsOf(const engine::Renderer& r) { return r.WorldBounds(); }

void SetSpriteOf(SpriteRenderer& r, std::shared_ptr<assets::Sprite> sprite) {
  r.SetSprite(std::move(sprite));
}

void BindSpriteRenderer(js::ClassBuilder<SpriteRenderer>& c) {
  c.base<Component>()
      .method<&AddTo<SpriteRenderer>>("AddTo", {"sceneObject"}, "Adds a sprite renderer to the scene object")
      .extensionProperty<&OwnMaterialOf>("material",
                                         "This renderer's own copy of the shared material, made on first use")
      .extensionProperty<&WorldBoundsOf>("bounds", "The box around the sprite in the world")
      .extensionMethod<&SetSpriteOf>("SetSprite", {"sprite"}, "The sprite drawn; null draws nothing")
      .fields()
      .extensionProperty<&SharedMaterialOf, &SetSharedMaterialOf>(
          "sharedMaterial",
          "The material shared with other renderers; the default sprite material when none is set")
      .doc("Draws a sprite on its object");
}

void SetEmitterSprite(engine::ParticleEmitter& e, std::shared_ptr<assets::Sprite> sprite) {
  e.sprite = std::move(sprite);
}
int ParticleCountOf(const engine::ParticleEmitter& e) { return static_cast<int>(e.ParticleCount()); }

// method takes both kinds of function: AddTo is a free function and becomes a static of the class,
// while Clear is a member and is called on an emitter.
void BindParticleEmitter(js::ClassBuilder<engine::ParticleEmitter>& c) {
  using engine::ParticleEmitter;
  c.base<Component>()
      .method<&AddTo<ParticleEmitter>>("AddTo", {"sceneObject"}, "Adds a particle emitter to the scene object")
      .extensionMethod<&SetEmitterSprite>("SetSprite", {"sprite"}, "The sprite of every particle; null draws white squares")
      .fields()
      .extensionProperty<&ParticleCountOf>("particleCount", "The particles alive now")
      .method<&ParticleEmitter::Clear>("Clear", {}, "Lets every live particle go")
      .doc("Emits particles from its object and draws them, all in one draw; they move with the object");
}

float WidthOf(const TextRenderer& t) { return t.Layout().width; }
float HeightOf(const TextRenderer& t) { return t.Layout().height; }
int LinesOf(const TextRenderer& t) { return t.Layout().lines; }

void BindTextRenderer(js::ClassBuilder<TextRenderer>& c) {
  c.base<Component>()
      .method<&AddTo<TextRenderer>>("AddTo", {"sceneObject"}, "Adds a text renderer to the scene object")
      .fields()
      .extensionProperty<&WidthOf>("preferredWidth", "The laid-out text's width")
      .extensionProperty<&HeightOf>("preferredHeight", "The laid-out text's height")
      .extensionProperty<&LinesOf>("lineCount", "The laid-out text's lines")
      .doc("Draws text on its object");
}

// Only swaps the clip: nothing here starts or stops the source, so a script calls Play afterwards
// to hear the new clip from its start.
void SetClipOf(engine::AudioSource& s, std::shared_ptr<assets::AudioClip> clip) { s.clip = std::move(clip); }
double TimeOf(const engine::AudioSource& s) { return s.Time(); }

void BindAudioSource(js::ClassBuilder<engine::AudioSource>& c) {
  using engine::AudioSource;
  c.base<Component>()
      .method<&AddTo<AudioSource>>("AddTo", {"sceneObject"}, "Adds an audio source to the scene object")
      .extensionMethod<&SetClipOf>("SetClip", {"clip"}, "The clip played")
      .fields()
      .method<&AudioSource::Play>("Play", {}, "Plays the clip from its start")
      .method<&AudioSource::Stop>("Stop", {}, "Stops playing")
      .method<&AudioSource::Pause>("Pause", {}, "Holds the clip where it is")
      .method<&AudioSource::UnPause>("UnPause", {}, "Plays on from where Pause held it")
      .property<&AudioSource::IsPlaying>("isPlaying",
                                         "Whether the clip plays; false from the frame after it ends")
      .extensionProperty<&TimeOf>("time", "Seconds played into the clip")
      .doc("Plays an audio clip through the host's mixer");
}

// No AddTo, constructor or factory is bound, so scripts set the volume on the class itself, and
// one setting applies to each audio source.
void BindAudioListener(js::ClassBuilder<engine::AudioListener>& c) {
  c.property<&engine::AudioListener::Volume, &engine::AudioListener::SetVolume>("volume",
                                                                                "The master volume, 0 to 1")
      .doc("What every audio source is heard through");
}

}  // namespace

// Pairs each C++ type with its script name and the function that describes it. Scripts use these
// strings, so changing one breaks them, and a new type needs both its Bind function and a line
// here. The camera, renderers, emitter and audio source name Component as their base, which is not
// registered here and has to come from the engine's own registration.
void RegisterRenderTypes(js::TypeRegistry& registry) {
  js::AddType<Quaternion>(registry, "Engine.Quaternion", &BindQuaternion);
  js::AddType<Rect>(registry, "Engine.Rect", &BindRect);
  js::AddType<Matrix4x4>(registry, "Engine.Matrix4x4", &BindMatrix);
  js::AddType<ScreenView>(registry, "Engine.Screen", &BindScreen);
  js::AddType<TouchEvent>(registry, "Engine.Touch", &BindTouch);
  js::AddType<InputView>(registry, "Engine.Input", &BindInput);
  js::AddType<Camera>(registry, "Engine.Camera", &BindCamera);
  js::AddType<engine::RenderTexture>(registry, "Engine.RenderTexture", &BindRenderTexture);
  js::AddType<engine::Shader>(registry, "Engine.Shader", &BindShader);
  js::AddType<Material>(registry, "Engine.Material", &BindMaterial);
  js::AddType<SpriteRenderer>(registry, "Engine.SpriteRenderer", &BindSpriteRenderer);
  js::AddType<TextRenderer>(registry, "Engine.TextRenderer", &BindTextRenderer);
  js::AddType<engine::ParticleEmitter>(registry, "Engine.ParticleEmitter", &BindParticleEmitter);
  js::AddType<engine::AudioSource>(registry, "Engine.AudioSource", &BindAudioSource);
  js::AddType<engine::AudioListener>(registry, "Engine.AudioListener", &BindAudioListener);
  RegisterPipelineTypes(registry);
}

}  // namespace keelson::render
