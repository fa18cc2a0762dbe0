// EnumeratorStack stepped by hand from script: what RunOnce answers, Run, Stop, and failures.
const assert = require('../jsrt/assert');
const { BreakZeroFrame, EnumeratorStack, WaitForLoadingDone } = native.Keelson;

exports['RunOnce on an empty stack answers null and changes nothing'] = () => {
  const stack = new EnumeratorStack();
  assert.equal(stack.RunOnce(), null);
  assert.equal(stack.Count, 0);
};

exports['RunOnce answers what the generator yielded, and the marker when it finished'] = () => {
  const stack = new EnumeratorStack();
  const object = { some: 'object' };
  const brk = new BreakZeroFrame();
  const wait = new WaitForLoadingDone();
  function* child() {}
  const kid = child();
  function* body() {
    yield 42;
    yield 'text';
    yield object;
    yield wait;
    yield kid;
    yield undefined;
  }
  stack.Push(body());
  assert.equal(stack.RunOnce(), 42);
  assert.equal(stack.RunOnce(), 'text');
  assert.equal(stack.RunOnce(), object);
  assert.equal(stack.RunOnce(), wait);
  assert.equal(stack.RunOnce(), kid, 'the child generator itself');
  assert.equal(stack.Count, 2, 'the child is pushed');
  const popped = stack.RunOnce();
  assert.equal(EnumeratorStack.WasChildCoroutinePopped(popped), true);
  assert.equal(stack.Count, 1);
  assert.equal(stack.RunOnce(), null);
  assert.equal(EnumeratorStack.WasChildCoroutinePopped(stack.RunOnce()), true);
  assert.equal(stack.Count, 0);

  function* breaking() {
    yield brk;
  }
  stack.Push(breaking());
  assert.equal(stack.RunOnce(), brk);
  assert.equal(stack.Count, 0, 'a break drops its routine');
};

exports['IsChildCoroutine: generators and native routines are children, waits are not'] = () => {
  const cases = [
    [(function* () {})(), true],
    [native.Keelson.DelayForFrames.Run(1, null), true],
    [{ next() {} }, true],
    [new WaitForLoadingDone(), false],
    [new BreakZeroFrame(), false],
    [new native.Engine.WaitForSeconds(1), false],
    [null, false],
    [7, false],
    [function* () {}, false],
  ];
  for (const [value, expected] of cases)
    assert.equal(EnumeratorStack.IsChildCoroutine(value), expected, String(value));
  assert.equal(EnumeratorStack.WasChildCoroutinePopped(null), false);
};

exports['Run steps nested generators to the end at once, ignoring waits'] = () => {
  const log = [];
  function* child() {
    log.push('child');
    yield new native.Engine.WaitForSeconds(100);
    log.push('child end');
  }
  function* parent() {
    yield null;
    yield child();
    log.push('parent end');
  }
  const stack = new EnumeratorStack();
  stack.Push(parent());
  stack.Run();
  assert.deepEqual(log, ['child', 'child end', 'parent end']);
  assert.equal(stack.Count, 0);
};

exports['Stop is honoured at the next step that moves; Reset clears it'] = () => {
  const stack = new EnumeratorStack();
  function* ticks() {
    for (;;) yield null;
  }
  stack.Push(ticks());
  stack.Stop();
  assert.equal(stack.RunOnce(), null);
  assert.equal(stack.Count, 0, 'the stack is emptied');
  stack.Push(ticks());
  stack.Stop();
  stack.Reset();
  assert.equal(stack.Count, 0);
  stack.Push(ticks());
  stack.RunOnce();
  assert.equal(stack.Count, 1, 'Reset cleared the stop request');
};

exports['PrintStack names the generators from the top down'] = () => {
  const stack = new EnumeratorStack();
  function* outer() {
    yield inner();
  }
  function* inner() {
    yield null;
  }
  stack.Push(outer());
  stack.RunOnce();
  assert.equal(stack.PrintStack(','), 'inner,outer');
  assert.equal(stack.ToString(), 'inner\nouter');
};

exports['a throw inside a generator reaches the caller with the script message and stack'] = () => {
  function* thrower() {
    throw new TypeError('the mast broke');
  }
  const stack = new EnumeratorStack();
  stack.Push(thrower());
  let error = null;
  try {
    stack.Run();
  } catch (e) {
    error = e;
  }
  assert.equal(error !== null, true, 'Run threw');
  const expected = 'native exception: TypeError: the mast broke\nthrower@';
  assert.equal(error.message.startsWith(expected), true, error.message);
  assert.equal(error.message.includes('enumerator_stack.test.js:'), true, 'names the script file');
};

// The native failure's own message.
function nativeFailure(fn) {
  try {
    fn();
  } catch (e) {
    const prefix = 'native exception: ';
    assert.equal(e.message.startsWith(prefix), true, e.message);
    return e.message.slice(prefix.length);
  }
  throw new Error('nothing was thrown');
}

exports['bad routines fail with an error naming what was wrong'] = () => {
  const stack = new EnumeratorStack();
  assert.throws(
    () => stack.Push('walk'),
    'Push: expected a routine (a generator, an object with a next method, or a native routine), got a string',
  );
  stack.Push({ next: () => 3 });
  assert.equal(
    nativeFailure(() => stack.RunOnce()),
    'the routine Object answered next() with 3, not an object with done and value',
  );
  stack.Reset();
  stack.Push(null);
  assert.equal(
    nativeFailure(() => stack.RunOnce()),
    'EnumeratorStack: the routine on top of the stack is null',
  );
};
