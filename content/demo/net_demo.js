// The network demo: talks to keelson-harbor, the demo server that `make run` starts and names on the
// host's command line with `-harbor HOST:PORT`. It sends an echo and a time request, logs the
// replies, then asks the server to close the connection and logs that too.
const K = native.Keelson;

// keelson-harbor's opcodes (little-endian on the wire).
const Opcode = { Echo: 1, Time: 2, Close: 4 };

function harborAddress() {
  const args = Array.from(native.Engine.Application.commandLineArgs);
  const at = args.indexOf('-harbor');
  return at >= 0 && at + 1 < args.length ? args[at + 1] : null;
}

/**
 * A payload: the opcode, then the message (ASCII text here).
 * @param {number} opcode
 */
function payload(opcode, text = '') {
  const bytes = new Uint8Array(2 + text.length);
  new DataView(bytes.buffer).setUint16(0, opcode, true);
  for (let i = 0; i < text.length; ++i) bytes[2 + i] = text.charCodeAt(i) & 0x7f;
  return bytes.buffer;
}

/** @param {ArrayBuffer} arrayBuffer */
function messageText(arrayBuffer) {
  const bytes = native.ByteArray.FromArrayBuffer(arrayBuffer);
  return K.ByteHelper.Utf8ToStr(bytes, 2, bytes.length - 2);
}

function start() {
  const address = harborAddress();
  if (!address) {
    console.log('net demo: no -harbor HOST:PORT on the command line, so no server to talk to');
    return;
  }
  const service = native['SceneSingleton<TService>'].Instance;
  const channel = service.GetChannel();
  // The callbacks close over the channel; clearing them lets a removed channel go.
  const close = (/** @type {KeelsonNative.Keelson.TChannel} */ ch) => {
    service.Remove(ch.Id);
    ch.errorCallback = null;
    ch.readCallback = null;
  };
  channel.errorCallback = (ch, code) => {
    if (code === K.ErrorCode.ERR_SocketConnSucc) {
      console.log('net demo: connected to ' + ch.RemoteAddress + ' as channel ' + ch.Id);
      return;
    }
    if (code === K.ErrorCode.ERR_PeerDisconnect) {
      console.log('net demo: the server closed the connection; channel removed');
    } else {
      console.log('net demo: channel error ' + code + '; channel removed');
    }
    close(ch);
  };
  channel.readCallback = (arrayBuffer) => {
    const opcode = new DataView(arrayBuffer).getUint16(0, true);
    if (opcode === Opcode.Echo) {
      console.log('net demo: echo "' + messageText(arrayBuffer) + '" (' + arrayBuffer.byteLength + ' bytes)');
    } else if (opcode === Opcode.Time) {
      const serverTime = new DataView(arrayBuffer).getBigInt64(2, true);
      const skew = serverTime - K.TimeHelper.ClientNow();
      console.log('net demo: server time ' + new Date(Number(serverTime)).toISOString() + ', ' + skew + ' ms from ours');
      channel.Send(payload(Opcode.Close));
    } else {
      console.log('net demo: reply with opcode ' + opcode);
    }
  };
  // Sent before the connection exists: the channel queues them until it does.
  channel.Send(payload(Opcode.Echo, 'ahoy from the script'));
  channel.Send(payload(Opcode.Time));
  channel.Connect(address);
}

module.exports = { start };
