// The voyage: a race round the harbour's buoys in order against the clock, the boat steered by the
// joystick, the way to the next buoy drawn from a navigation query. Rocks stop it; rain comes and goes; a rewarded video buys extra time once a race; the
// boat's position goes to keelson-harbor and back; the finish panel shows the score and the time and
// sails again on its button. Everything counts frames, so a recorded input replays to one result.
const { Vector2, Vector3, Application } = native.Engine;
const { PlayerController, WeatherManager } = native;
const harbour = require('harbour_demo');
const lifecycle = require('demo_lifecycle');
const log = require('demo_log');
const { Race, clockText, framesPerSecond } = require('./race');
const steering = require('./steering');
const hudScreen = require('./hud');
const reward = require('./reward');
const harborLink = require('./harbor_link');
const courseLine = require('./course_line');

const marks = ['Buoy', 'Buoy 2', 'Buoy 3'];
const rocks = ['Rock', 'Rock 2'];
const rules = { limitSeconds: 30, pointsPerMark: 100, pointsPerSecondLeft: 10 };
const extraSeconds = 10;
const boatFigures = { fullSpeed: 1.5 / framesPerSecond, pickUp: 0.06, fallOff: 0.04 };
const startGunFrame = 120;   // the recorded input starts steering after it
const agroundFrames = 45;    // how long a rock holds the boat from the frame it touched
const rain = { wetFrames: 300, dryFrames: 240 };
const braced = 30;           // degrees the yards are braced round from square
const wakeFrames = 240;

const inWindow = () => Array.from(Application.commandLineArgs).includes('--window');

// A player steers: in a window, or from a recorded input.
exports.wanted = () => inWindow() || Array.from(Application.commandLineArgs).includes('--input');

/**
 * How close the boat's centre comes to an object's before their circles touch.
 * @param {KeelsonNative.Engine.SceneObject} a
 * @param {KeelsonNative.Engine.SceneObject} b
 */
function reach(a, b) {
  const radius = (/** @type {KeelsonNative.Engine.SceneObject} */ o) =>
    harbour.componentOf(o, native.Engine.CircleCollider2D).radius * o.transform.lossyScale.x;
  return radius(a) + radius(b);
}

