// The race's screen, from the UI package ui/hud.json: the clock, the score and the next mark at the
// top, the reward button, the joystick over the lower part of the screen, a status line, and the
// finish panel with its restart button.
const { ResourceManager } = native.Keelson;
const UI = native.UI;

/**
 * @param {KeelsonNative.UI.Component} view
 * @param {string} path
 */
function child(view, path) {
  const object = view.GetChildByPath(path);
  if (!object) throw new Error('the voyage\'s screen has no ' + path);
  return object;
}

/** @param {KeelsonNative.UI.Object | null} object */
function asButton(object) {
  const button = object && object.AsButton();
  if (!button) throw new Error('the voyage\'s screen has a ' + (object ? object.name : 'missing object') + ' that is not a button');
  return button;
}

async function open() {
  await ResourceManager.LoadPanePackage('voyage/ui/hud.json', 'voyage/ui/');
  const root = UI.Root.Inst;
  if (!root) throw new Error('there is no UI stage to show the voyage on');
  const view = UI.Packages.CreateObject('Voyage', 'Hud').AsComponent();
  if (!view) throw new Error('the Voyage package\'s Hud is not a component');
  view.SetSize(root.width, root.height);
  root.AddChild(view);
  const pad = child(view, 'pad').AsComponent();
  if (!pad) throw new Error('the voyage\'s pad is not a component');
  const finish = child(view, 'finish');
  const reward = asButton(child(view, 'reward'));
  const restart = asButton(child(view, 'finish.restart'));
  /** @param {string} path @param {string} text */
  const say = (path, text) => { const o = child(view, path); if (o.text !== text) o.text = text; };
  return {
    joystick: new native.JoystickModule(pad),
    /** @param {{ clock: string, score: number, next: string }} shown */
    show(shown) {
      say('clock', shown.clock);
      say('score', String(shown.score));
      say('next', shown.next);
    },
    /** @param {string} text */
    status: (text) => say('status', text),
    /** @param {string} title @param {boolean} offered */
    reward(title, offered) {
      reward.title = title;
      reward.touchable = offered;
      reward.alpha = offered ? 1 : 0.5;
    },
    /** @param {() => void} f */
    onReward: (f) => reward.OnClick(() => f()),
    /** @param {() => void} f */
    onRestart: (f) => restart.OnClick(() => f()),
    /** @param {{ result: string, time: string } | null} shown null hides the panel */
    finish(shown) {
      finish.visible = shown !== null;
      reward.visible = shown === null;
      if (shown) {
        say('finish.result', shown.result);
        say('finish.time', shown.time);
      }
    },
  };
}

module.exports = { open };
