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
// Plain functions give the builder one address for each operation. Both operands are parameters,
// so a script calls it on the type, as in Vector2.Subtract(a, b), and gets a new value.
Vector2 SubtractVector2(Vector2 a, Vector2 b) { return a - b; }
Vector3 AddVector3(Vector3 a, Vector3 b) { return a + b; }
Vector3 SubtractVector3(Vector3 a, Vector3 b) { return a - b; }

// The argument names must match the C++ parameters in number and order. magnitude is bound to a
// getter alone, so it is computed from the components and cannot be assigned.
void BindVector2(ClassBuilder<Vector2>& c) {
  c.ctor<>()
      .ctor<float, float>({"x", "y"})
      .property<&Vector2::x>("x", "The x component")
      .property<&Vector2::y>("y", "The y component")
      .property<&Vector2::Magnitude>("magnitude", "The length")
      .method<&AddVector2>("Add", {"a", "b"}, "a + b")
      .method<&SubtractVector2>("Subtract", {"a", "b"}, "a - b")
      .doc("A 2D vector; scripts hold copies");
}

// Follows the same pattern as Vector2. Scale also lists both operands, so it returns a product and
// changes neither of them: (1, 2, 3) with (2, 2, 2) gives (2, 4, 6).
void BindVector3(ClassBuilder<Vector3>& c) {
  c.ctor<>()
      .ctor<float, float, float>({"x", "y", "z"})
      .property<&Vector3::x>("x", "The x component")
      .property<&Vector3::y>("y", "The y component")
      .property<&Vector3::z>("z", "The z component")
      .property<&Vector3::Magnitude>("magnitude", "The length")
      .method<&AddVector3>("Add", {"a", "b"}, "a + b")
      .method<&SubtractVector3>("Subtract", {"a", "b"}, "a - b")
      .method<&Vector3::Scale>("Scale", {"a", "b"}, "a and b multiplied component by component")
      .doc("A 3D vector; scripts hold copies");
}

// The constructors differ in their number of arguments, which is enough to tell them apart: three
// floats leave alpha to Color's own default, and four set it.
void BindColor(ClassBuilder<Color>& c) {
  c.ctor<>()
      .ctor<float, float, float>({"r", "g", "b"})
      .ctor<float, float, float, float>({"r", "g", "b", "a"})
      .property<&Color::r>("r", "Red")
      .property<&Color::g>("g", "Green")
      .property<&Color::b>("b", "Blue")
      .property<&Color::a>("a", "Alpha: 0 transparent, 1 opaque")
      .doc("A colour of four components from 0 to 1; alpha 1 unless given");
}

// ---- scene objects, transforms, components

// A transform is held by weak handle, as scene objects are: using one whose scene object is gone
// fails clearly.
void BindTransform(ClassBuilder<engine::Transform>& c) {
  using engine::Transform;
  // A property bound to two functions can be read and written; one bound to a single function can
  // only be read, as lossyScale, parent and sceneObject are. Since a read gives a copy,
  // `t.position.x = 5` changes only that copy. To move the object, change the copy and assign it
  // back to position.
  c.property<&Transform::LocalPosition, &Transform::SetLocalPosition>("localPosition",
                                                                      "The position relative to the parent")
      .property<&Transform::Position, &Transform::SetPosition>("position", "The position in the world")
      .property<&Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles>(
          "localEulerAngles", "The rotation relative to the parent, Euler angles in degrees")
      .property<&Transform::EulerAngles, &Transform::SetEulerAngles>(
          "eulerAngles", "The rotation in the world, Euler angles in degrees")
      .property<&Transform::LocalScale, &Transform::SetLocalScale>("localScale",
                                                                   "The scale relative to the parent")
      .property<&Transform::LossyScale>("lossyScale",
                                        "The scale in the world, as far as a vector can tell it")
      .property<&Transform::Parent>("parent", "The parent's transform, or null at a root")
      .property<&Transform::Owner>("sceneObject", "The scene object it belongs to")
      .doc("Position, rotation (Euler degrees) and scale relative to the parent, and their world values");
}

