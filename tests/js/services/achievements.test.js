// The achievement and analytics bridges from script: they take every call and the script relies on
// no effect.
const assert = require('../jsrt/assert');
const { SceneObject } = native.Engine;
const { LodestarAchievementManager } = native;
const TallyGA = native.Tally.TallyGA;

exports['the manager enabled last is Instance, and stays so when disabled'] = () => {
  const first = LodestarAchievementManager.AddTo(SceneObject.Create('first'));
  const second = LodestarAchievementManager.AddTo(SceneObject.Create('second'));
  assert.equal(LodestarAchievementManager.Instance, second);
  second.enabled = false;
  assert.equal(LodestarAchievementManager.Instance, second, 'disabling clears nothing');
  LodestarAchievementManager.Instance = first;
  assert.equal(LodestarAchievementManager.Instance, first, 'set from script');
  first.UnlockAchievement('');
  first.UnlockAchievement('ACH_FIRST_VOYAGE');
};

exports['TallyGA takes one or two strings for Event and nothing else'] = () => {
  TallyGA.StartWithAppKeyAndChannelId('app-key', 'channel');
  TallyGA.SetLogEnabled(true);
  TallyGA.ProfileSignIn('player-1');
  assert.equal(TallyGA.Event('harbour'), undefined);
  assert.equal(TallyGA.Event('harbour', 'buoy 3'), undefined);
  assert.throws(() => TallyGA.Event('harbour', 'buoy 3', 'extra'), 'invalid arguments to Event');
};
