// The boot flow's types as a game's script reaches them, in `keelson test` (no launch scene): the
// lookups never make what is not there, and the joystick is built on a view the script made.
const assert = require('../jsrt/assert');
const UI = native.UI;

exports['the launch types are visible and make nothing on a lookup'] = () => {
  assert.equal(native.Keelson.UINoticeWin.URL, 'ui://y4b7yuunpyg64q');
  assert.equal(native.UINoticeWin, native.Keelson.UINoticeWin);  // the name scripts used first
  assert.equal(native.LaunchPage.URL, 'ui://ynb47g4jpyg64t');
  assert.equal(native.UINoticeWin.Inst, null);
  assert.equal(native.LaunchPage.Instance, null);
  for (const name of ['StartGame', 'CheckAntiAddiction', 'JsLuanchFinish'])
    assert.equal(typeof native.GameLaunch.Instance[name], 'function', name);
  for (const name of ['init', 'LoadPanePackage', 'ReleasePanePackage'])
    assert.equal(typeof native.Keelson.ResourceManager[name], 'function', name);
};

exports['the script report without a launch page hides nothing and makes none'] = () => {
  native.GameLaunch.Instance.JsLuanchFinish();
  assert.equal(native.LaunchPage.Instance, null);
};

function named(object, name, width, height) {
  object.name = name;
  object.SetSize(width, height);
  return object;
}

exports['a joystick is built on a view with its parts and says which one is missing'] = () => {
  const view = named(new UI.Component(), 'pad', 640, 400);
  let missing = '';
  try {
    new native.JoystickModule(view);
  } catch (e) {
    missing = String(e.message);
  }
  assert.equal(missing.includes('JoystickModule: the joystick\'s view has no button "joystick"'), true, missing);
  const knob = named(new UI.Button(), 'joystick', 60, 60);
  knob.AddChild(named(new UI.Object(), 'thumb', 20, 20));
  view.AddChild(knob);
  view.AddChild(named(new UI.Object(), 'joystick_touch', 640, 400));
  view.AddChild(named(new UI.Object(), 'joystick_center', 100, 100));
  const joystick = new native.JoystickModule(view);
  assert.equal(joystick.radius, 150);
  joystick.radius = 90;
  assert.equal(joystick.radius, 90);
  assert.equal(joystick.onMove.type, 'onMove');
  assert.equal(joystick.onEnd.type, 'onEnd');
  const id = joystick.onMove.Add(() => {});
  assert.equal(typeof id, 'number');
  joystick.onMove.Remove(id);
};
