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

void BindQuaternion(js::ClassBuilder<Quaternion>& c) {
  c.ctor<>()
      .ctor<float, float, float, float>({"x", "y", "z", "w"})
      .property<&Quaternion::x>("x")
      .property<&Quaternion::y>("y")
      .property<&Quaternion::z>("z")
      .property<&Quaternion::w>("w")
      .method<&Euler>("Euler", {"degrees"})
      .property<&Identity>("identity")
      .method<&Multiply>("Multiply", {"a", "b"})
      .extensionProperty<&EulerOf>("eulerAngles")
      .extensionMethod<&RotateBy>("Rotate", {"point"})
      .doc("", "A rotation as a unit quaternion")
      .doc("x", "The vector part's x")
      .doc("y", "The vector part's y")
      .doc("z", "The vector part's z")
      .doc("w", "The scalar part")
      .doc("Euler", "The rotation of Euler angles in degrees")
      .doc("identity", "No rotation")
      .doc("Multiply", "b, then a")
      .doc("eulerAngles", "The rotation as Euler angles in degrees")
      .doc("Rotate", "The point rotated");
}

bool RectContains(const Rect& r, Vector2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void BindRect(js::ClassBuilder<Rect>& c) {
  c.ctor<>()
      .ctor<float, float, float, float>({"x", "y", "width", "height"})
      .property<&Rect::x>("x")
      .property<&Rect::y>("y")
      .property<&Rect::width>("width")
      .property<&Rect::height>("height")
      .extensionMethod<&RectContains>("Contains", {"point"})
      .doc("", "An axis-aligned rectangle from its lower left corner")
      .doc("x", "The left edge")
      .doc("y", "The bottom edge")
      .doc("width", "The width")
      .doc("height", "The height")
      .doc("Contains", "Whether the point is inside; the left and bottom edges count, the others not");
}

Matrix4x4 MatrixTRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  return Matrix4x4::TRS(position, rotation, scale);
}
Matrix4x4 MatrixIdentity() { return Matrix4x4::Identity(); }
Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b) { return a * b; }
Vector3 MatrixMultiplyPoint(const Matrix4x4& m, Vector3 p) { return m.MultiplyPoint(p); }
float MatrixGet(const Matrix4x4& m, int row, int column) {
  if (row < 0 || row > 3 || column < 0 || column > 3)
    js::ThrowRangeError("a matrix has rows and columns 0 to 3, not " + std::to_string(row) + ", " +
                        std::to_string(column));
  return m(row, column);
}

void BindMatrix(js::ClassBuilder<Matrix4x4>& c) {
  c.ctor<>()
      .method<&MatrixTRS>("TRS", {"position", "rotation", "scale"})
      .property<&MatrixIdentity>("identity")
      .method<&MatrixMultiply>("Multiply", {"a", "b"})
      .extensionMethod<&MatrixMultiplyPoint>("MultiplyPoint", {"point"})
      .extensionMethod<&MatrixGet>("Get", {"row", "column"})
      .doc("", "A 4 × 4 transformation matrix")
      .doc("TRS", "Translation, rotation and scale in one matrix (scale applied first)")
      .doc("identity", "The identity matrix")
      .doc("Multiply", "a × b: b applied first")
      .doc("MultiplyPoint", "The point transformed")
      .doc("Get", "The element at row and column, each 0 to 3");
}

Matrix4x4 WorldToCamera(const Camera& c) { return c.WorldToCameraMatrix(); }
Matrix4x4 ProjectionOf(const Camera& c) {
  return c.ProjectionMatrix(float(engine::Screen::Width()) / float(std::max(1, engine::Screen::Height())));
}

struct ScreenView {};
struct InputView {};

Rect ScreenSafeArea() { return engine::Screen::SafeArea(); }
int ScreenWidth() { return engine::Screen::Width(); }
int ScreenHeight() { return engine::Screen::Height(); }
float ScreenDpi() { return engine::Screen::Dpi(); }

void BindScreen(js::ClassBuilder<ScreenView>& c) {
  c.property<&ScreenSafeArea>("safeArea")
      .doc("safeArea", "The part no notch or rounded corner covers, in pixels from the bottom left")
      .property<&ScreenWidth>("width")
      .property<&ScreenHeight>("height")
      .property<&ScreenDpi>("dpi")
      .doc("", "The screen the game draws on")
      .doc("width", "Pixels across")
      .doc("height", "Pixels up")
      .doc("dpi", "Pixels per inch");
}

