const assert = require('./assert');

exports['due timers run before the promise jobs of the tick'] = async () => {
  const order = [];
  await new Promise((resolve) => {
    setTimeout(() => {
      order.push('timer');
      Promise.resolve().then(() => order.push('job of the timer'));
      setTimeout(() => {
        order.push('timer set in the tick');
        resolve();
      }, 0);
    }, 0);
  });
  assert.deepEqual(order, ['timer', 'job of the timer', 'timer set in the tick']);
};

exports['timers with the same delay run in creation order'] = async () => {
  const order = [];
  for (const name of ['a', 'b', 'c']) setTimeout(() => order.push(name), 5);
  await assert.sleep(10);
  assert.deepEqual(order, ['a', 'b', 'c']);
};

exports['an interval repeats until cleared'] = async () => {
  let runs = 0;
  await new Promise((resolve) => {
    const id = setInterval(() => {
      if (++runs === 3) {
        clearInterval(id);
        resolve();
      }
    }, 1);
  });
  await assert.sleep(5);
  assert.equal(runs, 3);
};

exports['a cleared timeout never runs'] = async () => {
  let ran = false;
  clearTimeout(setTimeout(() => { ran = true; }, 0));
  await assert.sleep(2);
  assert.equal(ran, false);
};

exports['await chains resolve within the tick'] = async () => {
  const steps = [];
  const step = async (n) => { steps.push(n); return n; };
  assert.equal(await step(1) + await step(2), 3);
  assert.deepEqual(steps, [1, 2]);
};