exports.start = async function start() {
  await harbour.open();
  // The race's other marks and rocks wait in the harbour, put away while the boat sails itself.
  const course = harbour.find('Course');
  for (let i = 0; i < course.childCount; i++) {
    const object = course.GetChild(i);
    object.SetActive(true);
    await harbour.dressObject(object, object.name.startsWith('Rock') ? 'rock' : 'buoy');
  }
  // Rock 2 is in now: the navigation mesh is baked again without it.
  for (const problem of native.Engine.Navigation.Bake()) log.error('voyage: the course\'s navigation: ' + problem);
  const line = await courseLine.create();
  const hud = await hudScreen.open();
  const boat = harbour.find('Player');
  const player = harbour.componentOf(boat, PlayerController);
  const body = harbour.componentOf(boat, native.Engine.Rigidbody2D);
  const weather = WeatherManager.Instance;
  const home = boat.transform.position;
  /** @type {Map<string, { at: KeelsonNative.Engine.Vector3, reach: number }>} */
  const places = new Map();
  for (const name of [...marks, ...rocks]) {
    const object = harbour.find(name);
    places.set(name, { at: object.transform.position, reach: reach(boat, object) });
  }

  const race = new Race(marks, rules);
  let started = false;
  let raining = false;
  let at = { x: home.x, y: home.y };
  let speed = 0;
  let heading = { x: 0, y: 1 };
  /** @type {null | { x: number, y: number }} */
  let steer = null;  // the stick's direction while it is held
  let agroundUntil = -1;
  /** @type {import('./steering').Wake[]} */
  let wake = [];
  let rewardTaken = false;

  const ads = reward.create(hud.status);
  const link = harborLink.create(hud.status);
  const offerReward = () => hud.reward('+' + extraSeconds + ' s (ad)', !rewardTaken && !race.finish);
  offerReward();

  hud.joystick.onMove.Add((context) => { steer = steering.directionOf(context.data); });
  hud.joystick.onEnd.Add(() => { steer = null; });
  hud.onReward(() => {
    if (rewardTaken || race.finish) return;
    rewardTaken = true;
    offerReward();
    ads.offer((rewarded) => {
      if (!rewarded) rewardTaken = false;
      else if (race.finish) log.info('voyage: the reward came after the finish');
      else {
        race.addTime(extraSeconds);
        log.info('voyage: ' + extraSeconds + ' s more on the clock for the ad');
      }
      offerReward();
    });
  });

  /** @param {boolean} wet */
  const setRain = (wet) => {
    if (wet === raining) return;
    raining = wet;
    weather.SetWeather(wet ? 1 : 0);
    log.info(wet ? 'voyage: the rain comes' : 'voyage: the rain goes');
  };

  const finish = () => {
    const result = race.finish;
    if (!result) return;
    const time = clockText(race.elapsedSeconds(result.frame));
    const how = result.outOfTime ? 'out of time' : 'the finish';
    log.info('voyage: ' + how + ' at frame ' + result.frame + ': ' + race.rounded + ' of ' + marks.length +
             ' marks in ' + time + ', score ' + race.score);
    setRain(false);
    hud.finish({ result: 'Score ' + race.score, time: (result.outOfTime ? 'Out of time ' : 'Time ') + time });
    if (!inWindow()) lifecycle.quitSoonUnlessFramesGiven(3000);
  };

  const startGun = (/** @type {number} */ frame) => {
    race.restart(frame);
    started = true;
    at = { x: home.x, y: home.y };
    speed = 0;
    heading = { x: 0, y: 1 };
    agroundUntil = -1;
    wake = [];
    rewardTaken = false;
    offerReward();
    hud.finish(null);
    log.info('voyage: the start gun at frame ' + frame + ': round ' + marks.join(', ') + ' in order within ' +
             rules.limitSeconds + ' s');
  };
  hud.onRestart(() => {
    log.info('voyage: sail again');
    startGun(lifecycle.frame());
  });

  player.JsOnPlayerEnter = (name) => {
    log.info('the boat entered ' + name);
    const place = places.get(name);
    if (!started || !place || race.next !== name) return;
    const frame = steering.firstTouch(wake, place.at, place.reach) ?? lifecycle.frame();
    race.round(name, frame);
    log.info('voyage: rounded ' + name + ' (' + race.rounded + ' of ' + marks.length + ')');
    finish();
  };
  player.JsOnPlayerExit = (name) => log.info('the boat left ' + name);
  player.JsOnPlayerCollision = (name) => {
    log.info('the boat hit ' + name);
    const place = places.get(name);
    if (!place || !rocks.includes(name)) return;
    // Back to where the boat last cleared the rock, held from the frame it touched: the same however
    // late the contact is heard.
    const touched = steering.firstTouch(wake, place.at, place.reach) ?? lifecycle.frame();
    const clear = steering.lastClear(wake, place.at, place.reach);
    if (clear) at = { x: clear.x, y: clear.y };
    speed = 0;
    agroundUntil = touched + agroundFrames;
  };
  player.Init();

  lifecycle.everyFrame(() => {
    const frame = lifecycle.frame();
    if (!started) {
      if (frame < startGunFrame) return;
      if (frame > startGunFrame) log.error('voyage: the harbour was ready only at frame ' + frame +
                                           '; a recording made for a start at ' + startGunFrame + ' will go astray');
      startGun(frame);
    }
    const sailing = !race.finish && frame >= agroundUntil;
    if (!sailing) speed = 0;
    speed = steering.nextSpeed(speed, sailing && steer !== null, boatFigures);
    if (steer && sailing) heading = steer;
    at = { x: at.x + heading.x * speed, y: at.y + heading.y * speed };
    // The script places the boat; the body's velocity only keeps it awake to hear its contacts.
    boat.transform.position = new Vector3(at.x, at.y, home.z);
    body.velocity = new Vector2(heading.x * speed * framesPerSecond, heading.y * speed * framesPerSecond);
    const compass = steering.compassOf(heading);
    player.SetAngle(compass);
    player.SetSailAngle(compass + 90 - braced);
    wake.push({ frame, x: at.x, y: at.y });
    if (wake.length > wakeFrames) wake.shift();

    if (race.checkClock(frame)) finish();
    if (!race.finish) {
      const cycle = (frame - race.startFrame) % (rain.wetFrames + rain.dryFrames);
      setRain(cycle < rain.wetFrames);
    }
    hud.show({ clock: clockText(race.secondsLeft(frame)), score: race.score,
               next: race.next ? 'next: ' + race.next : 'all marks rounded' });
    link.tick(frame, at);
    const next = race.next && places.get(race.next);
    line.update(frame, at, next ? next.at : null);
  });
  log.info('voyage: drag on the lower half of the screen to steer; the start gun goes at frame ' + startGunFrame);
};
