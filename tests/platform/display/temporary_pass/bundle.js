// A pass that blits the camera into a temporary every frame and publishes it as a global texture, as
// a blur pass does; at the game's frames 20 and 120 the render textures alive and the process's
// resident memory are printed.
const { SceneObject, Camera, Color, Vector3, RenderPass, RenderFeatures, RenderTarget, RenderTexture } = native.Engine;
const { JsManager } = native;
const { MemoryCounter } = native.Bramble.Debuger;

const camera = Camera.AddTo(SceneObject.Create('camera'));
camera.sceneObject.transform.position = new Vector3(0, 0, -10);
camera.backgroundColor = new Color(0, 0, 1, 1);
RenderFeatures.Add(new RenderPass(RenderPass.AfterRenderingTransparents, (commands, drawn, target) => {
  commands.GetTemporaryRT('_ScreenCopyTexture', target, 'Point');
  commands.Blit(RenderTarget.camera, RenderTarget.Temporary('_ScreenCopyTexture'));
  commands.SetGlobalTexture('_GrabBlurTexture', RenderTarget.Temporary('_ScreenCopyTexture'));
}));

let frame = 0;
JsManager.Instance.JsOnUpdate = () => {
  ++frame;
  if (frame !== 20 && frame !== 120) return;
  const memory = new MemoryCounter();
  memory.Update(1);
  console.log('frame ' + frame + ' targets ' + RenderTexture.liveCount + ' resident ' + memory.totalReserved);
};
