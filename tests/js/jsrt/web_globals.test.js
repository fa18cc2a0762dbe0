const assert = require('./assert');

const bytes = (array) => Array.from(array);
const decode = (list, options) => new TextDecoder('utf-8', options).decode(new Uint8Array(list));

function throwsKind(fn, kind, name) {
  try {
    fn();
  } catch (e) {
    assert.equal(e instanceof kind, true, 'an instance of ' + kind.name + ' (got ' + e + ')');
    if (name) assert.equal(e.name, name, 'name');
    return e;
  }
  throw new Error('expected ' + (name || kind.name) + ', nothing was thrown');
}

exports['TextEncoder writes UTF-8, a lone surrogate as U+FFFD'] = () => {
  const encoder = new TextEncoder();
  assert.equal(encoder.encoding, 'utf-8');
  const cases = [
    ['', []],
    ['a', [0x61]],
    ['é', [0xc3, 0xa9]],
    ['€', [0xe2, 0x82, 0xac]],
    ['😀', [0xf0, 0x9f, 0x98, 0x80]],
    ['\uD800', [0xef, 0xbf, 0xbd]],
    ['a\uDC00b', [0x61, 0xef, 0xbf, 0xbd, 0x62]],
    ['\uDE00\uD83D', [0xef, 0xbf, 0xbd, 0xef, 0xbf, 0xbd]],
  ];
  for (const [text, expected] of cases) assert.deepEqual(bytes(encoder.encode(text)), expected, JSON.stringify(text));
  assert.equal(encoder.encode() instanceof Uint8Array, true, 'a Uint8Array');
  assert.equal(encoder.encode().length, 0, 'encode() is empty');
  assert.deepEqual(bytes(encoder.encode(12)), [0x31, 0x32], 'a number is converted');
};

exports['TextEncoder.encodeInto writes whole code points that fit'] = () => {
  const encoder = new TextEncoder();
  const cases = [
    ['a€😀', 4, { read: 2, written: 4 }],
    ['a€😀', 8, { read: 4, written: 8 }],
    ['😀', 3, { read: 0, written: 0 }],
    ['', 2, { read: 0, written: 0 }],
  ];
  for (const [text, size, expected] of cases) {
    const out = new Uint8Array(size);
    assert.deepEqual(encoder.encodeInto(text, out), expected, text + ' into ' + size);
  }
  const target = new Uint8Array(6).fill(9);
  encoder.encodeInto('ab', target.subarray(2));
  assert.deepEqual(bytes(target), [9, 9, 0x61, 0x62, 9, 9], 'a view writes at its offset');
  throwsKind(() => encoder.encodeInto('a', new Int8Array(2)), TypeError);
  throwsKind(() => encoder.encodeInto('a', [0, 0]), TypeError);
};

exports['TextDecoder replaces each maximal invalid subsequence with one U+FFFD'] = () => {
  const R = '\uFFFD';
  const cases = [
    [[0x68, 0xc3, 0xa9, 0xe8, 0x88, 0xaa, 0xe6, 0xb5, 0xb7], 'hé航海'],
    [[0xf0, 0x9f, 0x98, 0x80], '😀'],
    [[0xff], R],
    [[0x80], R],
    [[0xc0, 0x80], R + R],
    [[0xc1, 0xbf], R + R],
    [[0xe2, 0x82], R],
    [[0xe2, 0x82, 0x41], R + 'A'],
    [[0xe0, 0x80, 0x80], R + R + R],
    [[0xed, 0xa0, 0x80], R + R + R],
    [[0xf0, 0x9f, 0x98, 0x41], R + 'A'],
    [[0xf4, 0x90, 0x80, 0x80], R + R + R + R],
    [[0xf5, 0x41], R + 'A'],
  ];
  for (const [input, expected] of cases) assert.equal(decode(input), expected, JSON.stringify(input));
};

exports['TextDecoder takes UTF-8 labels only, options as given'] = () => {
  for (const label of ['utf-8', 'UTF8', ' unicode-1-1-utf-8\n', 'Utf-8']) assert.equal(new TextDecoder(label).encoding, 'utf-8', label);
  throwsKind(() => new TextDecoder('latin1'), RangeError);
  throwsKind(() => new TextDecoder('utf-16le'), RangeError);
  const decoder = new TextDecoder();
  assert.deepEqual([decoder.encoding, decoder.fatal, decoder.ignoreBOM], ['utf-8', false, false]);
  const strict = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  assert.deepEqual([strict.fatal, strict.ignoreBOM], [true, true]);
  throwsKind(() => TextDecoder(), TypeError);
  throwsKind(() => TextEncoder(), TypeError);
};

