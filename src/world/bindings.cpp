// The world components as scripts see them. Listener ids cross as numbers, as the UI's do.
#include "world/bindings.h"

#include "platform/jsrt/binding.h"
#include "world/joystick/joystick_module.h"

namespace keelson::world {
namespace {

std::shared_ptr<JoystickModule> MakeJoystick(ui::Component& mainView) {
  return JoystickModule::Create(mainView);
}
double AddListener(const JoystickEvent& e, ui::EventListener listener) {
  return static_cast<double>(e.Add(std::move(listener)));
}
void RemoveListener(const JoystickEvent& e, double id) { e.Remove(static_cast<uint64_t>(id)); }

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

void BindJoystickEvent(js::ClassBuilder<JoystickEvent>& c) {
  c.property<&JoystickEvent::Type>("type", "The event's name")
      .extensionMethod<&AddListener>("Add", {{"listener", js::Params{"context"}}},
                                     "Adds a listener; answers its id for Remove")
      .extensionMethod<&RemoveListener>("Remove", {"id"}, "Removes the listener with that id")
      .doc("One event of a joystick");
}

void BindJoyStick(js::ClassBuilder<JoyStick>& c) {
  c.base<engine::Component>().doc("The joystick's scene component; it does nothing of its own");
}

}  // namespace

void RegisterWorldTypes(js::TypeRegistry& registry) {
  js::AddType<JoystickModule>(registry, "JoystickModule", &BindJoystickModule);
  js::AddType<JoystickEvent>(registry, "JoystickEvent", &BindJoystickEvent);
  js::AddType<JoyStick>(registry, "JoyStick", &BindJoyStick);
}

}  // namespace keelson::world
