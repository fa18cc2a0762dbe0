// The engine layer as scripts see it: values, scene objects held by weak handle, transforms through
// their scene object, time and stored preferences.
const assert = require('../jsrt/assert');
const { Vector2, Vector3, Color, SceneObject, Component, Time, Preferences, Application } = native.Engine;

const frame = () => new Promise((resolve) => setTimeout(resolve, 0));

exports['vectors and colours are values: zero by default, copied when read'] = () => {
  const zero = new Vector3();
  assert.deepEqual([zero.x, zero.y, zero.z], [0, 0, 0]);
  assert.deepEqual([new Color().r, new Color().a], [0, 1], 'a colour is opaque by default');
  assert.equal(new Vector2(3, 4).magnitude, 5);
  const sum = Vector3.Add(new Vector3(1, 2, 3), new Vector3(10, 20, 30));
  assert.deepEqual([sum.x, sum.y, sum.z], [11, 22, 33]);
  assert.throws(() => new Vector2(1), 'invalid arguments to Engine.Vector2 constructor');

  const ship = SceneObject.Create('value ship');
  const position = ship.transform.position;
  position.x = 5;
  assert.equal(ship.transform.position.x, 0, 'changing a copy leaves the transform');
  ship.transform.position = position;
  assert.equal(ship.transform.position.x, 5, 'assigning the value writes it');
  ship.Destroy();
};

exports['scene objects: found by name, one script object each, parents and children'] = () => {
  const harbor = SceneObject.Create('script harbor');
  const boat = SceneObject.Create('script boat');
  assert.equal(SceneObject.Find('script harbor'), harbor, 'the same script object');
  assert.equal(SceneObject.Find('no such object'), null);
  boat.SetParent(harbor);
  assert.equal(boat.parent, harbor);
  assert.equal(harbor.childCount, 1);
  assert.equal(harbor.GetChild(0), boat);
  assert.throws(() => harbor.GetChild(1), 'GetChild: index 1 is out of range; script harbor has 1 children');
  assert.equal(boat.transform.parent.sceneObject, harbor);
  assert.equal(harbor.transform.parent, null);
  harbor.transform.position = new Vector3(10, 0, 0);
  boat.transform.localPosition = new Vector3(1, 0, 0);
  assert.equal(boat.transform.position.x, 11, 'the world position follows the parent');
  harbor.Destroy();
};

exports['a destroyed scene object, its transform and its components fail clearly'] = async () => {
  const wreck = SceneObject.Create('script wreck');
  const transform = wreck.transform;
  wreck.Destroy();
  await frame();  // destruction happens at the end of the frame
  await frame();
  assert.equal(native.isDestroyed(wreck), true);
  assert.throws(() => wreck.name, 'name: the Engine.SceneObject has been destroyed');
  assert.throws(() => transform.position, 'position: the Engine.Transform has been destroyed');
  assert.equal(SceneObject.Find('script wreck'), null);
};

exports['components: enabled, their scene object, and the most derived type'] = () => {
  const manager = native.JsManager.Instance;
  assert.equal(manager instanceof Component, true, 'JsManager is an Engine.Component');
  assert.equal(manager.sceneObject.name, 'JsManager');
  assert.equal(manager.sceneObject.GetComponentAt(0), manager);
  assert.equal(manager.enabled, true);
  assert.throws(() => new Component(), 'invalid arguments to Engine.Component constructor');
};

exports['time: numbers that move with the frames'] = async () => {
  const first = Time.frameCount;
  assert.equal(typeof first, 'number');
  await frame();
  await frame();
  assert.equal(Time.frameCount > first, true);
  assert.throws(() => (Time.timeScale = -1), 'native exception: the time scale must be 0 or more');
  assert.equal(Time.timeScale, 1);
};

exports['preferences: stored values by type, with fallbacks'] = () => {
  Preferences.SetString('script.name', 'Kestrel');
  Preferences.SetInt('script.sails', 3);
  Preferences.SetFloat('script.speed', 11.5);
  assert.equal(Preferences.GetString('script.name'), 'Kestrel');
  assert.equal(Preferences.GetInt('script.sails'), 3);
  assert.equal(Preferences.GetFloat('script.speed'), 11.5);
  assert.equal(Preferences.GetInt('script.name', -1), -1, 'another type reads as the fallback');
  assert.equal(Preferences.GetString('script.none', 'fallback'), 'fallback');
  // defaultValue is optional: left out, an empty text or 0 stands in for a missing value.
  for (const [call, expected] of [
    [() => Preferences.GetString('script.none'), ''],
    [() => Preferences.GetString('script.name', 'fallback'), 'Kestrel'],
    [() => Preferences.GetInt('script.none'), 0],
    [() => Preferences.GetInt('script.none', 9), 9],
    [() => Preferences.GetInt('script.sails', 9), 3],
    [() => Preferences.GetFloat('script.none'), 0],
    [() => Preferences.GetFloat('script.none', 2.5), 2.5],
    [() => Preferences.GetFloat('script.speed', 2.5), 11.5],
  ])
    assert.equal(call(), expected, call.toString());
  assert.equal(Preferences.HasKey('script.name'), true);
  Preferences.DeleteKey('script.name');
  assert.equal(Preferences.HasKey('script.name'), false);
};

exports['the application: its platform, version and command line'] = () => {
  assert.equal(Application.platform, 'Linux');
  assert.equal(/^\d+\.\d+\.\d+$/.test(Application.version), true);
  assert.equal(Array.from(Application.commandLineArgs).includes('test'), true);
};
