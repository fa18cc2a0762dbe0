// Rewarded videos from script against the ad simulator: every outcome reaches the most recent
// caller's callback as (isSucceed, msg), on the main thread (a callback called elsewhere would throw).
const assert = require('../jsrt/assert');
const { AdController } = native;
const Simulator = native.KeelsonTest.AdSimulator;

const CACHED = '<Engine Log>...OnRewardVideoCached';
const CLOSE = '<Engine Log>...expressRewardAd close';
const NOT_LOADED = 'ad has not been loaded before';

// The next outcome a start reports: [isSucceed, msg].
const outcome = (start) => new Promise((resolve) => start((ok, msg) => resolve([ok, msg])));
const load = (ad, slot) => outcome((callback) => ad.LoadExpressRewardAd(callback, slot));
const show = (ad) => outcome((callback) => ad.ShowExpressRewardAd(callback));

function initialised() {
  Simulator.Use(5);
  const ad = new AdController();
  ad.InitTarn_SDK();
  return ad;
}

exports['a cached video is told, and one watched to its reward pays at its close'] = async () => {
  native.KeelsonTest.EngineLog.Take();
  const ad = initialised();
  assert.deepEqual(await load(ad, 1), [true, CACHED]);
  assert.deepEqual(await show(ad), [true, CLOSE]);
  const lines = native.KeelsonTest.EngineLog.Take().filter((l) => !l.includes('expressRewardAd '));
  assert.deepEqual(lines, ['Log: AdController InitTarn_SDK', 'Log: AdController LoadExpressRewardAd',
    'Log: <Engine Log>...OnRewardVideoAdLoad', 'Log: AdController ShowExpressRewardAd', 'Log: verify:true']);
};

exports['the close tells whether the reward was verified'] = async () => {
  const cases = [
    { show: ['shown', 'skipped', 'closed'], heard: [false, CLOSE] },
    { show: ['shown', 'completed', 'verified:false', 'closed'], heard: [false, CLOSE] },
    { show: ['shown', 'verify-failed:3:late', 'clicked', 'completed', 'verified:true', 'closed'], heard: [true, CLOSE] },
  ];
  for (const c of cases) {
    const ad = initialised();
    Simulator.QueueShow(c.show);
    assert.deepEqual(await load(ad, 2), [true, CACHED], c.show.join());
    assert.deepEqual(await show(ad), c.heard, c.show.join());
  }
};

exports['a second show of one load is refused at once; the first still hears its close'] = async () => {
  const ad = initialised();
  await load(ad, 1);
  const first = show(ad);
  const second = await show(ad);
  assert.deepEqual(second, [false, NOT_LOADED]);
  assert.deepEqual(await first, [true, CLOSE]);
  assert.deepEqual(await show(ad), [false, NOT_LOADED], 'closed: nothing loaded');
};

exports['a failed load tells its code and message'] = async () => {
  const ad = initialised();
  Simulator.QueueLoad(['error:20001:no ad to fill']);
  assert.deepEqual(await load(ad, 7), [false, 'OnRewardVideoAdLoadError-- code : 20001--message : no ad to fill']);
  assert.deepEqual(await show(ad), [false, NOT_LOADED]);
};

exports['a slot outside 1 to 7 is a script error and the pending callback keeps the events'] = async () => {
  const ad = initialised();
  const pending = load(ad, 1);
  for (const slot of [0, 8]) {
    let message = '';
    try {
      ad.LoadExpressRewardAd(() => { throw new Error('the refused callback was called'); }, slot);
    } catch (e) {
      message = e.message;
    }
    assert.equal(message.includes(`AdController.LoadExpressRewardAd: slotIndex ${slot} is outside 1 to 7`), true,
      message);
  }
  assert.deepEqual(await pending, [true, CACHED]);
};

exports['before InitTarn_SDK a load is answered at once that the SDK is not initialised'] = async () => {
  Simulator.Use(5);
  native.KeelsonTest.EngineLog.Take();
  const ad = new AdController();
  const heard = [];
  ad.LoadExpressRewardAd((ok, msg) => heard.push(ok, msg), 1);
  assert.deepEqual(heard, [false, 'the ad SDK is not initialised: call InitTarn_SDK first']);
  assert.deepEqual(native.KeelsonTest.EngineLog.Take(),
    ['Error: AdController LoadExpressRewardAd: the ad SDK is not initialised: call InitTarn_SDK first']);

  // Nor does a show, even while another controller's video is ready; that one stays ready.
  const ready = new AdController();
  ready.InitTarn_SDK();
  await load(ready, 1);
  heard.length = 0;
  ad.ShowExpressRewardAd((ok, msg) => heard.push(ok, msg));
  assert.deepEqual(heard, [false, 'the ad SDK is not initialised: call InitTarn_SDK first']);
  assert.deepEqual(await show(ready), [true, CLOSE]);
};
