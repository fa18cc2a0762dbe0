// What frames are drawn with, as scripts see it: bounds, meshes and their renderers, lights, command
// buffers and script render passes, the screen's safe area, and the errors of bad values.
const assert = require('../jsrt/assert');
const { SceneObject, Bounds, Mesh, MeshRenderer, SpriteRenderer, Light, Light2D, Material, Shader, Color,
        CommandBuffer, RenderTarget, RenderTexture, RenderTextureDescriptor, RenderPass, RenderFeatures,
        Screen, Camera, Vector2, Vector3 } = native.Engine;

function xyz(v) {
  return v.x + ',' + v.y + ',' + v.z;
}

exports['bounds grow to enclose points and boxes'] = () => {
  const box = Bounds.FromCenterAndSize(new Vector3(0, 0, 0), new Vector3(2, 2, 2));
  assert.equal(xyz(box.extents), '1,1,1');
  box.Encapsulate(new Vector3(3, 0, 0));
  assert.equal(xyz(box.min) + ' ' + xyz(box.max), '-1,-1,-1 3,1,1');
  box.Encapsulate(Bounds.FromCenterAndSize(new Vector3(0, -5, 0), new Vector3(1, 1, 1)));
  assert.equal(xyz(box.size), '4,6.5,2');
  assert.equal(box.Contains(new Vector3(3, 1, 1)), true);
  assert.equal(box.Contains(new Vector3(3.5, 0, 0)), false);
};

exports['a mesh renderer draws a mesh with a shared material or its own copy'] = () => {
  const mesh = new Mesh([new Vector3(0, 0, 0), new Vector3(2, 0, 0), new Vector3(0, 4, 0)], [0, 1, 2],
                        [new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1)]);
  assert.equal(mesh.vertexCount + ' ' + mesh.triangleCount, '3 1');
  assert.equal(xyz(mesh.bounds.center), '1,2,0');
  const hull = SceneObject.Create('hull');
  hull.transform.position = new Vector3(10, 0, 0);
  const renderer = MeshRenderer.AddTo(hull);
  renderer.mesh = mesh;
  assert.equal(xyz(renderer.bounds.center), '11,2,0');
  const shared = new Material(Shader.Find('KS/MainCharactor'));
  renderer.sharedMaterial = shared;
  renderer.material.color = new Color(1, 0, 0, 1);
  assert.equal(shared.color.g, 1, 'the shared material is not changed by the copy');
  assert.equal(renderer.sharedMaterial.color.g, 0, 'the copy is what the renderer draws with');
  assert.equal(renderer.material.shaderName, 'KS/MainCharactor');
  const sprite = SpriteRenderer.AddTo(SceneObject.Create('no sprite'));
  assert.equal(xyz(sprite.bounds.extents), '0,0,0');
};

exports['meshes that do not fit together are range errors'] = () => {
  const v = [new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0)];
  assert.throws(() => new Mesh(v, [0, 1]), 'Mesh: a mesh\'s triangles are three indices each, and 2 indices are not');
  assert.throws(() => new Mesh(v, [0, 1, 3]), 'Mesh: a mesh\'s triangle index 2 is 3, past its 3 vertices');
  assert.throws(() => new Mesh(v, [0, 1, 2], [new Vector2(0, 0)]), 'Mesh: a mesh has 3 vertices and 1 uv coordinates');
};

exports['lights keep their colour and intensity'] = () => {
  const sun = Light.AddTo(SceneObject.Create('sun'));
  const global = Light2D.AddTo(SceneObject.Create('global light'));
  assert.equal(sun.intensity + ' ' + global.color.r, '1 1');
  global.color = new Color(0.5, 0.5, 0.5, 1);
  sun.intensity = 0.25;
  assert.equal(global.color.r + ' ' + sun.intensity, '0.5 0.25');
};

