/*
 * Checks how native objects, value records and byte or string arrays look and live when a script
 * holds them. The fixture registers the shared test types and gives their two namespaces short
 * global names, then each test compares the script's view with native state such as the count of
 * living Tracked objects. Lifetime tests follow a fixed order: drop the script's references,
 * collect garbage, then Tick, because native references are released in the tick and not by the
 * collector. Static state in the test types outlasts a test, so those tests clear the kept list
 * themselves.
 */
#include "js_test_support.h"
#include "test_types.h"

namespace keelson::js {
namespace {

class JsHostObjects : public testing::ScriptTest {
 protected:
  void SetUp() override {
    Start(&testing::RegisterTestTypes);
    Eval("var T = native.TEST, K = native.Keelson;");
  }
};

TEST_F(JsHostObjects, OneWrapperPerNativeObject) {
  Eval("var service = new K.TService(); var a = service.Create(1n), b = service.Create(2n);");
  EXPECT_EQ(Eval("service.GetChannel(1n) === a && service.GetChannel(2n) === b && a !== b"), "true");
  // An id the service does not know gives null, not a wrapper around nothing.
  EXPECT_EQ(Eval("service.GetChannel(3n)"), "null");
  EXPECT_EQ(Eval("String(a)"), "[object Keelson.TChannel]");
}

TEST_F(JsHostObjects, ValueRecordsAreFreshCopies) {
  // Each read of settings.id builds a new script object from the native record. Changing
  // first.Time therefore leaves the settings at 3, and only assigning the whole record back stores
  // 99.
  Eval("var settings = new T.Settings(); var first = settings.id;");
  EXPECT_EQ(Eval("first !== settings.id && first.Time + ',' + first.Value"), "3,4");
  Eval("first.Time = 99;");
  EXPECT_EQ(Eval("settings.id.Time"), "3");
  Eval("settings.id = first;");
  EXPECT_EQ(Eval("settings.id.Time"), "99");
}

TEST_F(JsHostObjects, AWrapperOwnsOneReferenceUntilItIsCollected) {
  // The list is static and may hold objects from an earlier test, which would spoil the counts
  // below.
  testing::Tracked::kept.clear();
  Eval("var t = new T.Tracked(), u = new T.Tracked(); T.Tracked.Keep(u); 1");
  EXPECT_EQ(testing::Tracked::alive, 2);
  CollectGarbage();
  Tick();
  EXPECT_EQ(testing::Tracked::alive, 2);  // both still held by the script

  Eval("t = null; u = null; 1");
  CollectGarbage();
  // The collection has found both wrappers dead, yet the count stays at 2: native destructors must
  // not run in the middle of a collection, so the release waits for Tick.
  EXPECT_EQ(testing::Tracked::alive, 2);  // never released inside the collector
  Tick();
  EXPECT_EQ(testing::Tracked::alive, 1);  // u lives on: the native side kept its own reference
  // This was the last reference to u, so its object goes at once, with no script involved.
  testing::Tracked::kept.clear();
  EXPECT_EQ(testing::Tracked::alive, 0);
}

TEST_F(JsHostObjects, ANativeObjectWrappedAgainAfterItsWrapperWasCollectedGetsAFreshOne) {
  testing::Tracked::kept.clear();
  // The marker is a property of the wrapper alone. The native object stays alive in the kept list,
  // so when it crosses again after the collection it gets a new wrapper, without the marker.
  Eval(
      "T.Tracked.Keep(new T.Tracked()); var first = T.Tracked.Kept(0); first.marker = 'old'; first = null; "
      "1");
  CollectGarbage();
  Tick();
  EXPECT_EQ(Eval("const again = T.Tracked.Kept(0); String(again.marker) + ' ' + (again.Serial() >= 0)"),
            "undefined true");
  // With the new wrapper in place, repeated reads give the same one again.
  EXPECT_EQ(Eval("T.Tracked.Kept(0) === T.Tracked.Kept(0)"), "true");
  testing::Tracked::kept.clear();
}

TEST_F(JsHostObjects, IdentityAndBindingsSurviveCollectionsThatMoveObjects) {
  testing::Tracked::kept.clear();
  // Of 2000 objects every hundredth is kept, by both the native list and the script, which leaves
  // 20. The many short-lived ones around them leave gaps and give the collector cause to move the
  // survivors.
  Eval(R"(
    var keep = [];
    for (let i = 0; i < 2000; i++) {
      const t = new T.Tracked();
      if (i % 100 === 0) { T.Tracked.Keep(t); keep.push(t); }
    }
  )");
  for (int round = 0; round < 3; ++round) {
    CollectGarbage();
    Tick();
  }
  EXPECT_EQ(testing::Tracked::alive, 20);
  EXPECT_EQ(Eval("keep.every((t, i) => T.Tracked.Kept(i) === t && t instanceof T.Tracked)"), "true");
  // Serials are compared with the first one because their counter need not start at zero in this
  // test. Steps of 100 show that each wrapper still leads to its own native object.
  EXPECT_EQ(Eval("keep.map(t => t.Serial() - keep[0].Serial()).join()"),
            "0,100,200,300,400,500,600,700,800,900,1000,1100,1200,1300,1400,1500,1600,1700,1800,1900");
  testing::Tracked::kept.clear();
}

TEST_F(JsHostObjects, DisposingReleasesEveryNativeObjectTheScriptHeld) {
  Eval("var all = [new T.Tracked(), new T.Tracked(), new T.Tracked()]; var values = [new T.Settings().id];");
  EXPECT_EQ(testing::Tracked::alive, 3);
  // The script's variables still hold everything and no collection has been asked for, so the
  // disposal itself has to release the native references.
  env->Dispose();
  EXPECT_EQ(testing::Tracked::alive, 0);
}

TEST_F(JsHostObjects, InheritedMembersAreReachedThroughTheDerivedType) {
  Eval("var d = new T.Derived();");
  EXPECT_EQ(
      Eval("d.BaseName() + ' / ' + d.DerivedName() + ' / ' + T.Derived.BaseStatic() + ' / ' + d.baseField"),
      "base of Derived / derived / static of Base / 1");
  EXPECT_EQ(Eval("d instanceof T.Derived && d instanceof T.Base"), "true");
  // A derived object returned as its base is seen as what it is.
  EXPECT_EQ(Eval("const b = T.Derived.MakeAsBase(); (b instanceof T.Derived) + ' ' + b.DerivedName()"),
            "true derived");
  // Borrowing the method with call gets past the prototype chain, so the binding must check the
  // receiver's native type itself before it uses the object as a Derived.
  EXPECT_EQ(ErrorOf("T.Derived.prototype.DerivedName.call(new T.Base())"),
            "TypeError: DerivedName: expected a TEST.Derived, got a TEST.Base");
}

TEST_F(JsHostObjects, AScriptClassCanExtendANativeOne) {
  // The script's class calls a native method through this, so an object built by a derived
  // constructor must carry the native object as well as the script prototype.
  EXPECT_EQ(Eval("class Mine extends T.Derived { hello() { return 'mine ' + this.DerivedName(); } }"
                 "const m = new Mine(); m.hello() + ' ' + (m instanceof T.Base)"),
            "mine derived true");
}

TEST_F(JsHostObjects, ADestroyedEngineObjectReadsAsDestroyed) {
  Eval("var probe = T.Probes.Make();");
  EXPECT_EQ(Eval("probe.Poke() + ' ' + native.isDestroyed(probe) + ' ' + (T.Probes.Make() !== probe)"),
            "42 false true");
  Eval("probe = T.Probes.Make();");
  EXPECT_EQ(Eval("T.Probes.Make() === T.Probes.Make()"), "false");  // a new object each time
  Eval("var last = T.Probes.Make();");
  testing::Probes::Kill();
  // The script still holds the wrapper after Kill, and it must notice that the native object
  // behind it is gone.
  EXPECT_EQ(Eval("native.isDestroyed(last)"), "true");
  EXPECT_EQ(ErrorOf("last.Poke()"), "Error: Poke: the TEST.Probe has been destroyed");
  // Plain objects, null and live native objects all answer false, so a script can ask about any
  // value without checking it first.
  EXPECT_EQ(
      Eval(
          "native.isDestroyed({}) + ' ' + native.isDestroyed(null) + ' ' + native.isDestroyed(new T.Base())"),
      "false false false");
}

TEST_F(JsHostObjects, PropertiesFieldsAndConstants) {
  Eval("'use strict'; var s = new T.Settings();");
  const struct {
    const char* script;
    const char* result;
  } cases[] = {
      {"s.Volume", "5"},
      {"s.Volume = 8; s.Volume", "8"},
      {"s.Label", "settings"},
      {"s.ratio = 0.25; s.ratio + ' ' + s.ratioReadOnly", "0.25 0.25"},
      {"s.fixed", "7"},
      {"T.Settings.Count = 3; T.Settings.Count", "3"},
      {"T.Settings.shared = 'changed'; T.Settings.shared", "changed"},
      {"T.Settings.PacketSizeLength + ' ' + T.Settings.Name + ' ' + typeof T.Settings.BigId",
       "4 settings bigint"},
  };
  // The rows share s and run in order, so a later row can see an earlier write, though each one
  // that depends on a write makes it in the same script.
  for (const auto& c : cases) EXPECT_EQ(Eval(c.script), c.result) << c.script;
  EXPECT_EQ(testing::Settings::count, 3);
  EXPECT_EQ(testing::Settings::shared, "changed");
  // Outside strict mode a write to a read-only property is silently ignored; the directive turns
  // it into the TypeError checked here.
  for (const char* write :
       {"s.Label = 'x'", "s.fixed = 1", "s.ratioReadOnly = 1", "T.Settings.PacketSizeLength = 5"})
    EXPECT_EQ(ErrorOf(std::string("'use strict'; ") + write).rfind("TypeError:", 0), 0u) << write;
  EXPECT_EQ(Eval("s.fixed"), "7");
}

TEST_F(JsHostObjects, ByteAndStringArraysAreIndexedHostObjects) {
  Eval("var bytes = native.ByteArray.FromArray([1, 2, 3]);");
  const struct {
    const char* script;
    const char* result;
  } cases[] = {
      {"bytes.length + ' ' + bytes[0] + ' ' + bytes[2] + ' ' + bytes[3]", "3 1 3 undefined"},
      {"bytes[1] = 258; bytes[1]", "2"},
      {"Array.from(bytes).join()", "1,2,3"},
      {"Object.keys(bytes).join()", "0,1,2"},
      {"new Uint8Array(bytes.ToArrayBuffer()).join()", "1,2,3"},
      {"native.ByteArray.FromArrayBuffer(new Uint8Array([9, 8]).buffer).ToArray().join()", "9,8"},
      {"new native.ByteArray(2).ToArray().join()", "0,0"},
      {"const s = native.StringArray.FromArray(['a', 'b']); s[1] = 12; s.length + ' ' + s.ToArray().join()",
       "2 a,12"},
      {"'1' in bytes && !('3' in bytes)", "true"},
  };
  // The rows share bytes and run in order. The second one writes 258 into element 1, which keeps
  // the low eight bits, 258 - 256 = 2, so the rows after it still see 1,2,3.
  for (const auto& c : cases) EXPECT_EQ(Eval(c.script), c.result) << c.script;
  // Reading past the end gives undefined, as in a plain array, but writing there throws because
  // the length is fixed.
  EXPECT_EQ(ErrorOf("bytes[3] = 1"), "RangeError: index 3 is out of range (length 3)");
  // Natives taking the array by reference change it in place.
  Eval("var four = new native.ByteArray(4); native.Keelson.ByteHelper.WriteTo(four, 0, 0x0A0B0C);");
  // 0x0A0B0C has the bytes 10, 11 and 12 from high to low. They are written low byte first, so the
  // array reads 12, 11, 10, and the unused top byte is 0.
  EXPECT_EQ(Eval("four.ToArray().join()"), "12,11,10,0");
}

TEST_F(JsHostObjects, DisposingFromInsideAScriptCallLetsTheScriptUnwind) {
  std::unique_ptr<Environment> next;
  // Runs when the script below calls T.EnvControl.Run, so the environment is disposed while its
  // own script frames are still on the stack beneath this call.
  testing::EnvControl::action = [&] {
    env->Dispose();
    // A restart builds the next environment while the old one is still on the stack.
    EnvironmentOptions options;
    options.loader = loader;
    options.registerTypes = &testing::RegisterTestTypes;
    next = std::make_unique<Environment>(std::move(options));
    next->Evaluate("var fresh = new native.Keelson.TService();", "next");
  };
  // held is made before the disposal, so the script has a wrapper whose environment goes away
  // while it is still in use.
  Eval("var held = new K.TService().Create(1n); var results = [];");
  // After Run returns, the script carries on in a disposed environment. Each later use of a native
  // or a timer has its own try, so an error from one does not keep the rest from being reached,
  // and Evaluate must come back normally.
  env->Evaluate(R"(
    T.EnvControl.Run();
    results.push(typeof held);
    try { held.Id; } catch (e) { results.push(e.message); }
    try { new K.TService(); } catch (e) { results.push(e.message); }
    try { setTimeout(() => {}, 0); } catch (e) { results.push(e.message); }
  )",
                "chunk");
  EXPECT_TRUE(env->IsDisposed());
  ASSERT_TRUE(next);
  next->Tick();
  // The next environment was built and used inside the old one's call. Its objects must still work
  // after the old script has unwound.
  EXPECT_NO_THROW(next->Evaluate("fresh.Create(2n).Id", "next"));
}

}  // namespace
}  // namespace keelson::js
