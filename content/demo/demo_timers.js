// Timers and promises, run by the environment's tick: due timers first, then promise jobs.
const log = require('demo_log');

const sleep = (/** @type {number} */ ms) => new Promise((resolve) => setTimeout(resolve, ms));

exports.show = async function show() {
  /** @type {string[]} */
  const order = [];
  setTimeout(() => order.push('timer'), 0);
  Promise.resolve().then(() => order.push('promise'));
  await sleep(50);
  log.info('a promise job runs before a zero-delay timer: ' + order.join(' then '));

  let beats = 0;
  await /** @type {Promise<void>} */ (new Promise((resolve) => {
    const id = setInterval(() => {
      beats += 1;
      if (beats === 3) {
        clearInterval(id);
        resolve();
      }
    }, 100);
  }));
  log.info('an interval beat ' + beats + ' times and was cleared');
};
