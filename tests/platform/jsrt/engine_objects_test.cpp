// Scene objects and components held by scripts: weak handles that read as destroyed.
#include "js_test_support.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/engine.h"
#include "platform/jsrt/binding.h"

namespace keelson::js {
namespace {

// Reaches scripts through explicitly named members: angle through its getter and setter, sheet as
// a data member holding a handle.
class Sail : public engine::Component {
 public:
  float Angle() const { return angle_; }
  void SetAngle(float a) { angle_ = a; }
  engine::Handle<engine::Transform> sheet;  // the transform the sail is trimmed towards

 private:
  float angle_ = 0;
};

// Declares its fields once, for descriptions and scripts alike.
class Jib : public engine::Component {
 public:
  float trim = 0;
  std::string colour = "white";
  // Each entry pairs a script name with a member pointer. The empty fields() call in Register
  // works from this list, so a field added here needs no second entry there.
  static constexpr auto kFields = engine::Fields(engine::Field("trim", &Jib::trim), engine::Field("colour", &Jib::colour));
};

// The scripts' way in: they get the boat and its components from these functions, and a null
// pointer from Find reaches them as null.
struct World {
  static engine::SceneObject* Boat() { return engine::SceneObject::Find("boat"); }
  static Sail* SailOf(engine::SceneObject& boat) { return boat.GetComponent<Sail>(); }
  static Jib* JibOf(engine::SceneObject& boat) { return boat.GetComponent<Jib>(); }
};

// A free function bound as an extension method: the script object it is called on becomes its
// first argument.
std::string NameOf(const engine::SceneObject& o) { return o.Name(); }

void Register(TypeRegistry& r) {
  AddType<engine::SceneObject>(r, "Engine.SceneObject", [](ClassBuilder<engine::SceneObject>& c) {
    c.extensionMethod<&NameOf>("GetName");
  });
  AddType<engine::Component>(r, "Engine.Component", [](ClassBuilder<engine::Component>& c) {
    c.method<&engine::Component::Enabled>("Enabled");
  });
  AddType<Sail>(r, "Sail", [](ClassBuilder<Sail>& c) {
    // Naming the base is what lets a script call Enabled on a Sail; the method itself is
    // registered only on Engine.Component.
    c.base<engine::Component>().property<&Sail::Angle, &Sail::SetAngle>("angle").property<&Sail::sheet>("sheet");
  });
  AddType<Jib>(r, "Jib", [](ClassBuilder<Jib>& c) { c.base<engine::Component>().fields(); });
  AddType<engine::Transform>(r, "Engine.Transform", [](ClassBuilder<engine::Transform>& c) {
    c.property<&engine::Transform::Owner>("sceneObject");
  });
  AddType<World>(r, "World", [](ClassBuilder<World>& c) {
    c.method<&World::Boat>("Boat").method<&World::SailOf>("SailOf").method<&World::JibOf>("JibOf");
  });
}

class JsEngineObjects : public testing::ScriptTest {
 protected:
  // Exists before the test body runs, so scene objects can be made before Start builds the script
  // environment.
  engine::Engine engine_;
};

TEST_F(JsEngineObjects, AComponentIsSeenAsItsMostDerivedTypeAndAsDestroyedOnceGone) {
  engine::SceneObject& boat = engine::SceneObject::Create("boat");
  Sail& sail = boat.AddComponent<Sail>();
  Start(&Register);
  Eval("var boat = native.World.Boat(); var sail = native.World.SailOf(boat);");
  EXPECT_EQ(Eval("boat.GetName() + ' ' + (sail instanceof native.Sail) + ' ' + sail.Enabled()"),
            "boat true true");
  Eval("sail.angle = 30;");
  // The script's assignment went through SetAngle to the native component, not to a property on
  // the wrapper.
  EXPECT_EQ(sail.Angle(), 30);
  // Asking twice for the same native object gives the same script object, so scripts can compare
  // with ===.
  EXPECT_EQ(Eval("native.World.SailOf(boat) === sail && native.World.Boat() === boat"), "true");

  // Destroying the object takes its components with it. The script still holds both wrappers,
  // which must now report this instead of reaching into freed memory.
  boat.DestroyImmediate();
  EXPECT_EQ(Eval("native.isDestroyed(boat) + ' ' + native.isDestroyed(sail)"), "true true");
  EXPECT_EQ(ErrorOf("sail.angle"), "Error: angle: the Sail has been destroyed");
  EXPECT_EQ(ErrorOf("boat.GetName()"), "Error: GetName: the Engine.SceneObject has been destroyed");
  // The name is no longer found, so a fresh lookup gives null, while the old variable keeps its
  // destroyed object.
  EXPECT_EQ(Eval("native.World.Boat()"), "null");

  // A new object in the same handle slot is a new script object.
  engine::SceneObject::Create("boat");
  EXPECT_EQ(Eval("native.World.Boat() !== boat && !native.isDestroyed(native.World.Boat())"), "true");
}

TEST_F(JsEngineObjects, AHandleFieldCrossesAsTheObjectItNamesAndReadsNullOnceItIsGone) {
  engine::SceneObject& boat = engine::SceneObject::Create("boat");
  engine::SceneObject& buoy = engine::SceneObject::Create("buoy");
  Sail& sail = boat.AddComponent<Sail>();
  sail.sheet = engine::HandleOf(buoy.GetTransform());
  Start(&Register);
  Eval("var sail = native.World.SailOf(native.World.Boat());");
  EXPECT_EQ(Eval("sail.sheet.sceneObject.GetName()"), "buoy");
  Eval("sail.sheet = null;");
  // Writing null from the script empties the native handle.
  EXPECT_EQ(sail.sheet.Get(), nullptr);
  sail.sheet = engine::HandleOf(buoy.GetTransform());
  // t keeps the transform's own script object, while sail.sheet reads the handle anew each time.
  // Once the buoy is gone the first is a destroyed object and the second is null.
  Eval("var t = sail.sheet;");
  buoy.DestroyImmediate();
  EXPECT_EQ(Eval("sail.sheet"), "null");
  EXPECT_EQ(Eval("native.isDestroyed(t)"), "true");
  EXPECT_EQ(ErrorOf("t.sceneObject"), "Error: sceneObject: the Engine.Transform has been destroyed");
}

TEST_F(JsEngineObjects, DeclaredFieldsAreProperties) {
  engine::SceneObject& boat = engine::SceneObject::Create("boat");
  Jib& jib = boat.AddComponent<Jib>();
  jib.trim = 0.5f;
  Start(&Register);
  Eval("var jib = native.World.JibOf(native.World.Boat());");
  // 0.5 has an exact binary form, so the float prints without stray digits when it becomes a
  // script number.
  EXPECT_EQ(Eval("jib.trim + ' ' + jib.colour"), "0.5 white");
  // The non-ASCII character checks the conversion from a script string to the encoding of the
  // native one.
  Eval("jib.trim = 2; jib.colour = '朱';");
  EXPECT_FLOAT_EQ(jib.trim, 2);
  EXPECT_EQ(jib.colour, "朱");
}

}  // namespace
}  // namespace keelson::js