std::string PhaseOf(const TouchEvent& t) { return std::string(engine::TouchPhaseName(t.phase)); }

void BindTouch(js::ClassBuilder<TouchEvent>& c) {
  c.readonly<&TouchEvent::id>("fingerId")
      .readonly<&TouchEvent::position>("position")
      .extensionProperty<&PhaseOf>("phase")
      .doc("", "One touch in this frame")
      .doc("fingerId", "The same for one finger from Began to its end")
      .doc("position", "Screen pixels from the bottom left")
      .doc("phase", "\"Began\", \"Moved\", \"Stationary\" (held, not moved in this frame), \"Ended\" or \"Canceled\"");
}

int TouchCount() { return static_cast<int>(engine::Input::FrameTouches().size()); }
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

void BindInput(js::ClassBuilder<InputView>& c) {
  c.property<&TouchCount>("touchCount")
      .method<&GetTouch>("GetTouch", {"index"})
      .method<&GetKey>("GetKey", {"key"})
      .method<&GetKeyDown>("GetKeyDown", {"key"})
      .method<&GetKeyUp>("GetKeyUp", {"key"})
      .property<&InputString>("inputString")
      .doc("", "This frame's touches, keys and typed text")
      .doc("touchCount", "The touches in this frame: each touch event, and each touch held down without one")
      .doc("GetTouch", "This frame's touch at index, 0 to touchCount - 1")
      .doc("GetKey", "Whether the key is held")
      .doc("GetKeyDown", "Whether the key went down in this frame")
      .doc("GetKeyUp", "Whether the key went up in this frame")
      .doc("inputString", "The text typed in this frame");
}

template <class T>
T* AddTo(SceneObject& object) {
  return &object.AddComponent<T>();
}

bool IsOverlay(const Camera& c) { return c.renderType == engine::CameraRenderType::Overlay; }
void SetOverlay(Camera& c, bool overlay) {
  c.renderType = overlay ? engine::CameraRenderType::Overlay : engine::CameraRenderType::Base;
}
void AddToStack(Camera& base, Camera* overlay) {
  if (overlay) base.AddToStackFront(*overlay);
}
int StackCount(const Camera& c) { return static_cast<int>(c.cameraStack.size()); }
std::shared_ptr<engine::RenderTexture> TargetOf(const Camera& c) { return c.targetTexture; }
void SetTarget(Camera& c, std::shared_ptr<engine::RenderTexture> t) { c.targetTexture = std::move(t); }

void BindCamera(js::ClassBuilder<Camera>& c) {
  c.base<Component>()
      .method<&AddTo<Camera>>("AddTo", {"sceneObject"})
      .fields()
      .extensionProperty<&IsOverlay, &SetOverlay>("isOverlay")
      .extensionProperty<&TargetOf, &SetTarget>("targetTexture")
      .extensionMethod<&AddToStack>("AddToStack", {"overlayCamera"})
      .extensionProperty<&StackCount>("stackCount")
      .extensionProperty<&WorldToCamera>("worldToCameraMatrix")
      .extensionProperty<&ProjectionOf>("projectionMatrix")
      .doc("", "Draws the scene as its object sees it, along +z with y up")
      .doc("AddTo", "Adds a camera to the scene object")
      .doc("orthographic", "Whether the view is orthographic rather than perspective")
      .doc("orthographicSize", "Half the orthographic view's height in world units")
      .doc("fieldOfView", "The perspective view's vertical angle in degrees")
      .doc("depth", "Base cameras draw in order of depth, lowest first")
      .doc("cullingMask", "The layers drawn, one bit per layer")
      .doc("backgroundColor", "The colour a base camera clears to")
      .doc("isOverlay", "Whether the camera draws over a base camera's picture from its stack")
      .doc("targetTexture", "The texture drawn into; null for the screen")
      .doc("AddToStack", "Puts an overlay camera on this base camera's stack; the last one added draws first")
      .doc("stackCount", "The overlay cameras on the stack")
      .doc("worldToCameraMatrix", "From world to camera space")
      .doc("projectionMatrix", "From camera space to clip space, for the screen's aspect");
}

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
      .extensionProperty<&TextureWidth>("width")
      .extensionProperty<&TextureHeight>("height")
      .property<&LiveRenderTextures>("liveCount")
      .doc("", "A texture a camera draws into")
      .doc("width", "Pixels across")
      .doc("height", "Pixels up")
      .doc("liveCount", "Render textures alive in the host: the script's, the screen and the temporaries kept");
}

