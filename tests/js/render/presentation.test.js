// The presentation layer as scripts see it: value types, cameras and their stacks, renderers,
// materials by shader name, audio sources, and the errors of bad values.
const assert = require('../jsrt/assert');
const { SceneObject, Camera, SpriteRenderer, TextRenderer, AudioSource, Material, Shader, RenderTexture, Input,
        Quaternion, Rect, Matrix4x4, Vector2, Vector3, Color } = native.Engine;

function near(actual, expected, what) {
  assert.equal(Math.abs(actual - expected) < 1e-4, true, what + ': ' + actual + ' is not ' + expected);
}

exports['Quaternion, Rect and Matrix4x4 compute as the engine does'] = () => {
  const quarter = Quaternion.Euler(new Vector3(0, 0, 90));
  const turned = quarter.Rotate(new Vector3(1, 0, 0));
  near(turned.x, 0, 'x');
  near(turned.y, 1, 'y');
  near(quarter.eulerAngles.z, 90, 'euler z');
  near(Quaternion.Multiply(quarter, quarter).Rotate(new Vector3(1, 0, 0)).x, -1, 'half turn');
  const rect = new Rect(10, 20, 30, 40);
  assert.equal(rect.Contains(new Vector2(10, 20)), true);
  assert.equal(rect.Contains(new Vector2(40, 20)), false);
  const m = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, new Vector3(2, 2, 2));
  const p = m.MultiplyPoint(new Vector3(1, 1, 1));
  assert.equal(p.x + ',' + p.y + ',' + p.z, '3,4,5');
  assert.equal(m.Get(0, 3), 1);
  assert.throws(() => m.Get(4, 0), 'Get: a matrix has rows and columns 0 to 3, not 4, 0');
};

exports['cameras stack overlays at the front, as the follow cameras add them'] = () => {
  const base = Camera.AddTo(SceneObject.Create('base'));
  const world = Camera.AddTo(SceneObject.Create('world'));
  const follow = Camera.AddTo(SceneObject.Create('follow'));
  world.isOverlay = true;
  follow.isOverlay = true;
  base.AddToStack(world);
  base.AddToStack(follow);
  base.AddToStack(null);  // nothing to add
  assert.equal(base.stackCount, 2);
  assert.equal(base.isOverlay, false);
  base.orthographicSize = 2;
  base.backgroundColor = new Color(1, 0, 0, 1);
  assert.equal(base.backgroundColor.r, 1);
  base.targetTexture = new RenderTexture(64, 32);
  assert.equal(base.targetTexture.width + 'x' + base.targetTexture.height, '64x32');
  assert.throws(() => new RenderTexture(0, 32), 'RenderTexture: a render texture needs a positive size, not 0x32');
};

exports['renderers take materials by shader name and sorting layers by name'] = () => {
  const renderer = SpriteRenderer.AddTo(SceneObject.Create('boat'));
  assert.equal(renderer.sharedMaterial.shaderName, 'Sprites/Default');
  const material = new Material(Shader.Find('KS/battelCharactor'));
  material.color = new Color(0.5, 0.5, 0.5, 1);
  renderer.sharedMaterial = material;
  assert.equal(renderer.sharedMaterial.shaderName, 'KS/battelCharactor');
  assert.equal(Shader.Find('KS/NoSuchShader'), null);
  assert.throws(() => new Material(Shader.Find('KS/NoSuchShader')), 'Material: a material needs a shader');
  assert.equal(renderer.sortingLayerName, 'Default');
  renderer.sortingLayerName = 'Boats';
  assert.equal(renderer.sortingLayerName, 'Boats');
  renderer.flipX = true;
  assert.equal(renderer.flipX, true);
};

exports['text measures without drawing'] = () => {
  const text = TextRenderer.AddTo(SceneObject.Create('title'));
  text.fontSize = 20;
  text.text = '帆船 sails\nsecond line';
  assert.equal(text.lineCount, 2);
  assert.equal(text.preferredWidth > 80 && text.preferredWidth < 200, true, 'width ' + text.preferredWidth);
  assert.throws(() => { text.fontSize = 0; }, 'fontSize: a text size is 1 to 512 pixels, not 0');
};

exports['an audio source without a clip does not play, and no touch is a range error'] = () => {
  const source = AudioSource.AddTo(SceneObject.Create('speaker'));
  source.Play();
  assert.equal(source.isPlaying, false);
  source.volume = 0.5;
  assert.equal(source.volume, 0.5);
  assert.equal(Input.touchCount, 0);
  assert.throws(() => Input.GetTouch(0), 'GetTouch: no touch 0 in this frame (0)');
};
