const assert = require('./assert');

exports['byte arrays index, convert and check their range'] = () => {
  const bytes = native.ByteArray.FromArray([1, 2, 3]);
  assert.equal(bytes.length, 3);
  assert.equal(bytes[2], 3);
  assert.equal(bytes[3], undefined);
  bytes[0] = 257;
  assert.deepEqual(bytes.ToArray(), [1, 2, 3]);
  assert.deepEqual(Array.from(new Uint8Array(bytes.ToArrayBuffer())), [1, 2, 3]);
  assert.deepEqual(native.ByteArray.FromArrayBuffer(new Uint8Array([7]).buffer).ToArray(), [7]);
  assert.throws(() => { bytes[5] = 1; }, 'index 5 is out of range (length 3)');
};

exports['string arrays hold strings'] = () => {
  const strings = new native.StringArray(2);
  strings[0] = 'a';
  strings[1] = 2;
  assert.deepEqual(strings.ToArray(), ['a', '2']);
};

exports['constructors select by argument count and kind'] = () => {
  assert.equal(new native.ByteArray().length, 0);
  assert.equal(new native.ByteArray(4).length, 4);
  assert.throws(() => new native.ByteArray('4'), 'invalid arguments to ByteArray constructor');
  assert.throws(() => native.ByteArray(4), 'ByteArray: a constructor must be called with new');
};

exports['host objects are not destroyed while held'] = () => {
  assert.equal(native.isDestroyed(new native.ByteArray(1)), false);
  assert.equal(native.isDestroyed({}), false);
  assert.equal(String(new native.ByteArray(1)), '[object ByteArray]');
};

exports['console writes each message to the engine log at its level'] = () => {
  const log = native.KeelsonTest.EngineLog;
  log.Take();
  console.log('script tests: console.log', 1, { a: [1] });
  console.info('script tests: console.info', '航海');
  console.warn('script tests: console.warn');
  console.error('script tests: console.error', null);
  assert.deepEqual(log.Take(), [
    'Log: script tests: console.log 1 {"a":[1]}',
    'Log: script tests: console.info 航海',
    'Warning: script tests: console.warn',
    'Error: script tests: console.error null',
  ]);
};
