// The endurance run (tools/soak-host): the host's moving parts in a loop for a long run of frames at
// full speed, with a report of live counts and memory every `-soakreport` frames. Network rounds need
// keelson-harbor (`-harbor HOST:PORT`); the run ends after `-soakframes` frames with the number of
// failures it saw as its exit code (0 when none).
const K = native.Keelson;
const { Application, Time } = native.Engine;

function argument(name, fallback) {
  const args = Array.from(Application.commandLineArgs);
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}

const harbor = argument('-harbor', null);
const totalFrames = Number(argument('-soakframes', '200000'));
const reportEvery = Number(argument('-soakreport', '10000'));
// One part alone ("net", "routines", "timers", "content"), to find what grows.
const only = argument('-soakonly', null);
const runs = (part) => !only || only === part;
let failures = 0;
const fail = (what) => {
  failures += 1;
  if (failures <= 20) console.error('soak: ' + what);
};

// One network round at a time: connect, echo a burst of packets, check them, remove the channel.
let roundOpen = false;
function networkRound() {
  if (!harbor || roundOpen) return;
  roundOpen = true;
  const service = native['SceneSingleton<TService>'].Instance;
  const channel = service.GetChannel();
  const sent = [];
  let received = 0;
  // A removed channel still reports how its socket ended; this round has no use for that.
  const finish = (ch) => {
    service.Remove(ch.Id);
    ch.errorCallback = null;
    ch.readCallback = null;
    roundOpen = false;
  };
  channel.errorCallback = (ch, code) => {
    if (code === K.ErrorCode.ERR_SocketConnSucc) return;
    fail('channel error ' + code + ' after ' + received + ' of ' + sent.length + ' echoes');
    finish(ch);
  };
  channel.readCallback = (payload) => {
    const bytes = new Uint8Array(payload);
    const expected = sent[received++];
    if (!expected || bytes.length !== expected.length || bytes.some((b, i) => b !== expected[i]))
      fail('echo ' + received + ' came back changed');
    if (received === sent.length) finish(channel);
  };
  for (let i = 0; i < 16; i++) {
    const bytes = new Uint8Array(3 + ((i * 397) % 1500));
    new DataView(bytes.buffer).setUint16(0, 1, true);  // keelson-harbor's echo
    for (let j = 2; j < bytes.length; j++) bytes[j] = (i + j) & 0xff;
    sent.push(bytes);
    channel.Send(bytes.buffer);
  }
  channel.Connect(harbor);
}

function* leg(frames) {
  for (let i = 0; i < frames; i++) yield null;
}
function* voyage() {
  yield leg(2);
  yield K.DelayForFrames.Run(1, () => {});
  yield leg(1);
}

function routinesRound() {
  const controller = new K.CoroutineController();
  controller.StartCoroutine(K.GlobalSceneBehavior.Inst, voyage());
  K.DelayForFrames.Start(3, () => {});
}

function timersRound() {
  let beats = 0;
  const interval = setInterval(() => {
    if (++beats === 3) clearInterval(interval);
  }, 0);
  setTimeout(() => Promise.resolve(beats).then(() => {}), 1);
}

async function contentRound() {
  const { ResourceManager } = K;
  await ResourceManager.LoadConfigAsset('fleet.json');
  const table = ResourceManager.LoadConfig('fleet.json');
  if (!table || JSON.parse(table.text).ships.length !== 3) fail('the config table did not load');
  ResourceManager.ReleaseConfigAsset('fleet.json');
  const text = await ResourceManager.LoadTextAsset('logbook.txt');
  if (!text) fail('the text asset did not load');
  else ResourceManager.ReleaseAddressGO(text);
}

function report(frame) {
  K.Diagnostics.CollectGarbage();
  const d = K.Diagnostics;
  console.log('soak: frame ' + frame + ' resident ' + d.residentBytes + ' scriptHeap ' + d.scriptHeapBytes +
              ' scriptHeld ' + d.scriptHeldObjects + ' engineObjects ' + d.engineObjects + ' channels ' +
              d.channels + ' loadedAssets ' + d.loadedAssets + ' failures ' + failures);
}

let frame = 0;
let contentBusy = false;
native.JsManager.Instance.JsOnUpdate = () => {
  frame += 1;
  if (frame % 30 === 0 && runs('net')) networkRound();
  if (frame % 20 === 0 && runs('routines')) routinesRound();
  if (frame % 10 === 0 && runs('timers')) timersRound();
  if (frame % 50 === 0 && runs('content') && !contentBusy) {
    contentBusy = true;
    contentRound().catch((e) => fail('content: ' + e)).finally(() => (contentBusy = false));
  }
  if (frame % reportEvery === 0) report(frame);
  if (frame >= totalFrames) Application.Quit(failures === 0 ? 0 : 1);
};
console.log('soak: ' + totalFrames + ' frames, a report every ' + reportEvery + (harbor ? ', talking to ' + harbor : ', no harbor'));
