// Drawing over the harbour: a line of text in Chinese and English fixed on screen, and a press that
// sends the harbour's boat to where it lands, rings a chime and logs the touch.
const { SceneObject, TextRenderer, AudioSource, Input, Color, Vector3 } = native.Engine;
const { ResourceManager } = native.Keelson;
const log = require('demo_log');
const lifecycle = require('demo_lifecycle');

/**
 * @param {{ boat: KeelsonNative.Engine.SceneObject, overlay: KeelsonNative.Engine.SceneObject,
 *           overlayLayer: number, sailTo: (x: number, y: number) => void }} harbour
 */
exports.start = async function start(harbour) {
  const titleObject = SceneObject.Create('Title');
  titleObject.SetParent(harbour.overlay);
  titleObject.layer = harbour.overlayLayer;
  titleObject.transform.localPosition = new Vector3(-1.25, 2.55, 10);
  const title = TextRenderer.AddTo(titleObject);
  title.fontSize = 22;
  title.text = '启航 Keelson 帆船';
  title.color = new Color(1, 0.95, 0.8, 1);
  title.sortingOrder = 20;

  const chime = AudioSource.AddTo(harbour.boat);
  chime.SetClip(await ResourceManager.LoadMusicAsset('sounds/chime.wav'));
  chime.volume = 0.6;

  lifecycle.everyFrame(() => {
    for (let i = 0; i < Input.touchCount; i++) {
      const touch = Input.GetTouch(i);
      const p = touch.position;
      log.info('touch ' + touch.fingerId + ' ' + touch.phase + ' at ' + Math.round(p.x) + ',' + Math.round(p.y));
      if (touch.phase === 'Began') chime.Play();
      if (touch.phase === 'Began' || touch.phase === 'Moved') harbour.sailTo(p.x, p.y);
    }
  });
  log.info('drawing: a title over the harbour, and a press steers the boat');
};
