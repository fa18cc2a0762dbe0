// The boat's way over the water, frame by frame: the joystick's angle as a direction on the sea,
// a speed that gathers while the stick is held and falls off when it is let go, and where along the
// way the boat first touched (or last cleared) a mark.

/**
 * The joystick's angle (degrees; 0 right, 90 down the screen) as a unit direction on the sea, whose
 * y is up the screen.
 * @param {number} degrees
 */
function directionOf(degrees) {
  const a = (degrees * Math.PI) / 180;
  return { x: Math.cos(a), y: -Math.sin(a) };
}

/**
 * Degrees clockwise from north, as the boat's SetAngle takes them.
 * @param {{ x: number, y: number }} direction
 */
function compassOf(direction) {
  return (Math.atan2(direction.x, direction.y) * 180) / Math.PI;
}

/**
 * The next frame's speed: a share of the way to full speed while steering, to rest otherwise.
 * @param {number} speed
 * @param {boolean} steering
 * @param {{ fullSpeed: number, pickUp: number, fallOff: number }} boat per-frame figures
 */
function nextSpeed(speed, steering, boat) {
  const next = steering ? speed + (boat.fullSpeed - speed) * boat.pickUp : speed * (1 - boat.fallOff);
  return next < 1e-4 ? 0 : next;
}

/**
 * @typedef {{ frame: number, x: number, y: number }} Wake
 */

/**
 * The frame of the earliest of the latest run of positions within `reach` of `at`: when the boat
 * first came that close, however late the physics told of it. Null when the last one is not close.
 * @param {Wake[]} wake oldest first
 * @param {{ x: number, y: number }} at
 * @param {number} reach
 */
function firstTouch(wake, at, reach) {
  let found = null;
  for (let i = wake.length - 1; i >= 0; i--) {
    if (Math.hypot(wake[i].x - at.x, wake[i].y - at.y) > reach) break;
    found = wake[i].frame;
  }
  return found;
}

/**
 * The latest position farther than `reach` from `at`, or null when there is none.
 * @param {Wake[]} wake oldest first
 * @param {{ x: number, y: number }} at
 * @param {number} reach
 */
function lastClear(wake, at, reach) {
  for (let i = wake.length - 1; i >= 0; i--)
    if (Math.hypot(wake[i].x - at.x, wake[i].y - at.y) > reach) return wake[i];
  return null;
}

module.exports = { directionOf, compassOf, nextSpeed, firstTouch, lastClear };
