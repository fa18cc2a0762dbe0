// The demo game's entry module: each part shows one piece of the host at work.
const log = require('demo_log');
const lifecycle = require('demo_lifecycle');
const config = require('demo_config');
const timers = require('demo_timers');

log.greet();
lifecycle.install();
require('net_demo').start();
require('routines_demo').start();
require('draw_demo').start().catch((e) => log.error('the drawing failed: ' + e));

(async () => {
  const fleet = await config.loadFleet();
  log.info('the fleet of ' + fleet.harbor + ': ' + fleet.ships.map((/** @type {{ name: string }} */ s) => s.name).join(', '));
  // Started: the launch page goes a second from now.
  native.GameLaunch.Instance.JsLuanchFinish();
  await timers.show();
  lifecycle.quitSoonUnlessFramesGiven(3000);
})().catch((e) => log.error('the demo failed: ' + e));
