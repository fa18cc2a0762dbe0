// Generators as routines under a CoroutineController: where frames end, what is handed to the
// engine, stopping, and stack printouts.
const assert = require('../jsrt/assert');
const { frames, host, timed, until } = require('./frames');
const {
  BreakZeroFrame,
  CoroutineController,
  CoroutineControllerExtensions,
  DelayForFrames,
  WaitForLoadingDone,
} = native.Keelson;

function start(routine) {
  return CoroutineControllerExtensions.StartCoroutineController(host(), routine);
}

exports['a child starts in the frame it is yielded and the frame ends at its null'] = () =>
  timed(async (clock) => {
    const log = [];
    function* child() {
      log.push('child ' + clock.frame);
      yield null;
      log.push('child resumed ' + clock.frame);
    }
    function* parent() {
      log.push('parent ' + clock.frame);
      yield child();
      log.push('parent resumed ' + clock.frame);
    }
    const first = clock.frame;
    const controller = start(parent());
    assert.deepEqual(log, ['parent ' + first, 'child ' + first]);
    await frames(1);
    assert.deepEqual(log.slice(2), ['child resumed ' + (first + 1), 'parent resumed ' + (first + 1)]);
    assert.equal(controller.IsRunning(), false, 'stopped once the outermost routine finished');
  });

exports['31 nested generators finishing at once take two frames: 30 pops, then the outermost'] = () =>
  timed(async (clock) => {
    const finished = [];
    function* link(depth) {
      if (depth > 1) yield link(depth - 1);
      finished.push(depth + '@' + clock.frame);
    }
    const first = clock.frame;
    const controller = start(link(31));
    const expected = [];
    for (let depth = 1; depth <= 30; depth++) expected.push(depth + '@' + first);
    assert.deepEqual(finished, expected);
    assert.equal(controller.IsRunning(), true);
    await frames(1);
    assert.deepEqual(finished.slice(30), ['31@' + (first + 1)]);
    assert.equal(controller.IsRunning(), false);
  });

exports['children that finish at once, yielded in a loop, never reach the cap'] = () =>
  timed(async (clock) => {
    function* nothing() {}
    let spent = -1;
    function* loop() {
      const first = clock.frame;
      for (let i = 0; i < 100; i++) yield nothing();
      spent = clock.frame - first;
    }
    const controller = start(loop());
    assert.equal(spent, 0, 'frames spent on 100 children');
    assert.equal(controller.IsRunning(), false);
  });

exports['a generator yielding BreakZeroFrame is dropped and its parent goes on in the same frame'] = () =>
  timed(async (clock) => {
    const log = [];
    function* breaker() {
      log.push('child');
      yield new BreakZeroFrame();
      log.push('child after the break');
    }
    function* parent() {
      const first = clock.frame;
      yield breaker();
      log.push('parent, same frame: ' + (clock.frame === first));
      yield null;
      log.push('parent next frame');
    }
    const controller = start(parent());
    assert.deepEqual(log, ['child', 'parent, same frame: true']);
    await frames(2);
    assert.deepEqual(log, ['child', 'parent, same frame: true', 'parent next frame']);
    assert.equal(controller.IsRunning(), false);
  });

exports['a yielded WaitForLoadingDone is left to the engine and waits until stopped'] = async () => {
  const log = [];
  function* waiter() {
    log.push('waiting');
    yield new WaitForLoadingDone();
    log.push('resumed');
  }
  const controller = start(waiter());
  await frames(5);
  assert.deepEqual(log, ['waiting']);
  assert.equal(controller.IsRunning(), true);
  assert.equal(controller.PrintStack(','), 'waiter');
  controller.Stop();
  await frames(2);
  assert.equal(controller.IsRunning(), false);
  assert.deepEqual(log, ['waiting']);
};

exports['a yielded time wait goes to the engine'] = () =>
  timed(async (clock) => {
    const resumedAt = {};
    function* sleeper(name, seconds) {
      yield new native.Engine.WaitForSeconds(seconds);
      resumedAt[name] = clock.frame;
    }
    start(sleeper('long', 1e6));
    start(sleeper('none', 0));
    await frames(5);
    assert.deepEqual(resumedAt, { none: 1 });
    // A wait that would never end is refused.
    const notANumber = 'WaitForSeconds: the seconds to wait are not a number';
    assert.throws(() => new native.Engine.WaitForSeconds(), notANumber);
    assert.throws(() => new native.Engine.WaitForSeconds('soon'), notANumber);
  });