std::shared_ptr<const engine::Shader> FindShader(std::string name) { return engine::Shader::Find(name); }
std::string ShaderName(const engine::Shader& s) { return s.Name(); }

void BindShader(js::ClassBuilder<engine::Shader>& c) {
  c.method<&FindShader>("Find", {"name"})
      .extensionProperty<&ShaderName>("name")
      .doc("", "A shader the host provides")
      .doc("Find", "The shader of that name, or null")
      .doc("name", "The shader's name");
}

std::shared_ptr<Material> MakeMaterial(std::shared_ptr<const engine::Shader> shader) {
  if (!shader) js::ThrowTypeError("a material needs a shader");
  return std::make_shared<Material>(std::move(shader));
}
Color MaterialColor(const Material& m) { return m.GetColor(); }
std::string MaterialShaderName(const Material& m) { return m.GetShader().Name(); }
void SetMaterialColor(Material& m, Color c) { m.SetColor(c); }

void BindMaterial(js::ClassBuilder<Material>& c) {
  c.factory<&MakeMaterial>({"shader"})
      .extensionProperty<&MaterialColor, &SetMaterialColor>("color")
      .extensionProperty<&MaterialShaderName>("shaderName")
      .doc("", "A shader and its colour; renderers that share one draw alike")
      .doc("color", "The colour the shader tints with")
      .doc("shaderName", "The shader's name");
}

std::string SortingLayerName(const engine::Renderer& r) {
  return std::string(engine::SortingLayers::NameOf(r.sortingLayer));
}
void SetSortingLayerName(engine::Renderer& r, std::string name) {
  r.sortingLayer = engine::SortingLayers::Add(name);
}
std::shared_ptr<Material> SharedMaterialOf(const engine::Renderer& r) { return r.SharedMaterial(); }
void SetSharedMaterialOf(engine::Renderer& r, std::shared_ptr<Material> m) {
  r.SetSharedMaterial(std::move(m));
}

std::shared_ptr<Material> OwnMaterialOf(engine::Renderer& r) {
  r.GetMaterial();
  return r.SharedMaterial();
}
engine::Bounds WorldBoundsOf(const engine::Renderer& r) { return r.WorldBounds(); }

void SetSpriteOf(SpriteRenderer& r, std::shared_ptr<assets::Sprite> sprite) { r.sprite = std::move(sprite); }

void BindSpriteRenderer(js::ClassBuilder<SpriteRenderer>& c) {
  c.base<Component>()
      .method<&AddTo<SpriteRenderer>>("AddTo", {"sceneObject"})
      .extensionProperty<&OwnMaterialOf>("material")
      .extensionProperty<&WorldBoundsOf>("bounds")
      .doc("material", "This renderer's own copy of the shared material, made on first use")
      .doc("bounds", "The box around the sprite in the world")
      .extensionMethod<&SetSpriteOf>("SetSprite", {"sprite"})
      .fields()
      .extensionProperty<&SortingLayerName, &SetSortingLayerName>("sortingLayerName")
      .extensionProperty<&SharedMaterialOf, &SetSharedMaterialOf>("sharedMaterial")
      .doc("", "Draws a sprite on its object")
      .doc("AddTo", "Adds a sprite renderer to the scene object")
      .doc("SetSprite", "The sprite drawn; null draws nothing")
      .doc("color", "Multiplies the sprite's colours")
      .doc("flipX", "Mirrors the sprite left to right")
      .doc("flipY", "Mirrors the sprite top to bottom")
      .doc("sortingOrder", "The order within the sorting layer, lowest drawn first")
      .doc("sortingLayerName", "The sorting layer's name; a new name adds the layer")
      .doc("sharedMaterial",
           "The material shared with other renderers; the default sprite material when none is set");
}

