// The loopback echo of bench_net from a Node.js `net` client, against keelson-harbor:
//   node bench/net_node_echo.mjs PORT CHANNELS BYTES IN_FLIGHT SECONDS
// Each echoed payload is copied out (as the host hands one over) and answered with a new request,
// one socket.write per answer as a game's handler would send it (the host gathers its sends itself).
// Prints "packets seconds cpu_microseconds" for the measured window.
import net from 'node:net';

const [port, channels, size, inFlight, seconds] = process.argv.slice(2).map(Number);
const frame = Buffer.alloc(4 + size, 0x5a);
frame.writeInt32BE(size, 0);
frame.writeUInt16LE(1, 4); // Echo

let echoed = 0;
let connected = 0;
let start = null;

function open() {
  const socket = net.connect({ port, host: '127.0.0.1', noDelay: true });
  let input = Buffer.alloc(0);
  socket.on('connect', () => {
    if (++connected === channels) begin();
  });
  socket.on('data', (chunk) => {
    input = input.length ? Buffer.concat([input, chunk]) : chunk;
    let at = 0;
    while (input.length - at >= 4) {
      const n = input.readInt32BE(at);
      if (input.length - at < 4 + n) break;
      const copy = Buffer.from(input.subarray(at + 4, at + 4 + n));
      if (copy.length !== size) throw new Error('bad echo');
      ++echoed;
      socket.write(frame);
      at += 4 + n;
    }
    input = input.subarray(at);
  });
  socket.on('error', (e) => {
    console.error(e.message);
    process.exit(1);
  });
  return socket;
}

const sockets = Array.from({ length: channels }, open);

function begin() {
  for (const s of sockets) s.write(Buffer.concat(Array(inFlight).fill(frame)));
  // A short warm-up, then the measured window.
  setTimeout(() => {
    const from = echoed;
    const cpu = process.cpuUsage();
    start = process.hrtime.bigint();
    setTimeout(() => {
      const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
      const used = process.cpuUsage(cpu);
      process.stdout.write(`${echoed - from} ${elapsed} ${used.user + used.system}\n`);
      process.exit(0);
    }, seconds * 1000);
  }, 300);
}
