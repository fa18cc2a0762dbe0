// The boat's way: the stick's angle as a direction on the sea, the speed, and the frames a contact
// is dated to from the boat's wake.
const assert = require('../../js/jsrt/assert');
const steering = require('../../../content/demo/voyage/steering');

const near = (/** @type {number} */ a, /** @type {number} */ b) => Math.abs(a - b) < 1e-9;

exports['the stick\'s angle, 0 right and 90 down the screen, is a direction with y up the sea'] = () => {
  const cases = [[0, 1, 0, 90], [90, 0, -1, 180], [-90, 0, 1, 0], [180, -1, 0, -90], [-45, Math.SQRT1_2, Math.SQRT1_2, 45]];
  for (const [degrees, x, y, compass] of cases) {
    const d = steering.directionOf(degrees);
    assert.equal(near(d.x, x) && near(d.y, y), true, degrees + ': ' + JSON.stringify(d));
    assert.equal(near(Math.abs(steering.compassOf(d)), Math.abs(compass)), true, degrees + ' compass ' + steering.compassOf(d));
  }
};

exports['the speed gathers to full while steering and falls to rest without'] = () => {
  const boat = { fullSpeed: 1, pickUp: 0.5, fallOff: 0.5 };
  let speed = 0;
  for (let i = 0; i < 40; i++) speed = steering.nextSpeed(speed, true, boat);
  assert.equal(near(speed, 1), true, String(speed));
  let frames = 0;
  while (speed > 0 && frames < 100) speed = steering.nextSpeed(speed, false, boat), frames++;
  assert.equal(speed, 0, 'comes to rest');
  assert.equal(frames < 20, true, frames + ' frames');
};

exports['a contact is dated to the first frame of the latest run within reach; the clear place is before it'] = () => {
  const wake = [0, 1, 2, 3, 4, 5, 6, 7].map((i) => ({ frame: 10 + i, x: i * 0.5, y: 0 }));
  const rock = { x: 3, y: 0 };
  assert.equal(steering.firstTouch(wake, rock, 1), 14);       // x = 2 is the first within 1
  assert.deepEqual(steering.lastClear(wake, rock, 1), wake[3]);  // x = 1.5
  assert.equal(steering.firstTouch(wake, { x: 20, y: 0 }, 1), null, 'never near');
  const back = [...wake, { frame: 18, x: 10, y: 0 }, { frame: 19, x: 3, y: 0 }];
  assert.equal(steering.firstTouch(back, rock, 1), 19, 'away and back: the latest run');
  assert.equal(steering.lastClear([{ frame: 1, x: 3, y: 0 }], rock, 1), null);
};

exports['the course line\'s dots lie every step along the path\'s corners, from its start'] = () => {
  const { pointsAlong } = require('../../../content/demo/voyage/course_line');
  const corners = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 0.5 }];
  const points = pointsAlong(corners, 0.4, 10).map((p) => [Math.round(p.x * 100) / 100, Math.round(p.y * 100) / 100]);
  assert.deepEqual(points, [[0, 0], [0.4, 0], [0.8, 0], [1, 0.2]]);
  assert.equal(pointsAlong(corners, 0.4, 2).length, 2, 'no more than asked for');
  assert.deepEqual(pointsAlong([{ x: 2, y: 2 }], 0.4, 10), [], 'a path of one corner has no way to draw');
};