// Returns a reference because there is always a new object to give back. Find, below, returns a
// pointer because no object may match, and script then sees null.
SceneObject& CreateSceneObject(std::string name) { return SceneObject::Create(std::move(name)); }
SceneObject* FindSceneObject(std::string name) { return SceneObject::Find(name); }
engine::Transform& TransformOf(SceneObject& object) { return object.GetTransform(); }
// Null for an object at the root, which script sees as null.
SceneObject* ParentOf(const SceneObject& object) { return object.Parent(); }
// The parent is a pointer so that script can pass null, which moves the object to the root.
void SetParent(SceneObject& object, SceneObject* parent) { object.SetParent(parent); }
// Narrowed to the same type that ChildAt takes as its index, so a script can loop from 0 to
// childCount - 1.
uint32_t ChildCount(const SceneObject& object) { return static_cast<uint32_t>(object.Children().size()); }
SceneObject* ChildAt(const SceneObject& object, uint32_t index) {
  // The index is unsigned, so one comparison covers every bad value. With 3 children, 0 to 2 pass
  // and 3 is refused with a message naming the object and its count. The check has to leave by an
  // exception, because the indexing below it tests nothing.
  if (index >= object.Children().size())
    ThrowRangeError("index " + std::to_string(index) + " is out of range; " + object.Name() + " has " +
                    std::to_string(object.Children().size()) + " children");
  return object.Children()[index];
}
uint32_t ComponentCount(const SceneObject& object) {
  return static_cast<uint32_t>(object.Components().size());
}
Component* ComponentAt(const SceneObject& object, uint32_t index) {
  // The same rule as in ChildAt; an object with no components refuses every index, 0 included.
  if (index >= object.Components().size())
    ThrowRangeError("index " + std::to_string(index) + " is out of range; " + object.Name() + " has " +
                    std::to_string(object.Components().size()) + " components");
  // The scene object keeps ownership and only lends the pointer. Script holds the component by
  // weak handle, so it does not keep the component alive.
  return object.Components()[index].get();
}
// The object is not gone when this returns: destruction comes at the end of the frame, so a script
// can still reach it until then.
void DestroySceneObject(SceneObject& object) { object.Destroy(); }

// Three forms of binding are mixed here. Member functions are bound directly. Free functions that
// take no object, Create and Find, are called on the type itself. Free functions bound as
// extensions take the object as their first parameter, and that parameter is left out of the name
// list: SetParent(object, parent) lists only "parent". A new extension must keep the object first.
void BindSceneObject(ClassBuilder<SceneObject>& c) {
  c.method<&CreateSceneObject>("Create", {"name"}, "A new active object at the root of the active scene")
      .method<&FindSceneObject>("Find", {"name"},
                                "The first active object of that name in the loaded scenes, or null")
      .property<&SceneObject::Name, &SceneObject::SetName>("name", "The object's name")
      .property<&SceneObject::ActiveSelf>("activeSelf", "Its own active flag")
      .property<&SceneObject::ActiveInHierarchy>("activeInHierarchy",
                                                 "Whether it and every parent are active")
      .method<&SceneObject::SetActive>("SetActive", {"active"}, "Sets its own active flag")
      .property<&SceneObject::Layer, &SceneObject::SetLayer>("layer", "The layer cameras cull by")
      .extensionMethod<&SetParent>("SetParent", {"parent"}, "Moves it under parent, or to the root for null")
      .extensionMethod<&ChildAt>("GetChild", {"index"}, "The child at index; an index out of range throws")
      .extensionMethod<&ComponentAt>("GetComponentAt", {"index"},
                                     "The component at index; an index out of range throws")
      .method<&SceneObject::MarkSurviveSceneChanges>(
          "MarkSurviveSceneChanges", {}, "Moves its root to the scene that scene changes never unload")
      .extensionMethod<&DestroySceneObject>(
          "Destroy", {}, "Destroys it, its children and components at the end of the frame")
      .extensionProperty<&TransformOf>("transform", "Its transform")
      .extensionProperty<&ParentOf>("parent", "The parent, or null at the root")
      .extensionProperty<&ChildCount>("childCount", "The children")
      .extensionProperty<&ComponentCount>("componentCount", "The components")
      .doc("A node of a scene with a transform and components; held by weak handle");
}

// The owner comes as a reference, so this pointer is not null.
SceneObject* OwnerOf(const Component& component) { return &component.Owner(); }
// Ends this component only; its scene object and the other components on it stay.
void DestroyComponent(Component& component) { component.Destroy(); }

void BindComponent(ClassBuilder<Component>& c) {
  // The two flags can differ: a component that is enabled on an inactive object reads true for
  // enabled and false for isActiveAndEnabled. Only the first can be written.
  c.property<&Component::Enabled, &Component::SetEnabled>("enabled", "Whether the component runs")
      .property<&Component::IsActiveAndEnabled>("isActiveAndEnabled",
                                                "Enabled, on an object active in its hierarchy")
      .extensionMethod<&DestroyComponent>("Destroy", {},
                                          "Destroys this component alone, at the end of the frame")
      .extensionProperty<&OwnerOf>("sceneObject", "The scene object it is on")
      .doc("Behaviour attached to a scene object; held by weak handle");
}

// ---- time, preferences, application, debug log

// Frame counts stay far below 2^53: scripts get a number, not a BigInt.
double FrameCount() { return static_cast<double>(engine::Time::FrameCount()); }

