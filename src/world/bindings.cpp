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
      .method<&JoystickModule::Trigger>("Trigger", {"context"})
      .property<&JoystickModule::onMove>("onMove")
      .property<&JoystickModule::onEnd>("onEnd")
      .property<&JoystickModule::radius>("radius")
      .doc("",
           "A virtual joystick on a UI component with the children joystick (holding thumb), "
           "joystick_touch and joystick_center")
      .doc("Trigger", "Starts a drag from a touch that began elsewhere")
      .doc("onMove", "Heard while dragging, with the angle in degrees (0 right, 90 down)")
      .doc("onEnd", "Heard once when the finger lifts")
      .doc("radius", "How far the knob reaches from the touch-down point, in UI units");
}

void BindJoystickEvent(js::ClassBuilder<JoystickEvent>& c) {
  c.property<&JoystickEvent::Type>("type")
      .extensionMethod<&AddListener>("Add", {{"listener", js::Params{"context"}}})
      .extensionMethod<&RemoveListener>("Remove", {"id"})
      .doc("", "One event of a joystick")
      .doc("type", "The event's name")
      .doc("Add", "Adds a listener; answers its id for Remove")
      .doc("Remove", "Removes the listener with that id");
}

void BindJoyStick(js::ClassBuilder<JoyStick>& c) {
  c.base<engine::Component>().doc("", "The joystick's scene component; it does nothing of its own");
}

}  // namespace

void RegisterWorldTypes(js::TypeRegistry& registry) {
  js::AddType<JoystickModule>(registry, "JoystickModule", &BindJoystickModule);
  js::AddType<JoystickEvent>(registry, "JoystickEvent", &BindJoystickEvent);
  js::AddType<JoyStick>(registry, "JoyStick", &BindJoyStick);
}

}  // namespace keelson::world