exports['a yielded plain value waits one frame'] = () =>
  timed(async (clock) => {
    const frameOf = [];
    function* values() {
      frameOf.push(clock.frame);
      yield 42;
      frameOf.push(clock.frame);
      yield { any: 'object' };
      frameOf.push(clock.frame);
    }
    const first = clock.frame;
    start(values());
    await frames(2);
    assert.deepEqual(frameOf, [first, first + 1, first + 2]);
  });

exports['a native routine yielded by a generator runs as its child'] = () =>
  timed(async (clock) => {
    const log = [];
    function* parent() {
      const first = clock.frame;
      yield DelayForFrames.Run(
        2,
        () => log.push('done ' + (clock.frame - first)),
        () => log.push('update ' + (clock.frame - first)),
      );
      log.push('parent ' + (clock.frame - first));
    }
    const routine = DelayForFrames.Run(1, null);
    assert.equal(routine instanceof native.Engine.Routine, true, 'Run gives a native routine');
    start(parent());
    await frames(3);
    assert.deepEqual(log, ['update 0', 'update 1', 'done 2', 'parent 2']);
  });

exports['any object with next() is a routine'] = async () => {
  const seen = [];
  const countdown = {
    left: 2,
    next() {
      seen.push(this.left);
      return this.left-- > 0 ? { value: null, done: false } : { value: undefined, done: true };
    },
  };
  const controller = start(countdown);
  assert.deepEqual(seen, [2]);
  await frames(3);
  assert.deepEqual(seen, [2, 1, 0]);
  assert.equal(controller.IsRunning(), false);
};

exports['Stop from inside a routine discards its next yield and ends the controller at once'] = async () => {
  const log = [];
  const controller = new CoroutineController();
  function* child() {
    log.push('child stops');
    controller.Stop();
  }
  function* parent() {
    yield child();
    log.push('parent still runs to its yield');
    yield null;
    log.push('parent resumed');
  }
  controller.StartCoroutine(host(), parent());
  assert.deepEqual(log, ['child stops', 'parent still runs to its yield']);
  assert.equal(controller.IsRunning(), false);
  await frames(3);
  assert.deepEqual(log, ['child stops', 'parent still runs to its yield']);
};

exports['Stop then a yield of null inside the same routine: the yield is discarded'] = async () => {
  const log = [];
  const controller = new CoroutineController();
  function* self() {
    controller.Stop();
    log.push('after Stop');
    yield null;
    log.push('resumed');
  }
  controller.StartCoroutine(host(), self());
  assert.equal(controller.IsRunning(), false);
  await frames(2);
  assert.deepEqual(log, ['after Stop']);
};

exports['PrintStack lists generator names from the innermost out'] = async () => {
  const printed = [];
  const controller = new CoroutineController();
  function* inner() {
    printed.push(controller.PrintStack(','));
    yield null;
  }
  function* outer() {
    yield inner();
  }
  const anonymous = function* () {
    yield outer();
  };
  const methods = {
    *walk() {
      yield anonymous();
    },
  };
  controller.StartCoroutine(host(), methods.walk());
  assert.deepEqual(printed, ['inner,outer,anonymous,walk']);
  assert.equal(controller.ToString(), 'inner\nouter\nanonymous\nwalk');
  controller.Stop();
  class Ticker {
    next() {
      return { value: null, done: false };
    }
  }
  controller.StartCoroutine(host(), new Ticker());
  assert.equal(controller.PrintStack('|'), 'Ticker');
  controller.Stop();
  controller.StartCoroutine(host(), (function* () { yield null; })());
  assert.equal(controller.PrintStack('|'), 'anonymous generator');
  controller.Stop();
};

exports['StartCoroutine is ignored while running; a finished controller starts afresh'] = async () => {
  const log = [];
  function* named(name, frameCount) {
    log.push(name);
    for (let i = 0; i < frameCount; i++) yield null;
  }
  const controller = new CoroutineController();
  controller.StartCoroutine(host(), named('first', 2));
  controller.StartCoroutine(host(), named('ignored', 0));
  await until(() => !controller.IsRunning());
  controller.StartCoroutine(host(), named('second', 0));
  assert.deepEqual(log, ['first', 'second']);
  assert.equal(controller.IsRunning(), false);
};