// Every entry is a reading taken without an object, so scripts use the type itself, as in
// Time.deltaTime. timeScale is the only one with a setter. It affects the scaled readings,
// deltaTime and time, so code that must go on while the game is stopped at 0 should read
// unscaledDeltaTime or realtimeSinceStartup.
void BindTime(ClassBuilder<engine::Time>& c) {
  c.property<&FrameCount>("frameCount", "Frames completed since the engine started")
      .property<&engine::Time::DeltaTime>("deltaTime", "Game seconds the last frame took (scaled)")
      .property<&engine::Time::UnscaledDeltaTime>("unscaledDeltaTime",
                                                  "Seconds the last frame took, not scaled")
      .property<&engine::Time::TimeScale, &engine::Time::SetTimeScale>(
          "timeScale", "How fast game time runs: 1 normal, 0 stopped")
      .property<&engine::Time::GameTime>("time",
                                         "Game seconds since start at the beginning of this frame (scaled)")
      .property<&engine::Time::RealtimeSinceStartup>("realtimeSinceStartup",
                                                     "Wall-clock seconds since the engine started")
      .doc("The running engine's frame and clock readings");
}

// A name paired with a value makes that argument optional: GetInt("lives") means GetInt("lives",
// 0). Each default is written in the type its getter takes, hence int32_t{0} and 0.0f. A value is
// found only under the type it was stored with: after SetInt("n", 5), GetString("n") gives the
// default although HasKey("n") is true.
void BindPreferences(ClassBuilder<engine::Preferences>& c) {
  using engine::Preferences;
  c.method<&Preferences::SetString>("SetString", {"key", "value"},
                                    "Stores the text under key; the write is durable when it returns")
      .method<&Preferences::GetString>(
          "GetString", {"key", {"defaultValue", std::string()}},
          "The text under key; defaultValue (or empty) when there is none or it is of another type")
      .method<&Preferences::SetInt>("SetInt", {"key", "value"}, "Stores the integer under key")
      .method<&Preferences::GetInt>(
          "GetInt", {"key", {"defaultValue", int32_t{0}}},
          "The integer under key; defaultValue (or 0) when there is none or it is of another type")
      .method<&Preferences::SetFloat>("SetFloat", {"key", "value"}, "Stores the number under key")
      .method<&Preferences::GetFloat>(
          "GetFloat", {"key", {"defaultValue", 0.0f}},
          "The number under key; defaultValue (or 0) when there is none or it is of another type")
      .method<&Preferences::HasKey>("HasKey", {"key"}, "Whether a value is stored under key")
      .method<&Preferences::DeleteKey>("DeleteKey", {"key"}, "Removes the value under key")
      .method<&Preferences::DeleteAll>("DeleteAll", {}, "Removes every value")
      .method<&Preferences::Save>("Save", {},
                                  "Folds the store's log into its file; writes are durable without it")
      .doc("Stored preferences: strings, integers and floats by key, kept across runs");
}

// The engine returns a filesystem path, which is turned into text here so that scripts receive a
// plain string.
std::string DataPath() { return engine::Application::DataPath().string(); }
// Kept apart from DataPath, which is the application's own data; this is the folder for what the
// game writes and wants to find again.
std::string PersistentDataPath() { return engine::Application::PersistentDataPath().string(); }
// A copy: the game reads its own single-dash switches ("-harbor HOST:PORT") but cannot change them.
std::vector<std::string> CommandLineArgs() { return engine::Application::CommandLineArgs(); }

void BindApplication(ClassBuilder<engine::Application>& c) {
  using engine::Application;
  // Quit() means Quit(0). It does not stop the calling script: the statements after it still run,
  // and the game ends after the frame.
  c.method<&Application::Quit>("Quit", {{"exitCode", 0}},
                               "Ends the game after this frame; every component's quit hook runs")
      .property<&Application::PlatformName>("platform", "The platform as the engine names it")
      .property<&Application::Version>("version", "The application's version")
      .property<&Application::IsEditor>("isEditor", "Whether the host runs in development mode (--editor)")
      .property<&DataPath>("dataPath", "The application's data folder")
      .property<&PersistentDataPath>("persistentDataPath", "The folder the application writes what it keeps")
      .property<&CommandLineArgs>("commandLineArgs", "A copy of the command line's arguments")
      .doc("The running application: its platform, version, folders and command line");
}

// The engine log from script; distinct from the script's console only in its name.
struct Debug {
  // The struct has only static functions and no state. It exists to give the registry a C++ type
  // to bind, so scripts call Debug.Log without an object.
  static void Log(std::string message) { engine::EngineLog::Info(message); }
  static void LogWarning(std::string message) { engine::EngineLog::Warning(message); }
  static void LogError(std::string message) { engine::EngineLog::Error(message); }
};

// Each method takes a string, and its name alone decides the level of the line in the engine's
// log.
void BindDebug(ClassBuilder<Debug>& c) {
  c.method<&Debug::Log>("Log", {"message"}, "An information line")
      .method<&Debug::LogWarning>("LogWarning", {"message"}, "A warning")
      .method<&Debug::LogError>("LogError", {"message"}, "An error")
      .doc("The engine's log");
}

}  // namespace

// The one function here that other code calls; it ties each C++ type to its script name and to the
// function that describes it. SceneObject's binder refers to Transform and Transform's refers back
// to SceneObject, so no order of these calls could put every type before its users. A new type
// needs both a binder above and a line here; without the line, scripts do not see it.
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
