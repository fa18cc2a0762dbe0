// The reward for extra time against the ad simulator: paid only when the video closes with its
// reward verified; a failed load tells the player why; a second press while one plays does nothing.
const assert = require('../../js/jsrt/assert');
const reward = require('../../../content/demo/voyage/reward');
const Simulator = native.KeelsonTest.AdSimulator;

/** @param {string[]} said */
function offered(said) {
  const ads = reward.create((text) => said.push(text));
  return { ads, paid: () => new Promise((resolve) => ads.offer(resolve)) };
}

exports['the reward is paid only for a video watched to its verified close'] = async () => {
  const cases = [
    { show: null, paid: true, last: 'thanks for watching' },
    { show: ['shown', 'skipped', 'closed'], paid: false, last: 'the ad was not finished: no extra time' },
    { show: ['shown', 'completed', 'verified:false', 'closed'], paid: false, last: 'the ad was not finished: no extra time' },
  ];
  for (const c of cases) {
    Simulator.Use(5);
    if (c.show) Simulator.QueueShow(c.show);
    const said = [];
    const { paid } = offered(said);
    assert.equal(await paid(), c.paid, JSON.stringify(c.show));
    assert.deepEqual(said, ['loading the ad', 'the ad is playing', c.last], JSON.stringify(c.show));
  }
};

exports['a load that fails says so and pays nothing; a press while the ad is busy is ignored'] = async () => {
  Simulator.Use(5);
  Simulator.QueueLoad(['error:20001:no fill']);
  const said = [];
  const { ads, paid } = offered(said);
  const first = paid();
  let second = false;
  ads.offer(() => { second = true; });
  assert.equal(await first, false);
  assert.equal(second, false, 'the second press was ignored');
  assert.equal(said.length, 2, said.join(' | '));
  assert.equal(said[1].startsWith('no ad now: '), true, said[1]);
  Simulator.Use(5);
  assert.equal(await paid(), true, 'offered again once the first is over');
};
