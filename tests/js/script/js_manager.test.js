// JsManager from script: the singleton, its cache and its callbacks.
const assert = require('../jsrt/assert');
const { JsManager } = native;

exports['the singleton is one script object, not constructible'] = () => {
  assert.equal(JsManager.Instance, JsManager.Instance);
  assert.throws(() => new JsManager(), 'invalid arguments to JsManager constructor');
  assert.equal(JsManager.Instance.GetJsEnv(), null, 'the tests run outside the game environment');
};

exports['jscache reads as a frozen copy and is replaced by assignment'] = () => {
  const manager = JsManager.Instance;
  manager.jscache = { 'bundle.js': 'require("util")', 'util.js': 'exports.x = 1;' };
  const cache = manager.jscache;
  assert.deepEqual(cache, { 'bundle.js': 'require("util")', 'util.js': 'exports.x = 1;' });
  assert.equal(Object.isFrozen(cache), true);
  assert.throws(() => {
    'use strict';
    cache['other.js'] = '';
  }, 'can\'t define property "other.js": Object is not extensible');
  assert.equal(manager.jscache === cache, false, 'every read is a copy');

  manager.jscache = {};
  assert.deepEqual(manager.jscache, {});
  assert.throws(() => (manager.jscache = { 'bad.js': 42 }), 'jscache: the script text of bad.js is not a string');
  assert.throws(() => (manager.jscache = 'text'), 'jscache: expected an object of module path to script text, got a string');
  assert.deepEqual(manager.jscache, {}, 'a refused value changes nothing');
};

exports['the three callbacks are script functions the manager keeps'] = () => {
  const manager = JsManager.Instance;
  const update = () => {};
  manager.JsOnUpdate = update;
  assert.equal(manager.JsOnUpdate, update);
  manager.JsOnUpdate = null;
  assert.equal(manager.JsOnUpdate, null);
};
