// Input replay: every touch is logged with its finger, phase and position, and a marker (a square
// glyph, its box's top left at the touch) follows the latest one; nothing depends on the clock or on
// loading, so a replay draws the same frames.
const { SceneObject, Camera, TextRenderer, Input, Screen, Color, Vector3 } = native.Engine;
const { JsManager } = native;
// These pictures are of the game alone: the launch page, which covers the screen until the game has
// reported its start, goes at once.
const launch = native.UI.Root.Inst && native.UI.Root.Inst.GetChild('LaunchPage');
if (launch) launch.visible = false;

const camera = Camera.AddTo(SceneObject.Create('camera'));
camera.sceneObject.transform.position = new Vector3(0, 0, -10);
camera.orthographicSize = Screen.height / 200;
camera.backgroundColor = new Color(0.1, 0.1, 0.3, 1);

const marker = TextRenderer.AddTo(SceneObject.Create('marker'));
marker.fontSize = 16;
marker.text = '■';
marker.color = new Color(1, 0.8, 0, 1);
marker.sceneObject.transform.position = new Vector3(-100, 0, 0);

JsManager.Instance.JsOnUpdate = () => {
  for (let i = 0; i < Input.touchCount; i++) {
    const t = Input.GetTouch(i);
    console.log('touch ' + t.fingerId + ' ' + t.phase + ' ' + t.position.x + ',' + t.position.y);
    marker.sceneObject.transform.position =
        new Vector3((t.position.x - Screen.width / 2) / 100, (t.position.y - Screen.height / 2) / 100, 0);
  }
  if (Input.GetKeyDown('Space')) console.log('key Space down');
};
