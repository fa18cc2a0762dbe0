// The engine layer as scripts see it. Vectors and colours are values: a script reads copies and
// writes whole values back (`t.position = v`). Scene objects and components are held by weak handle;
// a transform is reached through its scene object's handle, so every use of a transform whose scene
// object has been destroyed fails clearly instead of touching freed memory.
#include "platform/jsrt/engine_bindings.h"

#include <optional>
#include <string>

#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/math.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"
#include "platform/jsrt/binding.h"

namespace keelson::js {
namespace {

using engine::Color;
using engine::Component;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// ---- values

Vector2 AddVector2(Vector2 a, Vector2 b) { return a + b; }
Vector2 SubtractVector2(Vector2 a, Vector2 b) { return a - b; }
Vector3 AddVector3(Vector3 a, Vector3 b) { return a + b; }
Vector3 SubtractVector3(Vector3 a, Vector3 b) { return a - b; }

void BindVector2(ClassBuilder<Vector2>& c) {
  c.ctor<>()
      .ctor<float, float>({"x", "y"})
      .property<&Vector2::x>("x")
      .property<&Vector2::y>("y")
      .property<&Vector2::Magnitude>("magnitude")
      .method<&AddVector2>("Add", {"a", "b"})
      .method<&SubtractVector2>("Subtract", {"a", "b"})
      .doc("", "A 2D vector; scripts hold copies")
      .doc("x", "The x component")
      .doc("y", "The y component")
      .doc("magnitude", "The length")
      .doc("Add", "a + b")
      .doc("Subtract", "a - b");
}

void BindVector3(ClassBuilder<Vector3>& c) {
  c.ctor<>()
      .ctor<float, float, float>({"x", "y", "z"})
      .property<&Vector3::x>("x")
      .property<&Vector3::y>("y")
      .property<&Vector3::z>("z")
      .property<&Vector3::Magnitude>("magnitude")
      .method<&AddVector3>("Add", {"a", "b"})
      .method<&SubtractVector3>("Subtract", {"a", "b"})
      .method<&Vector3::Scale>("Scale", {"a", "b"})
      .doc("", "A 3D vector; scripts hold copies")
      .doc("x", "The x component")
      .doc("y", "The y component")
      .doc("z", "The z component")
      .doc("magnitude", "The length")
      .doc("Add", "a + b")
      .doc("Subtract", "a - b")
      .doc("Scale", "a and b multiplied component by component");
}

void BindColor(ClassBuilder<Color>& c) {
  c.ctor<>()
      .ctor<float, float, float>({"r", "g", "b"})
      .ctor<float, float, float, float>({"r", "g", "b", "a"})
      .property<&Color::r>("r")
      .property<&Color::g>("g")
      .property<&Color::b>("b")
      .property<&Color::a>("a")
      .doc("", "A colour of four components from 0 to 1; alpha 1 unless given")
      .doc("r", "Red")
      .doc("g", "Green")
      .doc("b", "Blue")
      .doc("a", "Alpha: 0 transparent, 1 opaque");
}

// ---- scene objects, transforms, components

// A transform is held by weak handle, as scene objects are: using one whose scene object is gone
// fails clearly.
void BindTransform(ClassBuilder<engine::Transform>& c) {
  using engine::Transform;
  c.property<&Transform::LocalPosition, &Transform::SetLocalPosition>("localPosition")
      .property<&Transform::Position, &Transform::SetPosition>("position")
      .property<&Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles>("localEulerAngles")
      .property<&Transform::EulerAngles, &Transform::SetEulerAngles>("eulerAngles")
      .property<&Transform::LocalScale, &Transform::SetLocalScale>("localScale")
      .property<&Transform::LossyScale>("lossyScale")
      .property<&Transform::Parent>("parent")
      .property<&Transform::Owner>("sceneObject")
      .doc("", "Position, rotation (Euler degrees) and scale relative to the parent, and their world values")
      .doc("localPosition", "The position relative to the parent")
      .doc("position", "The position in the world")
      .doc("localEulerAngles", "The rotation relative to the parent, Euler angles in degrees")
      .doc("eulerAngles", "The rotation in the world, Euler angles in degrees")
      .doc("localScale", "The scale relative to the parent")
      .doc("lossyScale", "The scale in the world, as far as a vector can tell it")
      .doc("parent", "The parent's transform, or null at a root")
      .doc("sceneObject", "The scene object it belongs to");
}

SceneObject& CreateSceneObject(std::string name) { return SceneObject::Create(std::move(name)); }
SceneObject* FindSceneObject(std::string name) { return SceneObject::Find(name); }
engine::Transform& TransformOf(SceneObject& object) { return object.GetTransform(); }
SceneObject* ParentOf(const SceneObject& object) { return object.Parent(); }
void SetParent(SceneObject& object, SceneObject* parent) { object.SetParent(parent); }
uint32_t ChildCount(const SceneObject& object) { return static_cast<uint32_t>(object.Children().size()); }
SceneObject* ChildAt(const SceneObject& object, uint32_t index) {
  if (index >= object.Children().size())
    ThrowRangeError("index " + std::to_string(index) + " is out of range; " + object.Name() + " has " +
                    std::to_string(object.Children().size()) + " children");
  return object.Children()[index];
}
uint32_t ComponentCount(const SceneObject& object) {
  return static_cast<uint32_t>(object.Components().size());
}
Component* ComponentAt(const SceneObject& object, uint32_t index) {
  if (index >= object.Components().size())
    ThrowRangeError("index " + std::to_string(index) + " is out of range; " + object.Name() + " has " +
                    std::to_string(object.Components().size()) + " components");
  return object.Components()[index].get();
}
void DestroySceneObject(SceneObject& object) { object.Destroy(); }

void BindSceneObject(ClassBuilder<SceneObject>& c) {
  c.method<&CreateSceneObject>("Create", {"name"})
      .method<&FindSceneObject>("Find", {"name"})
      .property<&SceneObject::Name, &SceneObject::SetName>("name")
      .property<&SceneObject::ActiveSelf>("activeSelf")
      .property<&SceneObject::ActiveInHierarchy>("activeInHierarchy")
      .method<&SceneObject::SetActive>("SetActive", {"active"})
      .property<&SceneObject::Layer, &SceneObject::SetLayer>("layer")
      .extensionMethod<&SetParent>("SetParent", {"parent"})
      .extensionMethod<&ChildAt>("GetChild", {"index"})
      .extensionMethod<&ComponentAt>("GetComponentAt", {"index"})
      .method<&SceneObject::MarkSurviveSceneChanges>("MarkSurviveSceneChanges")
      .extensionMethod<&DestroySceneObject>("Destroy")
      .extensionProperty<&TransformOf>("transform")
      .extensionProperty<&ParentOf>("parent")
      .extensionProperty<&ChildCount>("childCount")
      .extensionProperty<&ComponentCount>("componentCount")
      .doc("", "A node of a scene with a transform and components; held by weak handle")
      .doc("Create", "A new active object at the root of the active scene")
      .doc("Find", "The first active object of that name in the loaded scenes, or null")
      .doc("Destroy", "Destroys it, its children and components at the end of the frame")
      .doc("MarkSurviveSceneChanges", "Moves its root to the scene that scene changes never unload")
      .doc("name", "The object's name")
      .doc("activeSelf", "Its own active flag")
      .doc("activeInHierarchy", "Whether it and every parent are active")
      .doc("SetActive", "Sets its own active flag")
      .doc("layer", "The layer cameras cull by")
      .doc("SetParent", "Moves it under parent, or to the root for null")
      .doc("GetChild", "The child at index; an index out of range throws")
      .doc("GetComponentAt", "The component at index; an index out of range throws")
      .doc("transform", "Its transform")
      .doc("parent", "The parent, or null at the root")
      .doc("childCount", "The children")
      .doc("componentCount", "The components");
}

SceneObject* OwnerOf(const Component& component) { return &component.Owner(); }
void DestroyComponent(Component& component) { component.Destroy(); }

void BindComponent(ClassBuilder<Component>& c) {
  c.property<&Component::Enabled, &Component::SetEnabled>("enabled")
      .property<&Component::IsActiveAndEnabled>("isActiveAndEnabled")
      .extensionMethod<&DestroyComponent>("Destroy")
      .extensionProperty<&OwnerOf>("sceneObject")
      .doc("", "Behaviour attached to a scene object; held by weak handle")
      .doc("Destroy", "Destroys this component alone, at the end of the frame")
      .doc("enabled", "Whether the component runs")
      .doc("isActiveAndEnabled", "Enabled, on an object active in its hierarchy")
      .doc("sceneObject", "The scene object it is on");
}

// ---- time, preferences, application, debug log

// Frame counts stay far below 2^53: scripts get a number, not a BigInt.
double FrameCount() { return static_cast<double>(engine::Time::FrameCount()); }

void BindTime(ClassBuilder<engine::Time>& c) {
  c.property<&FrameCount>("frameCount")
      .property<&engine::Time::DeltaTime>("deltaTime")
      .property<&engine::Time::UnscaledDeltaTime>("unscaledDeltaTime")
      .property<&engine::Time::TimeScale, &engine::Time::SetTimeScale>("timeScale")
      .property<&engine::Time::GameTime>("time")
      .property<&engine::Time::RealtimeSinceStartup>("realtimeSinceStartup")
      .doc("", "The running engine's frame and clock readings")
      .doc("frameCount", "Frames completed since the engine started")
      .doc("deltaTime", "Game seconds the last frame took (scaled)")
      .doc("unscaledDeltaTime", "Seconds the last frame took, not scaled")
      .doc("timeScale", "How fast game time runs: 1 normal, 0 stopped")
      .doc("time", "Game seconds since start at the beginning of this frame (scaled)")
      .doc("realtimeSinceStartup", "Wall-clock seconds since the engine started");
}

void BindPreferences(ClassBuilder<engine::Preferences>& c) {
  using engine::Preferences;
  c.method<&Preferences::SetString>("SetString", {"key", "value"})
      .method<&Preferences::GetString>("GetString", {"key", {"defaultValue", std::string()}})
      .method<&Preferences::SetInt>("SetInt", {"key", "value"})
      .method<&Preferences::GetInt>("GetInt", {"key", {"defaultValue", int32_t{0}}})
      .method<&Preferences::SetFloat>("SetFloat", {"key", "value"})
      .method<&Preferences::GetFloat>("GetFloat", {"key", {"defaultValue", 0.0f}})
      .method<&Preferences::HasKey>("HasKey", {"key"})
      .method<&Preferences::DeleteKey>("DeleteKey", {"key"})
      .method<&Preferences::DeleteAll>("DeleteAll")
      .method<&Preferences::Save>("Save")
      .doc("", "Stored preferences: strings, integers and floats by key, kept across runs")
      .doc("SetString", "Stores the text under key; the write is durable when it returns")
      .doc("GetString",
           "The text under key; defaultValue (or empty) when there is none or it is of another type")
      .doc("SetInt", "Stores the integer under key")
      .doc("GetInt", "The integer under key; defaultValue (or 0) when there is none or it is of another type")
      .doc("SetFloat", "Stores the number under key")
      .doc("GetFloat",
           "The number under key; defaultValue (or 0) when there is none or it is of another type")
      .doc("HasKey", "Whether a value is stored under key")
      .doc("DeleteKey", "Removes the value under key")
      .doc("DeleteAll", "Removes every value")
      .doc("Save", "Folds the store's log into its file; writes are durable without it");
}

std::string DataPath() { return engine::Application::DataPath().string(); }
std::string PersistentDataPath() { return engine::Application::PersistentDataPath().string(); }
// A copy: the game reads its own single-dash switches ("-harbor HOST:PORT") but cannot change them.
std::vector<std::string> CommandLineArgs() { return engine::Application::CommandLineArgs(); }

void BindApplication(ClassBuilder<engine::Application>& c) {
  using engine::Application;
  c.method<&Application::Quit>("Quit", {{"exitCode", 0}})
      .property<&Application::PlatformName>("platform")
      .property<&Application::Version>("version")
      .property<&Application::IsEditor>("isEditor")
      .property<&DataPath>("dataPath")
      .property<&PersistentDataPath>("persistentDataPath")
      .property<&CommandLineArgs>("commandLineArgs")
      .doc("", "The running application: its platform, version, folders and command line")
      .doc("Quit", "Ends the game after this frame; every component's quit hook runs")
      .doc("platform", "The platform as the engine names it")
      .doc("version", "The application's version")
      .doc("isEditor", "Whether the host runs in development mode (--editor)")
      .doc("dataPath", "The application's data folder")
      .doc("persistentDataPath", "The folder the application writes what it keeps")
      .doc("commandLineArgs", "A copy of the command line's arguments");
}

// The engine log from script; distinct from the script's console only in its name.
struct Debug {
  static void Log(std::string message) { engine::EngineLog::Info(message); }
  static void LogWarning(std::string message) { engine::EngineLog::Warning(message); }
  static void LogError(std::string message) { engine::EngineLog::Error(message); }
};

void BindDebug(ClassBuilder<Debug>& c) {
  c.method<&Debug::Log>("Log", {"message"})
      .method<&Debug::LogWarning>("LogWarning", {"message"})
      .method<&Debug::LogError>("LogError", {"message"})
      .doc("", "The engine's log")
      .doc("Log", "An information line")
      .doc("LogWarning", "A warning")
      .doc("LogError", "An error");
}

}  // namespace

void RegisterEngineTypes(TypeRegistry& registry) {
  AddType<Vector2>(registry, "Engine.Vector2", &BindVector2);
  AddType<Vector3>(registry, "Engine.Vector3", &BindVector3);
  AddType<Color>(registry, "Engine.Color", &BindColor);
  AddType<SceneObject>(registry, "Engine.SceneObject", &BindSceneObject);
  AddType<engine::Transform>(registry, "Engine.Transform", &BindTransform);
  AddType<Component>(registry, "Engine.Component", &BindComponent);
  AddType<engine::Time>(registry, "Engine.Time", &BindTime);
  AddType<engine::Preferences>(registry, "Engine.Preferences", &BindPreferences);
  AddType<engine::Application>(registry, "Engine.Application", &BindApplication);
  AddType<Debug>(registry, "Engine.Debug", &BindDebug);
}

}  // namespace keelson::js
