// Frame counting for the routines' script tests. A clock is a zero-delay interval: it runs once a
// tick, first thing in the tick, and the tick comes before the frame's routines, so code run by the
// tick and routines resumed in the same frame read the same number.
const { DelayForFrames } = native.Keelson;

exports.host = () => native.Keelson.GlobalSceneBehavior.Inst;

// Runs `test(clock)` with a clock reading 0 in the current frame.
exports.timed = async function timed(test) {
  const clock = { frame: 0 };
  const interval = setInterval(() => clock.frame++, 0);
  try {
    await test(clock);
  } finally {
    clearInterval(interval);
  }
};

// Resolves once `n` frames have passed.
exports.frames = (n) => DelayForFrames.Await(n);

// Resolves once `test()` holds, checking once a frame; rejects after `limit` frames.
exports.until = async function until(test, limit = 600) {
  for (let i = 0; i < limit; i++) {
    if (test()) return;
    await DelayForFrames.Await(1);
  }
  throw new Error('the condition did not hold within ' + limit + ' frames');
};
