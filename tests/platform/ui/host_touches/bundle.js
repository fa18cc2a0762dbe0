// Logs each frame's touches as Input lists them, with those the UI took marked, and the button's
// clicks: a 32 x 32 button in the top left of a 64 x 96 screen.
const { Input, Time } = native.Engine;
const UI = native.UI;
const root = UI.Root.Inst;
const launch = root.GetChild('LaunchPage');
if (launch) launch.visible = false;
root.SetContentScale(64, 96, 64, 96);
const button = new UI.Button();
button.SetSize(32, 32);
root.AddChild(button);
button.OnClick(() => console.log('clicked at ' + Time.frameCount));
native.JsManager.Instance.JsOnUpdate = function () {
  const seen = [];
  for (let i = 0; i < Input.touchCount; ++i) {
    const t = Input.GetTouch(i);
    seen.push(t.fingerId + ':' + t.phase + (UI.Stage.IsTouchOverUI(t.fingerId) ? '(ui)' : ''));
  }
  console.log('frame ' + Time.frameCount + ' ' + seen.join(' '));
};
