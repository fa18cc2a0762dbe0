// A render pass written in script, run for every camera: the first camera's picture (red, with a
// yellow square) is copied through a named temporary into a render texture, which the second camera
// (blue) shows in its place; a second pass names a temporary that does not exist, and from the
// script's sixth frame the copying pass is removed, so the second camera's own blue shows again. At
// the third frame it names the graphics libraries in the process.
const { SceneObject, Camera, TextRenderer, Screen, Color, Vector3, RenderPass, RenderFeatures, RenderTarget,
        RenderTexture } = native.Engine;
const { JsManager } = native;
// These pictures are of the game alone: the launch page, which covers the screen until the game has
// reported its start, goes at once.
const launch = native.UI.Root.Inst && native.UI.Root.Inst.GetChild('LaunchPage');
if (launch) launch.visible = false;

function AddCamera(name, depth, color) {
  const camera = Camera.AddTo(SceneObject.Create(name));
  camera.sceneObject.transform.position = new Vector3(0, 0, -10);
  camera.orthographicSize = Screen.height / 200;
  camera.backgroundColor = color;
  camera.depth = depth;
  return camera;
}
AddCamera('first', 0, new Color(1, 0, 0, 1));
AddCamera('second', 1, new Color(0, 0, 1, 1));

const square = TextRenderer.AddTo(SceneObject.Create('square'));
square.fontSize = 16;
square.text = '■';
square.color = new Color(1, 1, 0, 1);

const area = Screen.safeArea;
console.log('screen ' + Screen.width + 'x' + Screen.height + ' dpi ' + Screen.dpi + ' safe ' + area.x + ',' +
            area.y + ',' + area.width + ',' + area.height);

const copy = new RenderTexture(Screen.width, Screen.height);
const copying = new RenderPass(RenderPass.AfterRenderingTransparents, (commands, camera, target) => {
  console.log('pass ' + camera.sceneObject.name + ' ' + target.width + 'x' + target.height);
  if (camera.sceneObject.name === 'first') {
    commands.GetTemporaryRT('_ScreenCopyTexture', target, 'Point');
    commands.Blit(RenderTarget.camera, RenderTarget.Temporary('_ScreenCopyTexture'));
    commands.Blit(RenderTarget.Temporary('_ScreenCopyTexture'), RenderTarget.Texture(copy));
  } else {
    commands.Blit(RenderTarget.Texture(copy), RenderTarget.camera);
  }
});
const broken = new RenderPass(RenderPass.AfterRendering, (commands) => {
  commands.Blit(RenderTarget.Temporary('_Nothing'), RenderTarget.camera);
});
RenderFeatures.Add(copying);
RenderFeatures.Add(broken);

let frame = 0;
JsManager.Instance.JsOnUpdate = () => {
  ++frame;
  if (frame === 6) RenderFeatures.Remove(copying);
  if (frame === 3) {
    const maps = native.GameUtility.SafeReadAllText('/proc/self/maps').split('\n');
    const graphics = maps.filter((line) => /libEGL|libGLES|_dri\.so|libgallium|libLLVM/.test(line));
    console.log('graphics libraries: ' + [...new Set(graphics.map((line) => line.replace(/.* /, '')))].join(' '));
    const optional = maps.filter((line) => /libSDL2|libcurl|libasound/.test(line));
    console.log('window, sound and HTTP libraries: ' +
                [...new Set(optional.map((line) => line.replace(/.* /, '')))].join(' '));
  }
};