std::string TextOf(const TextRenderer& t) { return t.Text(); }
void SetTextOf(TextRenderer& t, std::string text) { t.SetText(std::move(text)); }
int SizeOf(const TextRenderer& t) { return t.Style().pixelSize; }
void SetSizeOf(TextRenderer& t, int size) {
  if (size < 1 || size > 512)
    js::ThrowRangeError("a text size is 1 to 512 pixels, not " + std::to_string(size));
  TextStyle style = t.Style();
  style.pixelSize = size;
  t.SetStyle(std::move(style));
}
Color TextColorOf(const TextRenderer& t) { return t.Style().color; }
void SetTextColorOf(TextRenderer& t, Color color) {
  TextStyle style = t.Style();
  style.color = color;
  t.SetStyle(std::move(style));
}
float WidthOf(const TextRenderer& t) { return t.Layout().width; }
float HeightOf(const TextRenderer& t) { return t.Layout().height; }
int LinesOf(const TextRenderer& t) { return t.Layout().lines; }

void BindTextRenderer(js::ClassBuilder<TextRenderer>& c) {
  c.base<Component>()
      .method<&AddTo<TextRenderer>>("AddTo", {"sceneObject"})
      .extensionProperty<&TextOf, &SetTextOf>("text")
      .extensionProperty<&SizeOf, &SetSizeOf>("fontSize")
      .extensionProperty<&TextColorOf, &SetTextColorOf>("color")
      .extensionProperty<&WidthOf>("preferredWidth")
      .extensionProperty<&HeightOf>("preferredHeight")
      .extensionProperty<&LinesOf>("lineCount")
      .fields()
      .doc("", "Draws text on its object")
      .doc("AddTo", "Adds a text renderer to the scene object")
      .doc("text", "The text drawn")
      .doc("fontSize", "Pixels, 1 to 512")
      .doc("color", "The text's colour")
      .doc("preferredWidth", "The laid-out text's width")
      .doc("preferredHeight", "The laid-out text's height")
      .doc("lineCount", "The laid-out text's lines")
      .doc("sortingOrder", "The order within the sorting layer, lowest drawn first");
}

void SetClipOf(engine::AudioSource& s, std::shared_ptr<assets::AudioClip> clip) { s.clip = std::move(clip); }
double TimeOf(const engine::AudioSource& s) { return s.Time(); }

void BindAudioSource(js::ClassBuilder<engine::AudioSource>& c) {
  using engine::AudioSource;
  c.base<Component>()
      .method<&AddTo<AudioSource>>("AddTo", {"sceneObject"})
      .extensionMethod<&SetClipOf>("SetClip", {"clip"})
      .fields()
      .method<&AudioSource::Play>("Play")
      .method<&AudioSource::Stop>("Stop")
      .method<&AudioSource::Pause>("Pause")
      .method<&AudioSource::UnPause>("UnPause")
      .property<&AudioSource::IsPlaying>("isPlaying")
      .extensionProperty<&TimeOf>("time")
      .doc("", "Plays an audio clip through the host's mixer")
      .doc("AddTo", "Adds an audio source to the scene object")
      .doc("SetClip", "The clip played")
      .doc("volume", "0 to 1")
      .doc("pitch", "The playback speed; 0 holds the sound")
      .doc("loop", "Whether the clip starts again at its end")
      .doc("Play", "Plays the clip from its start")
      .doc("Stop", "Stops playing")
      .doc("Pause", "Holds the clip where it is")
      .doc("UnPause", "Plays on from where Pause held it")
      .doc("isPlaying", "Whether the clip plays; false from the frame after it ends")
      .doc("time", "Seconds played into the clip");
}

void BindAudioListener(js::ClassBuilder<engine::AudioListener>& c) {
  c.property<&engine::AudioListener::Volume, &engine::AudioListener::SetVolume>("volume")
      .doc("", "What every audio source is heard through")
      .doc("volume", "The master volume, 0 to 1");
}

}  // namespace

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
  js::AddType<engine::AudioSource>(registry, "Engine.AudioSource", &BindAudioSource);
  js::AddType<engine::AudioListener>(registry, "Engine.AudioListener", &BindAudioListener);
  RegisterPipelineTypes(registry);
}

}  // namespace keelson::render
