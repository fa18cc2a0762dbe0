// The world components as scripts see them. Listener ids cross as numbers, as the UI's do. Each
// component has AddTo, as the engine's components do: a component is made on a scene object, never
// alone.
#include "world/bindings.h"

#include <tuple>

#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_array.h"
#include "world/boat/boat_controller.h"
#include "world/boat/player_controller.h"
#include "world/camera/camera_follow.h"
#include "world/camera/camera_manager.h"
#include "world/joystick/joystick_module.h"
#include "world/nav/nav_manager.h"
#include "world/nav/nav_tile_map.h"
#include "world/weather/weather_manager.h"

namespace keelson::js {
// Lets a list of ranges cross to script as an array. A specialization has to be declared before
// the first use that would instantiate it, so these two stand ahead of the binders.
template <>
struct Convert<std::vector<NavTileMap::Range>> : VectorAsArray<NavTileMap::Range> {};
// The elements are shared pointers, so an array of tiles shares ownership of the tiles and does
// not duplicate them.
template <>
struct Convert<std::vector<std::shared_ptr<tilemap::Tile>>> : VectorAsArray<std::shared_ptr<tilemap::Tile>> {};
}  // namespace keelson::js

namespace keelson::world {
namespace {

// A factory in place of a constructor: the module comes from JoystickModule::Create, and the
// script's object shares ownership of it.
std::shared_ptr<JoystickModule> MakeJoystick(ui::Component& mainView) {
  return JoystickModule::Create(mainView);
}
// Script numbers are doubles, which hold whole numbers exactly up to 2^53 (9007199254740992); an
// id below that comes back unchanged in RemoveListener.
double AddListener(const JoystickEvent& e, ui::EventListener listener) {
  return static_cast<double>(e.Add(std::move(listener)));
}
// Expects a number that Add answered. The cast drops a fraction, so 3.7 would name listener 3.
void RemoveListener(const JoystickEvent& e, double id) { e.Remove(static_cast<uint64_t>(id)); }

// The texts here are what a script author reads, so a change in the module's behaviour has to be
// carried into them by hand.
void BindJoystickModule(js::ClassBuilder<JoystickModule>& c) {
  c.factory<&MakeJoystick>({"mainView"})
      .method<&JoystickModule::Trigger>("Trigger", {"context"},
                                        "Starts a drag from a touch that began elsewhere")
      .property<&JoystickModule::onMove>("onMove",
                                         "Heard while dragging, with the angle in degrees (0 right, 90 down)")
      .property<&JoystickModule::onEnd>("onEnd", "Heard once when the finger lifts")
      .property<&JoystickModule::radius>("radius",
                                         "How far the knob reaches from the touch-down point, in UI units")
      .doc(
          "A virtual joystick on a UI component with the children joystick (holding thumb), "
          "joystick_touch and joystick_center");
}

// Add and Remove are bound through the free functions above, because the event's own calls work
// with 64-bit ids, not script numbers.
void BindJoystickEvent(js::ClassBuilder<JoystickEvent>& c) {
  c.property<&JoystickEvent::Type>("type", "The event's name")
      .extensionMethod<&AddListener>("Add", {{"listener", js::Params{"context"}}},
                                     "Adds a listener; answers its id for Remove")
      .extensionMethod<&RemoveListener>("Remove", {"id"}, "Removes the listener with that id")
      .doc("One event of a joystick");
}

// Bound although it adds no members, so that script has a type for the component; what it offers
// comes from the engine's component base.
void BindJoyStick(js::ClassBuilder<JoyStick>& c) {
  c.base<engine::Component>().doc("The joystick's scene component; it does nothing of its own");
}

// One template serves the components that scripts may add themselves. The pointer is to the
// component AddComponent answered by reference, so it is not null, and the caller does not own it.
template <class T>
T* AddTo(engine::SceneObject& object) {
  return &object.AddComponent<T>();
}

using SailList = std::vector<engine::Handle<engine::Transform>>;

// The boat's own list, live: a push from script reaches the next SetSailAngle. It follows the boat's
// weak handle, as other live lists do.
js::LiveArray<engine::Handle<engine::Transform>> SailsOf(const BoatController& boat) {
  // The closures below may outlive this call and the boat, so they hold the handle and not the
  // reference passed in.
  const engine::Handle<BoatController> handle = engine::HandleOf(boat);
  // Both the reader and the writer go through this one lookup, so each access finds the boat
  // afresh and meets the same check.
  const auto list = [handle]() -> SailList& {
    BoatController* owner = handle.Get();
    // Reached when script kept the array after the boat was gone; an exception takes the place of
    // a dead reference.
    if (!owner) throw std::runtime_error("transSail: its BoatController has been destroyed");
    return owner->transSail;
  };
  // The reader answers a copy, since a lambda without a stated return type drops the reference;
  // the writer replaces the whole list. A change made to the reader's result therefore takes
  // effect once the writer hands it back.
  return {[list] { return list(); }, [list](SailList sails) { list() = std::move(sails); }};
}
// Assigning transSail from script replaces the boat's list as a whole. The argument is taken by
// value, so its items can be moved out.
void SetSails(BoatController& boat, js::ScriptArray<engine::Handle<engine::Transform>> sails) {
  boat.transSail = std::move(sails.items);
}

// transSail is bound by hand through SailsOf and SetSails to give script the live list. Its text
// comes from the first entry of kFields, so the index 0 has to change if another field is put
// ahead of it.
void BindBoatController(js::ClassBuilder<BoatController>& c) {
  c.base<engine::Component>()
      .method<&AddTo<BoatController>>("AddTo", {"sceneObject"},
                                      "Adds a boat to the scene object; its first child is the hull")
      .method<&BoatController::SetBattleShader>("SetBattleShader", {},
                                                "Shows every mesh below the hull with \"KS/battelCharactor\"")
      .method<&BoatController::recoverShader>("recoverShader", {},
                                              "Shows every mesh below the hull with \"KS/MainCharactor\"")
      .method<&BoatController::SetAngle>("SetAngle", {"angle"},
                                         "Turns the hull to -angle degrees in the picture plane")
      .method<&BoatController::SetSailAngle>("SetSailAngle", {"angle"},
                                             "Turns every sail to its base angles less angle degrees on z")
      .extensionProperty<&SailsOf, &SetSails>("transSail", std::get<0>(BoatController::kFields).doc)
      .doc("The player's boat: the hull (its object's first child), the sails and the model's shader");
}

// Init looks for the boat on the same object, so a script adds the BoatController first, then this
// component, then calls Init before steering. The three callbacks are plain properties that each
// take one name, so assigning a second function replaces the first.
void BindPlayerController(js::ClassBuilder<PlayerController>& c) {
  c.base<engine::Component>()
      .method<&AddTo<PlayerController>>("AddTo", {"sceneObject"},
                                        "Adds a player controller to the scene object")
      .method<&PlayerController::Init>(
          "Init", {}, "Finds the boat on the same object and enables the object's 2D collider")
      .method<&PlayerController::SetAngle>("SetAngle", {"angle"}, "The boat's SetAngle; nothing before Init")
      .method<&PlayerController::SetSailAngle>("SetSailAngle", {"angle"},
                                               "The boat's SetSailAngle; nothing before Init")
      .property<&PlayerController::JsOnPlayerEnter>(
          "JsOnPlayerEnter", js::Params{"name"},
          "Called with the other object's name when a trigger is entered")
      .property<&PlayerController::JsOnPlayerExit>(
          "JsOnPlayerExit", js::Params{"name"}, "Called with the other object's name when a trigger is left")
      .property<&PlayerController::JsOnPlayerCollision>(
          "JsOnPlayerCollision", js::Params{"name"},
          "Called with the other object's name when a collision begins")
      .doc("The boat's contacts for the script, and its angle calls");
}

// The target can be set from script at any moment, and passing null is the way to stop, so no
// separate call for that is bound.
void BindCameraFollow(js::ClassBuilder<CameraFollow>& c) {
  c.base<engine::Component>()
      .method<&AddTo<CameraFollow>>("AddTo", {"sceneObject"}, "Adds a follower to a camera's scene object")
      .method<&CameraFollow::SetTarget>("SetTarget", {"player"},
                                        "Follows that object from now on; null stops")
      .fields()
      .doc(
          "A camera that follows its target after every update of the frame; at start it stacks the world "
          "camera and its own on the base camera and follows the object \"Player\"");
}

// No AddTo is bound: script reaches the manager through Instance, which keeps it from adding a
// second one by this route.
void BindCameraManager(js::ClassBuilder<CameraManager>& c) {
  c.base<engine::Component>()
      .property<&CameraManager::Instance>(
          "Instance", "The one manager: the one in the scene, else one made without a camera")
      .method<&CameraManager::AddCameraToStack>("AddCameraToStack", {"overlayCamera"},
                                                "Makes the camera an overlay and puts it at the front of the "
                                                "base camera's stack; null does nothing")
      .doc("The owner of the base camera and its stack; it sits on the base camera's object");
}

// Like the camera manager it has no AddTo and is reached through Instance. Startup is bound so
// that a script can choose when that first use happens, for example before play begins.
void BindWeatherManager(js::ClassBuilder<WeatherManager>& c) {
  c.base<engine::Component>()
      .property<&WeatherManager::Instance>("Instance", "The one weather manager, made on first use")
      .method<&WeatherManager::Startup>("Startup", {}, "Does nothing: brings the manager into being at a chosen moment")
      .method<&WeatherManager::DestroySelf>("DestroySelf", {}, "Destroys the manager's object at the end of the frame")
      .method<&WeatherManager::SetWeather>("SetWeather", {"type"},
                                           "1 rain, 2 heavy rain, 3 snow, 4 heavy snow, any other number clear: "
                                           "shows that weather's effect alone and fades the global lights to "
                                           "its colours over 2 seconds")
      .fields()
      .doc("The weather: four effect objects shown one at a time, and the two global lights fading with them");
}

// Has no engine component as its base, unlike most types here, so it offers neither AddTo nor the
// component members. A failed search is told by the path's status, which a script should read
// before the corners.
void BindNavManager(js::ClassBuilder<NavManager>& c) {
  c.method<&NavManager::GetPath>("GetPath", {"startPos", "endPos"},
                                 "A new path from startPos to endPos over every area type; read its status and "
                                 "corners (invalid, without corners, when there is no mesh or a point is off it)")
      .doc("Paths between world points over the navigation meshes of the loaded scenes");
}

// InitData and SetTileData both work from the base tile, so it has to be set before either is
// called.
void BindNavTileMap(js::ClassBuilder<NavTileMap>& c) {
  c.base<engine::Component>()
      .method<&AddTo<NavTileMap>>("AddTo", {"sceneObject"}, "Adds a tile map painter to the scene object")
      .fields()
      .method<&NavTileMap::InitData>("InitData", {"width", "height"},
                                     "Makes six tiles of the base tile's sprite in random tints, then fills the "
                                     "cells (x, y) with x below height and y below width with them at random")
      .method<&NavTileMap::SetTileData>("SetTileData", {"x", "y"}, "The cell (x, y) shows the base tile")
      .method<&NavTileMap::Clear>("Clear", {}, "Every tile leaves the layer")
      .doc("Paints its tile layer with copies of one base tile");
}

// The default constructor lets a script make a range and fill in its four limits. Arrays of ranges
// cross by the Convert specialization at the top.
void BindRange(js::ClassBuilder<NavTileMap::Range>& c) {
  c.ctor<>()
      .property<&NavTileMap::Range::yMin>("yMin")
      .property<&NavTileMap::Range::yMax>("yMax")
      .property<&NavTileMap::Range::xMin>("xMin")
      .property<&NavTileMap::Range::xMax>("xMax")
      .doc("An authoring range of cells");
}

}  // namespace

// Ties each C++ type to its script name and its binder. The strings are what scripts refer to, so
// changing one breaks the scripts that use it, while a C++ rename alone does not. A new binder has
// no effect until it is listed here.
void RegisterWorldTypes(js::TypeRegistry& registry) {
  js::AddType<BoatController>(registry, "BoatController", &BindBoatController);
  js::AddType<PlayerController>(registry, "PlayerController", &BindPlayerController);
  js::AddType<CameraFollow>(registry, "CameraFollow", &BindCameraFollow);
  js::AddType<CameraManager>(registry, "CameraManager", &BindCameraManager);
  js::AddType<JoystickModule>(registry, "JoystickModule", &BindJoystickModule);
  js::AddType<JoystickEvent>(registry, "JoystickEvent", &BindJoystickEvent);
  // Differs from JoystickModule above, the joystick on the UI; this is the scene component,
  // spelled with a capital S.
  js::AddType<JoyStick>(registry, "JoyStick", &BindJoyStick);
  js::AddType<WeatherManager>(registry, "WeatherManager", &BindWeatherManager);
  js::AddType<NavManager>(registry, "NavManager", &BindNavManager);
  js::AddType<NavTileMap>(registry, "NavTileMap", &BindNavTileMap);
  // The nested C++ type gets a flat script name of its own.
  js::AddType<NavTileMap::Range>(registry, "NavTileMapRange", &BindRange);
}

}  // namespace keelson::world
