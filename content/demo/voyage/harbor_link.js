// The boat's position to keelson-harbor (-harbor HOST:PORT on the command line) and back: sent as a
// broadcast, which the server returns to every boat connected, this one too. Without a server the
// race goes on and says so once.
const K = native.Keelson;
const log = require('demo_log');

const Broadcast = 3;  // keelson-harbor's opcode, little-endian on the wire
const everyFrames = 30;

function harborAddress() {
  const args = Array.from(native.Engine.Application.commandLineArgs);
  const at = args.indexOf('-harbor');
  return at >= 0 && at + 1 < args.length ? args[at + 1] : null;
}

/** @param {string} text */
function broadcast(text) {
  const bytes = new Uint8Array(2 + text.length);
  new DataView(bytes.buffer).setUint16(0, Broadcast, true);
  for (let i = 0; i < text.length; ++i) bytes[2 + i] = text.charCodeAt(i) & 0x7f;
  return bytes.buffer;
}

/**
 * @param {(text: string) => void} say
 */
function create(say) {
  const address = harborAddress();
  let alone = false;
  /** @param {string} why */
  const goAlone = (why) => {
    if (alone) return;
    alone = true;
    log.info('voyage: ' + why + '; the race goes on without it');
    say('no harbor server');
  };
  if (!address) {
    goAlone('no harbor server (no -harbor HOST:PORT)');
    return { tick() {} };
  }
  const service = native['SceneSingleton<TService>'].Instance;
  const channel = service.GetChannel();
  let returned = 0;
  channel.errorCallback = (ch, code) => {
    if (code === K.ErrorCode.ERR_SocketConnSucc) return;
    goAlone('the harbor server at ' + address + ' is gone (error ' + code + ')');
    service.Remove(ch.Id);
    ch.errorCallback = null;
    ch.readCallback = null;
  };
  channel.readCallback = (arrayBuffer) => {
    if (new DataView(arrayBuffer).getUint16(0, true) !== Broadcast) return;
    const bytes = native.ByteArray.FromArrayBuffer(arrayBuffer);
    const text = K.ByteHelper.Utf8ToStr(bytes, 2, bytes.length - 2);
    if (returned++ === 0) log.info('voyage: the harbor sent our position back: ' + text);
    say('harbor: ' + text);
  };
  channel.Connect(address);
  return {
    /**
     * @param {number} frame
     * @param {{ x: number, y: number }} at
     */
    tick(frame, at) {
      if (alone || frame % everyFrames !== 0) return;
      channel.Send(broadcast('boat at ' + at.x.toFixed(2) + ',' + at.y.toFixed(2)));
    },
  };
}

module.exports = { create };
