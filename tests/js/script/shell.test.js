// The shell's types from script: build settings and the global update hook.
const assert = require('../jsrt/assert');
const { GlobalSceneBehavior, AddressableConfig } = native.Keelson;
const { GlobalConfig } = native;

const frame = () => new Promise((resolve) => setTimeout(resolve, 0));

exports['build settings: GlobalConfig is read-write, AddressableConfig constants are fixed'] = () => {
  assert.equal(GlobalConfig.Branch, 0, 'a default build has no branch');
  assert.equal(GlobalConfig.PaneDesignResolutionX, 640);
  assert.equal(GlobalConfig.PaneDesignResolutionY, 1386);
  GlobalConfig.Branch = 3;
  assert.equal(GlobalConfig.Branch, 3);
  GlobalConfig.Branch = 0;

  assert.deepEqual(
    [AddressableConfig.AssetsFolderName, AddressableConfig.JSLable, AddressableConfig.ConfigLabel,
      AddressableConfig.FlatBufferLable, AddressableConfig.VariantMapParttren, AddressableConfig.CommonMapPattren,
      AddressableConfig.LanguageConfigKey],
    ['AssetsPackage', 'JS', 'Config', 'FB', 'Variant', ',', 'language']);
  assert.throws(() => {
    'use strict';
    AddressableConfig.JSLable = 'other';
  }, '"JSLable" is read-only');
  assert.equal(AddressableConfig.JSLable, 'JS');
  const url = AddressableConfig.server_local_url;
  AddressableConfig.server_local_url = 'http://127.0.0.1:9/';
  assert.equal(AddressableConfig.server_local_url, 'http://127.0.0.1:9/');
  AddressableConfig.server_local_url = url;
  assert.equal(new GlobalConfig() instanceof GlobalConfig, true);
};

exports['the global update hook: one hidden object, made once'] = () => {
  const inst = GlobalSceneBehavior.Inst;
  assert.equal(GlobalSceneBehavior.Inst, inst);
  assert.equal(inst.sceneObject.name, 'GlobalSceneBehaviorInst');
  assert.throws(() => new GlobalSceneBehavior(), 'invalid arguments to Keelson.GlobalSceneBehavior constructor');
};

exports['AddUpdate twice runs twice a frame; RemoveUpdate of the function removes one'] = async () => {
  const inst = GlobalSceneBehavior.Inst;
  let runs = 0;
  const tick = () => runs++;
  assert.equal(inst.AddUpdate(tick), tick, 'AddUpdate answers the callback itself');
  inst.AddUpdate(tick);
  await frame();
  runs = 0;
  await frame();
  assert.equal(runs, 2);

  inst.RemoveUpdate(tick);
  inst.RemoveUpdate(null);
  inst.RemoveUpdate(() => runs++);  // never added
  await frame();
  runs = 0;
  await frame();
  assert.equal(runs, 1);

  inst.RemoveUpdate(tick);
  await frame();
  runs = 0;
  await frame();
  assert.equal(runs, 0);
};
