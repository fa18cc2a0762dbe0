// The routines demo: a voyage as nested generators under one controller, where each leg is a child
// routine and a frame ends only where a routine waits; beside it a frame delay counting down.
const K = native.Keelson;

/** @typedef {(text: string) => void} Log */

/**
 * @param {string} from
 * @param {string} to
 * @param {number} frames
 * @param {Log} log
 */
function* leg(from, to, frames, log) {
  log('leg ' + from + ' -> ' + to + ' sets sail');
  for (let i = 0; i < frames; i++) yield null;  // one frame per yield
  log('leg ' + from + ' -> ' + to + ' arrives');
}

/**
 * @param {KeelsonNative.Keelson.CoroutineController} controller
 * @param {Log} log
 */
function* voyage(controller, log) {
  log('voyage starts; stack: ' + controller.PrintStack(' < '));
  yield leg('Harbor', 'Cape', 3, log);
  yield K.DelayForFrames.Run(2, () => log('a two-frame pause in the middle of the voyage ends'));
  yield leg('Cape', 'Isle', 2, log);
  log('voyage ends');
}

function start() {
  const log = (/** @type {string} */ text) => console.log('routines demo, frame ' + native.Engine.Time.frameCount + ': ' + text);
  const controller = new K.CoroutineController();
  controller.StartCoroutine(K.GlobalSceneBehavior.Inst, voyage(controller, log));
  K.DelayForFrames.Start(
    5,
    () => log('the five-frame countdown is over; the voyage is ' + (controller.IsRunning() ? 'on' : 'over')),
    () => log('countdown'),
  );
}

module.exports = { start };