exports['CurrentExecuting and IsExecuting tell the routine which controller steps it'] = async () => {
  const seen = [];
  const controller = new CoroutineController();
  function* probe() {
    seen.push(CoroutineController.CurrentExecuting === controller, controller.IsExecuting());
    yield null;
  }
  controller.StartCoroutine(host(), probe());
  seen.push(CoroutineController.CurrentExecuting, controller.IsExecuting());
  assert.deepEqual(seen, [true, true, null, false]);
  controller.Stop();
};

exports['a throwing generator ends the engine routine and leaves the controller as it was'] = async () => {
  let resumed = 0;
  function* thrower() {
    yield null;
    resumed++;
    throw new Error('boom');
  }
  function* parent() {
    yield thrower();
    resumed += 10;
  }
  const controller = start(parent());
  await frames(3);
  assert.equal(resumed, 1, 'the parent never resumes');
  assert.equal(controller.IsRunning(), true, 'not cleaned up until Stop');
  assert.equal(controller.PrintStack(','), 'thrower,parent');
  controller.Stop();
  assert.equal(controller.IsRunning(), false);
};

exports['what is not a routine is refused with a clear error'] = () => {
  const controller = new CoroutineController();
  const notARoutine =
    'StartCoroutine: expected a routine ' +
    '(a generator, an object with a next method, or a native routine), got ';
  assert.throws(() => controller.StartCoroutine(host(), 5), notARoutine + 'a number');
  assert.throws(() => controller.StartCoroutine(host(), { next: 1 }), notARoutine + 'an object');
  assert.throws(
    () => controller.StartCoroutine(host(), (async function* () {})()),
    'StartCoroutine: an async generator cannot run as a routine: its next() answers with a promise',
  );
  assert.equal(controller.IsRunning(), false);
};

exports['a controller started inside another one\'s step leaves the outer step going on'] = async () => {
  const seen = [];
  const outer = new CoroutineController();
  const inner = new CoroutineController();
  function* innerBody() {
    seen.push('inner ' + (CoroutineController.CurrentExecuting === inner));
    yield null;
  }
  function* child() {
    seen.push('child ' + (CoroutineController.CurrentExecuting === outer));
    yield null;
  }
  function* outerBody() {
    inner.StartCoroutine(host(), innerBody());
    seen.push('after ' + CoroutineController.CurrentExecuting);
    yield child();
    seen.push('outer resumed');
  }
  outer.StartCoroutine(host(), outerBody());
  assert.deepEqual(seen, ['inner true', 'after null', 'child true']);
  assert.equal(outer.PrintStack(','), 'child,outerBody');
  assert.equal(inner.PrintStack(','), 'innerBody');
  await frames(1);
  assert.deepEqual(seen.slice(3), ['outer resumed']);
  assert.equal(outer.IsRunning(), false);
  assert.equal(inner.IsRunning(), false);
};

exports['Stop and a fresh start from inside a generator hand the controller to the new routine'] = async () => {
  for (const restarterFinishes of [false, true]) {
    const log = [];
    const controller = new CoroutineController();
    function* fresh() {
      log.push('fresh');
      yield null;
      log.push('fresh end');
    }
    function restart() {
      log.push('restart');
      controller.Stop();
      controller.StartCoroutine(host(), fresh());
    }
    function* restarter() {
      restart();
      if (restarterFinishes) return;
      yield null;
      log.push('restarter resumed');
    }
    function* old() {
      log.push('old');
      yield null;
      yield restarter();
      log.push('old resumed');
    }
    // Only the controller holds these generators: the restart drops them while the restarter runs.
    controller.StartCoroutine(host(), old());
    await frames(1);
    assert.deepEqual(log, ['old', 'restart', 'fresh'], String(restarterFinishes));
    assert.equal(controller.PrintStack(','), 'fresh');
    await frames(2);
    assert.deepEqual(log, ['old', 'restart', 'fresh', 'fresh end'], String(restarterFinishes));
    assert.equal(controller.IsRunning(), false);
  }
};

exports['routines run on when a script replaces the built-ins that call functions'] = () => {
  const saved = [Reflect.apply, Function.prototype.call, Function.prototype.apply];
  const log = [];
  let controller;
  function* child() {
    log.push('child');
    yield null;
  }
  function* parent() {
    log.push('parent');
    yield child();
  }
  Reflect.apply = Function.prototype.call = Function.prototype.apply = () => {
    throw new Error('replaced');
  };
  try {
    controller = start(parent());
  } finally {
    [Reflect.apply, Function.prototype.call, Function.prototype.apply] = saved;
  }
  assert.deepEqual(log, ['parent', 'child']);
  assert.equal(controller.PrintStack(','), 'child,parent');
  controller.Stop();
};
