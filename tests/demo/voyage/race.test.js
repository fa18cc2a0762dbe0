// The race's rules: marks count only in order, the last is the finish, the clock ends a race that
// does not get there, and the score is the marks and the whole seconds left.
const assert = require('../../js/jsrt/assert');
const { Race, clockText } = require('../../../content/demo/voyage/race');

const rules = { limitSeconds: 30, pointsPerMark: 100, pointsPerSecondLeft: 10 };
const marks = ['A', 'B', 'C'];

exports['marks count only in their order, and the last one finishes with the seconds left scored'] = () => {
  const race = new Race(marks, rules);
  race.restart(100);
  assert.equal(race.round('B', 130), false, 'B before A');
  assert.equal(race.round('A', 160), true);
  assert.equal(race.round('A', 170), false, 'A again');
  assert.equal(race.next, 'B');
  assert.equal(race.score, 100);
  race.round('B', 400);
  assert.equal(race.finish, null);
  race.round('C', 100 + 12.5 * 60);  // 12.5 s in: 17 whole seconds left
  assert.deepEqual(race.finish, { frame: 850, outOfTime: false });
  assert.equal(race.score, 300 + 170);
  assert.equal(race.elapsedSeconds(5000), 12.5, 'the clock stops at the finish');
  assert.equal(race.round('C', 900), false, 'nothing counts after the finish');
};

exports['the clock ends the race at the limit, extra time included, scoring the marks alone'] = () => {
  const cases = [
    { extra: 0, checked: 100 + 30 * 60 - 1, ended: false },
    { extra: 0, checked: 100 + 30 * 60, ended: true, frame: 1900 },
    { extra: 10, checked: 100 + 35 * 60, ended: false },
    { extra: 10, checked: 100 + 45 * 60, ended: true, frame: 100 + 40 * 60 },
  ];
  for (const c of cases) {
    const race = new Race(marks, rules);
    race.restart(100);
    race.round('A', 200);
    race.addTime(c.extra);
    assert.equal(race.checkClock(c.checked), c.ended, JSON.stringify(c));
    if (!c.ended) continue;
    assert.deepEqual(race.finish, { frame: c.frame, outOfTime: true }, JSON.stringify(c));
    assert.equal(race.score, 100, JSON.stringify(c));
    assert.equal(race.secondsLeft(c.checked + 600), 0);
  }
};

exports['extra time after the finish changes nothing, and a restart starts afresh'] = () => {
  const race = new Race(['A'], rules);
  race.restart(0);
  race.round('A', 600);  // 10 s in
  race.addTime(10);
  assert.equal(race.score, 100 + 200);
  race.restart(1000);
  assert.equal(race.finish, null);
  assert.equal(race.next, 'A');
  assert.equal(race.secondsLeft(1000 + 60), 29);
  assert.throws(() => new Race([], rules), 'a race needs at least one mark');
};

exports['the clock reads minutes, seconds and tenths rounded down'] = () => {
  const cases = [[0, '0:00.0'], [9.99, '0:09.9'], [30, '0:30.0'], [59.95, '0:59.9'], [61.25, '1:01.2'], [0.3, '0:00.3']];
  for (const [seconds, text] of cases) assert.equal(clockText(Number(seconds)), text, String(seconds));
};
