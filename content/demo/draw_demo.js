// Drawing: a camera that drifts over the sea, sprites from the content (a boat and soft-edged buoys),
// a line of text in Chinese and English, and a press that sends the boat to where it lands, rings a
// chime and logs the touch.
const { SceneObject, Camera, SpriteRenderer, TextRenderer, AudioSource, Input, Screen, Color, Vector3, Time } =
  native.Engine;
const { ResourceManager } = native.Keelson;
const log = require('demo_log');
const lifecycle = require('demo_lifecycle');

const pixelsPerUnit = 100;

/**
 * A scene object at x, y (world units), scaled.
 * @param {string} name
 * @param {number} x
 * @param {number} y
 * @param {number} scale
 */
function place(name, x, y, scale) {
  const object = SceneObject.Create(name);
  object.transform.position = new Vector3(x, y, 0);
  object.transform.localScale = new Vector3(scale, scale, 1);
  return object;
}

exports.start = async function start() {
  const cameraObject = SceneObject.Create('Main Camera');
  cameraObject.transform.position = new Vector3(0, 0, -10);
  const camera = Camera.AddTo(cameraObject);
  camera.orthographicSize = Screen.height / 2 / pixelsPerUnit;
  camera.backgroundColor = new Color(0.06, 0.24, 0.38, 1);

  const boatSprite = await ResourceManager.LoadSprite('sprites/boat.png');
  const buoySprite = await ResourceManager.LoadSprite('sprites/buoy.png');
  const boat = place('Player', 0, -2, 3);
  const hull = SpriteRenderer.AddTo(boat);
  hull.SetSprite(boatSprite);
  hull.sortingOrder = 1;
  [[-2, 2], [2, 1], [-1, -4], [2.2, -3.5]].forEach(([x, y], i) => {
    const buoy = SpriteRenderer.AddTo(place('Buoy ' + i, x, y, 2));
    buoy.SetSprite(buoySprite);
    buoy.sortingOrder = 2;
  });

  const title = TextRenderer.AddTo(place('Title', -2.9, 6.4, 1));
  title.fontSize = 36;
  title.text = '启航 Keelson 帆船';
  title.color = new Color(1, 0.95, 0.8, 1);
  title.sortingOrder = 3;

  const chime = AudioSource.AddTo(boat);
  chime.SetClip(await ResourceManager.LoadMusicAsset('sounds/chime.wav'));
  chime.volume = 0.6;

  /** @type {KeelsonNative.Engine.Vector3 | null} */
  let target = null;
  const start = Time.time;
  lifecycle.everyFrame(() => {
    // The camera drifts slowly back and forth, the title with it.
    const drift = Math.sin((Time.time - start) * 0.5) * 0.3;
    cameraObject.transform.position = new Vector3(drift, 0, -10);
    title.sceneObject.transform.position = new Vector3(drift - 2.9, 6.4, 0);
    for (let i = 0; i < Input.touchCount; i++) {
      const touch = Input.GetTouch(i);
      const p = touch.position;
      log.info('touch ' + touch.fingerId + ' ' + touch.phase + ' at ' + Math.round(p.x) + ',' + Math.round(p.y));
      if (touch.phase === 'Began') chime.Play();
      if (touch.phase === 'Began' || touch.phase === 'Moved') {
        target = new Vector3((p.x - Screen.width / 2) / pixelsPerUnit + drift, (p.y - Screen.height / 2) / pixelsPerUnit, 0);
      }
    }
    if (target) {
      const at = boat.transform.position;
      const t = Math.min(1, Time.deltaTime * 4);
      boat.transform.position = new Vector3(at.x + (target.x - at.x) * t, at.y + (target.y - at.y) * t, 0);
    }
  });
  log.info('drawing: a boat, four buoys and a title on a ' + Screen.width + 'x' + Screen.height + ' screen');
};
