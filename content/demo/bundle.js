// The demo game's entry module: each part shows one piece of the host at work.
const log = require('demo_log');
const lifecycle = require('demo_lifecycle');
const config = require('demo_config');
const timers = require('demo_timers');

log.greet();
lifecycle.install();
require('net_demo').start();
require('routines_demo').start();
// The harbour's voyage, and the drawing over it; settled (well or not) when the voyage is over.
const voyage = require('harbour_demo')
  .start()
  .then(async (harbour) => {
    await require('draw_demo').start(harbour);
    await harbour.voyage;
  })
  .catch((e) => log.error('the harbour failed: ' + e));

(async () => {
  const fleet = await config.loadFleet();
  log.info('the fleet of ' + fleet.harbor + ': ' + fleet.ships.map((/** @type {{ name: string }} */ s) => s.name).join(', '));
  // Started: the launch page goes a second from now.
  native.GameLaunch.Instance.JsLuanchFinish();
  await timers.show();
  await voyage;
  lifecycle.quitSoonUnlessFramesGiven(1000);
})().catch((e) => log.error('the demo failed: ' + e));
