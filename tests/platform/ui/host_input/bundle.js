// An input field over a black camera: a replayed tap focuses it, typed text and a Backspace edit it,
// Return submits, each logged; the field is drawn over the camera's picture.
const { SceneObject, Camera, Color, Vector3 } = native.Engine;
const UI = native.UI;
const root = UI.Root.Inst;
// The launch page covers the screen until the game reports its start: this picture is of the game.
const launch = root.GetChild('LaunchPage');
if (launch) launch.visible = false;
root.SetContentScale(64, 96, 64, 96);

const camera = Camera.AddTo(SceneObject.Create('camera'));
camera.sceneObject.transform.position = new Vector3(0, 0, -10);
camera.backgroundColor = new Color(0, 0, 0, 1);

const field = new UI.InputText();
field.SetSize(64, 30);
field.fontSize = 16;
field.On('onChanged', (e) => console.log('changed ' + e.dataText));
field.On('onSubmit', (e) => console.log('submitted ' + e.dataText));
root.AddChild(field);
