// DelayForFrames from script: frame-exact callbacks, restarts, stops, and Await as a promise.
const assert = require('../jsrt/assert');
const { frames, timed } = require('./frames');
const { DelayForFrames } = native.Keelson;
const { Time } = native.Engine;

// Starts a delay of `numFrames` that notes, relative to its start, the frames of its callbacks.
function recorded(clock, numFrames, log) {
  const first = clock.frame;
  return DelayForFrames.Start(
    numFrames,
    () => log.push('done ' + (clock.frame - first)),
    () => log.push('update ' + (clock.frame - first)),
  );
}

exports['delays call back on exact frames'] = () =>
  timed(async (clock) => {
    const cases = [
      { numFrames: 0, expected: ['done 0'] },
      { numFrames: -2, expected: ['done 0'] },
      { numFrames: 1, expected: ['update 0', 'done 1'] },
      { numFrames: 3, expected: ['update 0', 'update 1', 'update 2', 'done 3'] },
    ];
    for (const c of cases) {
      const log = [];
      recorded(clock, c.numFrames, log);
      await frames(c.numFrames + 2);
      assert.deepEqual(log, c.expected, c.numFrames + ' frames');
    }
  });

exports['Start again stops the first run and restarts the count'] = () =>
  timed(async (clock) => {
    const log = [];
    let first = clock.frame;
    const delay = new DelayForFrames(
      3,
      () => log.push('done ' + (clock.frame - first)),
      () => log.push('update'),
    );
    assert.equal(delay.Start(), delay, 'Start gives the same object');
    // Restarted one frame later, from a routine of that frame (after the first run's step in it).
    DelayForFrames.Start(1, () => {
      first = clock.frame;
      delay.Start();
    });
    await frames(6);
    // Two updates of the first run (its frames 0 and 1), three of the second, then its end.
    assert.deepEqual(log, ['update', 'update', 'update', 'update', 'update', 'done 3']);
  });

exports['Stop before the end calls nothing more; Stop after the end is harmless'] = async () => {
  let calls = 0;
  const delay = DelayForFrames.Start(2, () => (calls += 100), () => calls++);
  delay.Stop();
  await frames(3);
  assert.equal(calls, 1, 'only the first update ran');
  const short = DelayForFrames.Start(0, () => calls++);
  short.Stop();
  short.Stop();
  assert.equal(calls, 2);
};

exports['a constructed delay waits for Start; its update callback may be left out'] = async () => {
  let done = 0;
  const delay = new DelayForFrames(1, () => done++);
  await frames(2);
  assert.equal(done, 0);
  delay.Start();
  await frames(2);
  assert.equal(done, 1);
};

exports['Await goes on once the delay has ended'] = () =>
  timed(async (clock) => {
    for (const numFrames of [3, 1, 0]) {
      // A twin delay started with it ends in the same frame and notes which one that is.
      let endedAt = null;
      let endedInFrame = null;
      DelayForFrames.Start(numFrames, () => {
        endedAt = clock.frame;
        endedInFrame = Time.frameCount;
      });
      const first = clock.frame;
      const result = await DelayForFrames.Await(numFrames);
      assert.equal(result, undefined);
      assert.equal(endedAt - first, numFrames, 'the delay of ' + numFrames + ' frames ended on time');
      // The awaiting code goes on once the delay has ended: in its frame, or, where the task's
      // completion waits in the main thread's queue, at the start of the next.
      assert.equal(endedInFrame !== null, true, 'went on before the end of ' + numFrames);
      const late = Time.frameCount - endedInFrame;
      assert.equal(late === 0 || late === 1, true, 'went on ' + late + ' frames after the end of ' + numFrames);
    }
  });
