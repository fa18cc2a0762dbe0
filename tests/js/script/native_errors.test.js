// A native failure as a script sees it: `message` is the error's text, the native frames are
// `nativeStack` (short function names, no addresses), and `stack` is the script's own.
const assert = require('../jsrt/assert');
const { Time } = native.Engine;

function setTimeScale() {
  Time.timeScale = -1;
}

exports['a native error keeps its frames out of its message'] = () => {
  const e = assert.throws(setTimeScale, 'native exception: the time scale must be 0 or more');
  assert.equal(e instanceof Error, true);
  assert.equal(e.stack.split('\n')[0].startsWith('setTimeScale@'), true, e.stack);
  const frames = e.nativeStack.trim().split('\n');
  assert.equal(frames[0], 'keelson::js::detail::Trampoline<...>', e.nativeStack);
  assert.equal(frames.length > 3, true, e.nativeStack);
  assert.equal(/0x[0-9a-f]/i.test(e.nativeStack), false, e.nativeStack);
};

exports['errors of the binding itself have no native frames'] = () => {
  const e = assert.throws(() => new native.Engine.Vector2(1), 'invalid arguments to Engine.Vector2 constructor');
  assert.equal(e.nativeStack, undefined);
};
