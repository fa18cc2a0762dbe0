// The demo game's entry module: each part shows one piece of the host at work.
const log = require('demo_log');
const lifecycle = require('demo_lifecycle');
const config = require('demo_config');
const timers = require('demo_timers');

log.greet();
lifecycle.install();
require('net_demo').start();
require('routines_demo').start();
// With a player (a window, or a recorded input) the voyage's race; without one the harbour's boat
// sails itself, and the drawing goes over it. Settled (well or not) when the harbour's voyage is over.
const voyageRace = require('voyage/voyage');
const racing = voyageRace.wanted();
const voyage = racing
  ? voyageRace.start().catch((e) => log.error('the voyage failed: ' + e + '\n' + e.stack))
  : require('harbour_demo')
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
  // The race quits by itself at its finish (or not at all in a window).
  if (!racing) lifecycle.quitSoonUnlessFramesGiven(1000);
})().catch((e) => log.error('the demo failed: ' + e));
