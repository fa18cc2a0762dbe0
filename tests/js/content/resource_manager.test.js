// Keelson.ResourceManager in the host's own registry, run without content: every member is there,
// and what needs the content system fails as a script error or a rejection instead of taking the host
// down. Loads against real content are tested in tests/content.
const assert = require('../jsrt/assert');
const RM = native.Keelson.ResourceManager;

exports['every member of the facade is a static function'] = () => {
  const members = ['PreloadJS', 'LoadTemplate', 'LoadTextAsset', 'LoadMusicAsset', 'LoadSprite', 'LoadTextBytes',
    'ReleaseAddressGO', 'LoadAllConfigBytes', 'LoadConfig', 'LoadConfigAsset', 'ReleaseConfigAsset',
    'GetStatusSummary', 'LoadScene', 'UnloadScene', 'UpdateData'];
  for (const name of members) assert.equal(typeof RM[name], 'function', name);
  assert.equal(new RM() instanceof RM, true, 'constructed');
  assert.equal(RM.GetStatusSummary(), '');
};

exports['the asset types are visible under their names'] = () => {
  for (const name of ['Asset', 'TextAsset', 'Texture2D', 'SpriteRect', 'Sprite', 'AudioClip', 'ObjectTemplate',
    'Scene', 'SceneInstance'])
    assert.equal(typeof native.Engine[name], 'function', name);
  assert.equal(native.Engine.SceneLoadMode.Additive, 1);
  assert.throws(() => new native.Engine.Sprite(), 'invalid arguments to Engine.Sprite constructor');
};

async function rejection(promise) {
  try {
    await promise;
  } catch (e) {
    return String(e.message);
  }
  return 'resolved';
}

// PreloadJS reaching the content system shows the script host's preload is the one installed. The
// error says what to do: keelson test has content only when given --content.
exports['without a content system a load rejects naming --content'] = async () => {
  const loads = [() => RM.LoadTextAsset('bundle.js'), () => RM.PreloadJS('JS'), () => RM.LoadSprite('boat'),
    () => RM.LoadTemplate('ship'), () => RM.LoadMusicAsset('waves')];
  for (const load of loads) {
    const message = await rejection(load());
    assert.equal(message, 'native exception: no content system is installed: keelson test runs without ' +
      'content; pass --content DIR|CATALOG to load some', String(load));
  }
};

exports['a table never loaded reads as null'] = () => {
  assert.equal(RM.LoadConfig('nothing.json'), null);
};