exports['command buffers record commands and refuse what cannot run'] = () => {
  const commands = new CommandBuffer('copy');
  const descriptor = RenderTextureDescriptor.Of(64, 32);
  assert.equal(descriptor.depthBits + ' ' + descriptor.sampleCount, '32 1');
  commands.GetTemporaryRT('_Copy', descriptor);
  commands.Blit(RenderTarget.camera, RenderTarget.Temporary('_Copy'));
  commands.Blit(RenderTarget.Temporary('_Copy'), RenderTarget.Texture(new RenderTexture(8, 8)),
                new Material(Shader.Find('Hidden/Blur')));
  commands.SetGlobalTexture('_GrabBlurTexture', RenderTarget.Temporary('_Copy'));
  commands.ReleaseTemporaryRT('_Copy');
  assert.equal(commands.name + ' ' + commands.commandCount, 'copy 5');
  commands.Clear();
  assert.equal(commands.commandCount, 0);
  assert.throws(() => commands.GetTemporaryRT('_Copy', RenderTextureDescriptor.Of(0, 8)),
                'GetTemporaryRT: a render texture needs a positive size, not 0x8');
  assert.throws(() => commands.GetTemporaryRT('_Copy', descriptor, 'Trilinear'),
                'GetTemporaryRT: a filter is "Point" or "Bilinear", not "Trilinear"');
  assert.throws(() => commands.GetTemporaryRT('', descriptor), 'GetTemporaryRT: a temporary render texture needs a name');
  assert.throws(() => RenderTarget.Temporary(''), 'Temporary: a temporary render texture needs a name');
  assert.throws(() => RenderTarget.Texture(null), 'Texture: a render target needs a render texture');
  assert.throws(() => commands.SetGlobalTexture('', RenderTarget.camera), 'SetGlobalTexture: a global texture needs a name');
  assert.equal(commands.commandCount, 0);
};

exports['render passes are added once and removed'] = () => {
  assert.equal(RenderPass.AfterRenderingTransparents, 500);
  assert.equal(RenderPass.BeforeRenderingOpaques, 250);
  const pass = new RenderPass(RenderPass.AfterRenderingOpaques, () => {});
  assert.equal(pass.event, 300);
  pass.event = RenderPass.AfterRendering;
  assert.equal(pass.event, 1000);
  RenderFeatures.Add(pass);
  RenderFeatures.Add(pass);
  RenderFeatures.Remove(pass);
  RenderFeatures.Remove(pass);
  assert.throws(() => new RenderPass(500, null), 'RenderPass: a render pass needs a function to run');
  assert.throws(() => RenderFeatures.Add(null), 'Add: RenderFeatures.Add needs a render pass');
};

exports['the screen has a safe area'] = () => {
  const area = Screen.safeArea;
  assert.equal(area.width > 0 && area.height > 0, true);
  assert.equal(area.x + area.width <= Screen.width && area.y + area.height <= Screen.height, true);
};

// keelson test draws with no renderer unless asked: the frame still runs every camera's passes and
// their commands, and no graphics library is in the process.
exports['test frames run cameras and passes with no graphics driver loaded'] = async () => {
  const camera = Camera.AddTo(SceneObject.Create('test camera'));
  const seen = [];
  const pass = new RenderPass(RenderPass.AfterRendering, (commands, drawn, target) => {
    seen.push(drawn.sceneObject.name + ' ' + target.width + 'x' + target.height);
    commands.GetTemporaryRT('_Copy', target, 'Point');
    commands.Blit(RenderTarget.camera, RenderTarget.Temporary('_Copy'));
  });
  RenderFeatures.Add(pass);
  try {
    await native.Keelson.DelayForFrames.Await(2);
  } finally {
    RenderFeatures.Remove(pass);
    camera.sceneObject.Destroy();
  }
  assert.equal(seen[0], 'test camera ' + Screen.width + 'x' + Screen.height);
  const maps = native.GameUtility.SafeReadAllText('/proc/self/maps');
  const graphics = maps.split('\n').filter((line) => /libEGL|libGLES|_dri\.so|libgallium|libLLVM/.test(line));
  assert.equal([...new Set(graphics.map((line) => line.replace(/.* /, '')))].join(' '), '');
};