exports['a fatal TextDecoder throws a TypeError, also on a cut-off end'] = () => {
  throwsKind(() => decode([0x61, 0xff], { fatal: true }), TypeError);
  throwsKind(() => decode([0xe2, 0x82], { fatal: true }), TypeError);
  const decoder = new TextDecoder('utf-8', { fatal: true });
  assert.equal(decoder.decode(new Uint8Array([0xe2, 0x82]), { stream: true }), '', 'held while streaming');
  throwsKind(() => decoder.decode(), TypeError);
  assert.equal(decoder.decode(new Uint8Array([0x61])), 'a', 'a failure starts a new stream');
};

exports['TextDecoder drops a leading BOM unless told to keep it'] = () => {
  assert.equal(decode([0xef, 0xbb, 0xbf, 0x61]), 'a');
  assert.equal(decode([0xef, 0xbb, 0xbf, 0x61], { ignoreBOM: true }), '\uFEFFa');
  assert.equal(decode([0x61, 0xef, 0xbb, 0xbf]), 'a\uFEFF', 'only at the start');
  const decoder = new TextDecoder();
  assert.equal(decoder.decode(new Uint8Array([0xef, 0xbb]), { stream: true }), '');
  assert.equal(decoder.decode(new Uint8Array([0xbf, 0x62])), 'b', 'a BOM cut between chunks');
  assert.equal(decoder.decode(new Uint8Array([0xef, 0xbb, 0xbf, 0x63])), 'c', 'each new stream drops its own');
};

exports['a stream cut at any byte decodes to the same text'] = () => {
  const text = 'aé€😀航海\uFFFD';
  const encoded = new TextEncoder().encode(text);
  for (let cut = 0; cut <= encoded.length; ++cut) {
    const decoder = new TextDecoder();
    const joined = decoder.decode(encoded.subarray(0, cut), { stream: true }) + decoder.decode(encoded.subarray(cut));
    assert.equal(joined, text, 'cut at ' + cut);
  }
  const decoder = new TextDecoder();
  let oneByOne = '';
  for (const b of encoded) oneByOne += decoder.decode(new Uint8Array([b]), { stream: true });
  assert.equal(oneByOne + decoder.decode(), text, 'byte by byte');
};

exports['TextDecoder reads buffers and every kind of view at its offset'] = () => {
  const buffer = new Uint8Array([0x78, 0x68, 0x69, 0x78]).buffer;
  assert.equal(new TextDecoder().decode(buffer), 'xhix');
  assert.equal(new TextDecoder().decode(new Uint8Array(buffer, 1, 2)), 'hi');
  assert.equal(new TextDecoder().decode(new DataView(buffer, 1, 2)), 'hi');
  assert.equal(new TextDecoder().decode(new Uint16Array(buffer, 2, 1)), 'ix');
  assert.equal(new TextDecoder().decode(), '');
  throwsKind(() => new TextDecoder().decode('text'), TypeError);
  throwsKind(() => new TextDecoder().decode([0x61]), TypeError);
};

exports['queueMicrotask runs after the current code, in order with promise jobs, before timers'] = async () => {
  const order = [];
  setTimeout(() => order.push('timer'), 0);
  Promise.resolve().then(() => order.push('promise'));
  queueMicrotask(() => order.push('microtask'));
  order.push('sync');
  await assert.sleep(1);
  assert.deepEqual(order, ['sync', 'promise', 'microtask', 'timer']);
  throwsKind(() => queueMicrotask(), TypeError);
  throwsKind(() => queueMicrotask('code'), TypeError);
};

exports['performance.now counts milliseconds on the timers clock'] = async () => {
  const start = performance.now();
  assert.equal(typeof start, 'number');
  assert.equal(start >= 0, true, 'not negative');
  await assert.sleep(10);
  assert.equal(performance.now() - start >= 10, true, 'a 10 ms timer has passed 10 ms');
  const origin = performance.timeOrigin;
  assert.equal(Math.abs(origin + performance.now() - Date.now()) < 1000, true, 'timeOrigin is the epoch time of now() = 0');
  throwsKind(() => performance.now.call({}), TypeError);
};

