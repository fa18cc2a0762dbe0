// A camera that draws green for ten updates and is then switched off: from then on no camera
// draws, and the screen must show no picture left from before.
const { SceneObject, Camera, Screen, Color, Vector3 } = native.Engine;
const { JsManager } = native;
const launch = native.UI.Root.Inst && native.UI.Root.Inst.GetChild('LaunchPage');
if (launch) launch.visible = false;

const camera = Camera.AddTo(SceneObject.Create('camera'));
camera.sceneObject.transform.position = new Vector3(0, 0, -10);
camera.orthographicSize = Screen.height / 200;
camera.backgroundColor = new Color(0, 1, 0, 1);

let updates = 0;
JsManager.Instance.JsOnUpdate = () => {
  if (++updates === 10) {
    camera.enabled = false;
    console.log('camera off at frame ' + native.Engine.Time.frameCount);
  }
};
