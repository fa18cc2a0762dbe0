const assert = require('./assert');

exports['a cycle sees the exports as they stand'] = () => {
  const a = require('./fixtures/cycle_a');
  assert.deepEqual(a.bSaw, ['a-early', 'undefined']);
  assert.equal(a.late, 'a-late');
};

exports['a module body runs once and its exports are shared'] = () => {
  const first = require('./fixtures/counter');
  const second = require('./fixtures/../fixtures/counter.js');
  assert.equal(first, second);
  assert.equal(globalThis.counterRuns, 1);
};

exports['relative names resolve against the requiring module'] = () => {
  const paths = require('./fixtures/paths');
  assert.equal(paths.filename, 'jsrt/fixtures/paths.js');
  assert.equal(paths.dirname, 'jsrt/fixtures');
  assert.equal(paths.sibling, require('./fixtures/counter'));
};

exports['a missing module is an error naming it'] = () => {
  assert.throws(() => require('./fixtures/none'), "Cannot find module './fixtures/none' (jsrt/fixtures/none.js)");
};

exports['require of native is the native root'] = () => {
  assert.equal(require('native'), native);
};