exports['btoa and atob convert binary strings'] = () => {
  const pairs = [['', ''], ['f', 'Zg=='], ['fo', 'Zm8='], ['foo', 'Zm9v'], ['foob', 'Zm9vYg=='], ['\u00ff\u0000\u0080', '/wCA']];
  for (const [binary, base64] of pairs) {
    assert.equal(btoa(binary), base64, 'btoa ' + JSON.stringify(binary));
    assert.equal(atob(base64), binary, 'atob ' + base64);
  }
  const forgiving = [['Zm9vYg', 'foob'], [' Zm9v\nYg==\t', 'foob'], ['Zg', 'f'], ['Zh==', 'f']];
  for (const [base64, binary] of forgiving) assert.equal(atob(base64), binary, 'atob ' + JSON.stringify(base64));
};

exports['atob and btoa refuse with InvalidCharacterError'] = () => {
  for (const bad of ['Zm9vY', 'Zg=', 'Zm9v!', 'Zg===', '=Zm9', 'Zm9v\u00e9'])
    assert.equal(throwsKind(() => atob(bad), DOMException, 'InvalidCharacterError').code, 5, 'atob ' + JSON.stringify(bad));
  const e = throwsKind(() => btoa('€'), DOMException, 'InvalidCharacterError');
  assert.equal(e instanceof Error, true, 'a DOMException is an Error');
  assert.equal(/web_globals\.test\.js/.test(e.stack), true, 'its stack names where it was thrown: ' + e.stack);
  throwsKind(() => atob(), TypeError);
  throwsKind(() => btoa(), TypeError);
};

exports['structuredClone copies deeply, cycles and built-in types included'] = () => {
  const original = {
    n: 1, s: '航海', list: [1, [2, 3]], date: new Date(5), re: /a+/gi, map: new Map([[1, { a: 1 }]]),
    set: new Set(['x']), bytes: new Uint8Array([1, 2, 3]), big: 10n, nothing: undefined,
  };
  original.self = original;
  const clone = structuredClone(original);
  assert.equal(clone === original, false, 'a new object');
  assert.equal(clone.self, clone, 'the cycle points at the clone');
  assert.deepEqual(clone.list, [1, [2, 3]]);
  assert.equal(clone.list[1] === original.list[1], false, 'nested objects are new');
  assert.equal(clone.date instanceof Date && clone.date.getTime(), 5);
  assert.equal(String(clone.re), '/a+/gi');
  assert.equal(clone.map.get(1).a, 1);
  assert.equal(clone.set.has('x'), true);
  assert.deepEqual(Array.from(clone.bytes), [1, 2, 3]);
  assert.equal(clone.big, 10n);
  assert.equal('nothing' in clone, true, 'an undefined property stays');
  assert.equal(structuredClone('text'), 'text');
};

exports['structuredClone moves transferred buffers and refuses what cannot be cloned'] = () => {
  const buffer = new Uint8Array([7, 8]).buffer;
  const clone = structuredClone({ buffer }, { transfer: [buffer] });
  assert.equal(buffer.byteLength, 0, 'the original is detached');
  assert.deepEqual(Array.from(new Uint8Array(clone.buffer)), [7, 8]);
  for (const value of [() => 1, { f() {} }, Symbol('s'), [native.ByteArray.FromArray([1])]])
    assert.equal(throwsKind(() => structuredClone(value), DOMException, 'DataCloneError').code, 25, String(typeof value));
  throwsKind(() => structuredClone(), TypeError);
  throwsKind(() => structuredClone(1, { transfer: 5 }), TypeError);
};

exports['DOMException has the web shape'] = () => {
  const plain = new DOMException();
  assert.deepEqual([plain.name, plain.message, plain.code], ['Error', '', 0]);
  const named = new DOMException('gone', 'NotFoundError');
  assert.deepEqual([named.name, named.message, named.code], ['NotFoundError', 'gone', 8]);
  assert.equal(String(named), 'NotFoundError: gone');
  assert.equal(Object.prototype.toString.call(named), '[object DOMException]');
  assert.equal(named instanceof Error, true);
  class Mine extends DOMException {}
  assert.equal(new Mine('m') instanceof Mine, true, 'subclasses keep their prototype');
  throwsKind(() => DOMException('x'), TypeError);
};
