// The harbour: harbour.scene holds the boat "Player" (a dynamic body without gravity, its hull and two
// sails), a trigger buoy, a rock, the camera that follows the boat over the weather camera, and the
// rain. The script gives the objects their sprites, sails the boat through the buoy into the rock by
// its velocity, turning hull and sails on the way, logs the contacts the boat reports, and lets the
// rain start with the voyage and stop a while after it ended.
const { SceneObject, SceneLoadMode, Material, Shader, Vector2, Vector3 } = native.Engine;
const { ResourceManager } = native.Keelson;
const { PlayerController, WeatherManager } = native;
const log = require('demo_log');
const lifecycle = require('demo_lifecycle');

const weatherLayer = 1;   // drawn by the weather camera alone, over the followed view
const speed = 2.5;        // world units per second
const braced = 30;        // degrees the yards are braced round from square
const rainAfterRock = 5000;  // ms the rain goes on once the boat is on the rock
const cameraTilt = 30;    // CameraFollow tilts its camera to (-30, 0, 0)

/**
 * @template T
 * @param {KeelsonNative.Engine.SceneObject} object
 * @param {Function & { prototype: T }} type
 * @returns {T}
 */
function componentOf(object, type) {
  for (let i = 0; i < object.componentCount; i++) {
    /** @type {unknown} */
    const component = object.GetComponentAt(i);
    if (component instanceof type) return /** @type {T} */ (component);
  }
  throw new Error(object.name + ' has no ' + type.name);
}

/** @param {string} name */
function find(name) {
  const object = SceneObject.Find(name);
  if (!object) throw new Error('harbour.scene has no ' + name);
  return object;
}

/** @type {KeelsonNative.Engine.Material | null} */
let lit = null;

// A sprite on an object of the world, lit by the 2D light, so that it dims as the weather turns.
/**
 * @param {KeelsonNative.Engine.SceneObject} object
 * @param {string} file
 */
async function dressObject(object, file) {
  if (!lit) lit = new Material(Shader.Find('Sprites/Lit'));
  const renderer = componentOf(object, native.Engine.SpriteRenderer);
  renderer.SetSprite(await ResourceManager.LoadSprite('sprites/' + file + '.png'));
  renderer.sharedMaterial = lit;
}

async function dress() {
  const sprites = { Sea: 'sea', Pier: 'pier', Buoy: 'buoy', Rock: 'rock', Hull: 'boat', Foresail: 'sail', Mainsail: 'sail' };
  for (const [name, file] of Object.entries(sprites)) await dressObject(find(name), file);
}

// The harbour loaded and dressed, its rain on the weather camera's layer.
async function open() {
  await ResourceManager.LoadScene('harbour.scene', SceneLoadMode.Additive);
  await dress();
  const rain = WeatherManager.Instance.goRain;
  if (!rain) throw new Error('harbour.scene gives the weather no rain');
  rain.layer = weatherLayer;
  const drops = componentOf(rain, native.Engine.ParticleEmitter);
  drops.SetSprite(await ResourceManager.LoadSprite('sprites/raindrop.png'));
}

exports.open = open;
exports.find = find;
exports.componentOf = componentOf;
exports.dressObject = dressObject;

// Without a player: the boat sails itself through the buoy onto the rock.
exports.start = async function start() {
  await open();
  const boat = find('Player');
  const player = componentOf(boat, PlayerController);
  const body = componentOf(boat, native.Engine.Rigidbody2D);
  const weatherCamera = find('Weather Camera');
  const followCamera = find('Follow Camera');
  const weather = WeatherManager.Instance;

  /** @type {Array<KeelsonNative.Engine.Vector3>} */
  let course = [find('Buoy').transform.position, find('Rock').transform.position];
  /** @type {(value?: unknown) => void} */
  let voyageEnded = () => {};
  const voyage = new Promise((resolve) => { voyageEnded = resolve; });
  let sailing = true;
  // The rock ends the voyage; a boat that reached the end of its course without hitting anything ends
  // it too, so the demo goes on to its end either way.
  /** @param {string} how */
  const endVoyage = (how) => {
    if (!sailing) return;
    sailing = false;
    course = [];
    log.info('the voyage is over: ' + how);
    setTimeout(() => {
      weather.SetWeather(0);
      log.info('the rain stops');
      voyageEnded();
    }, rainAfterRock);
  };

  player.JsOnPlayerEnter = (name) => log.info('the boat entered ' + name);
  player.JsOnPlayerExit = (name) => log.info('the boat left ' + name);
  player.JsOnPlayerCollision = (name) => {
    log.info('the boat hit ' + name);
    endVoyage('on the rocks');
  };
  player.Init();  // turns the boat's collider on: from now on it hears its contacts
  weather.SetWeather(1);
  log.info('the rain starts');

  lifecycle.everyFrame(() => {
    const at = boat.transform.position;
    // Through the middle of each point of the course in turn; the rock ends it before its middle.
    while (course.length > 1 && Math.hypot(course[0].x - at.x, course[0].y - at.y) < 0.15) course.shift();
    const to = course[0];
    const dx = to ? to.x - at.x : 0, dy = to ? to.y - at.y : 0, d = Math.hypot(dx, dy);
    if (!to || d < 0.05) {
      body.velocity = new Vector2(0, 0);
      if (to) endVoyage('the boat came to its last point without hitting anything');
      course = [];
      return;
    }
    const heading = (Math.atan2(dx, dy) * 180) / Math.PI;  // degrees clockwise from north
    player.SetAngle(heading);
    player.SetSailAngle(heading + 90 - braced);
    body.velocity = new Vector2((dx / d) * speed, (dy / d) * speed);
  });
  log.info('harbour: the boat sails for ' + find('Buoy').name + ' and ' + find('Rock').name + ' in the rain');

  return {
    boat,
    voyage,
    // Objects drawn over the view, fixed on screen, go under this (a position 10 in front of it).
    overlay: weatherCamera,
    overlayLayer: weatherLayer,
    /**
     * Sends the boat to the point of the sea under a screen position (pixels from the bottom left).
     * @param {number} x
     * @param {number} y
     */
    sailTo(x, y) {
      const { Screen } = native.Engine;
      const camera = componentOf(followCamera, native.Engine.Camera);
      const size = camera.orthographicSize, c = followCamera.transform.position;
      const u = ((x - Screen.width / 2) / (Screen.height / 2)) * size;
      const v = ((y - Screen.height / 2) / (Screen.height / 2)) * size;
      // The camera's up is (0, cos, -sin) and its view (0, sin, cos): follow the ray to z = 0.
      const cos = Math.cos((cameraTilt * Math.PI) / 180), sin = Math.sin((cameraTilt * Math.PI) / 180);
      const t = -(c.z - v * sin) / cos;
      course = [new Vector3(c.x + u, c.y + v * cos + t * sin, 0)];
    },
  };
};
