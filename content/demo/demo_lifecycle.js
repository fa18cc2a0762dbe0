// The host's three callbacks, and the end of the demo: it quits by itself after a few seconds
// unless the host was told how many frames to run (--frames), which then decides.
const { JsManager } = native;
const { Application, Time } = native.Engine;
const log = require('demo_log');

let frames = 0;
/** @type {Array<() => void>} */
const everyFrame = [];

exports.install = function install() {
  const manager = JsManager.Instance;
  manager.JsOnUpdate = () => {
    frames += 1;
    for (const f of everyFrame) f();
  };
  manager.JsOnDispose = () => log.info('the environment is being disposed');
  manager.JsOnApplicationQuit = () => log.info('quitting after ' + frames + ' frames');
};

// The frames the game has run, counted as --frames, --input and --screenshot count them (the launch's
// frames, which Time.frameCount includes, are not).
exports.frame = () => frames;

// Calls f once every frame from now on.
/** @param {() => void} f */
exports.everyFrame = function (f) {
  everyFrame.push(f);
};

/** @param {number} ms */
exports.quitSoonUnlessFramesGiven = function quitSoonUnlessFramesGiven(ms) {
  if (Array.from(Application.commandLineArgs).includes('--frames')) return;
  log.info('quitting in ' + ms / 1000 + ' s (frame ' + Time.frameCount + ')');
  setTimeout(() => Application.Quit(0), ms);
};
