// The Debug Adapter Protocol on SpiderMonkey's Debugger, run in a global of its own beside the game's.
// `host` is the native side: send(text), next(wait) -> text | null, remember(key, text), forget(),
// configured(), initialize(), initialized() -> boolean (of the connected client), sourceRoot,
// warn(text). One thread ("main"); frames, scopes and objects get references that last until the
// game resumes.
'use strict';

const dbg = new Debugger();
let seq = 1;
let paused = null;            // { frame, reason } while the game is stopped
let refs = new Map();         // variablesReference -> () => variables
let frames = [];              // frameId - 1 -> Debugger.Frame, while paused
let nextRef = 1;
let exceptionMode = 'none';   // 'none' | 'uncaught' | 'all'
const breakpoints = new Map(); // module -> [{ line, condition, hitCondition, hits }]
let stepping = null;          // how the game stops next, while stepping
let quiet = false;            // replaying remembered requests: no responses

function send(message) {
  if (quiet) return;
  message.seq = seq++;
  host.send(JSON.stringify(message));
}
function respond(request, body, message) {
  send({ type: 'response', request_seq: request.seq, command: request.command, success: !message,
         message, body: body || {} });
}
function event(name, body) { send({ type: 'event', event: name, body: body || {} }); }

// The engine keeps a script's file name as the UTF-8 bytes the host gave and reads it back one
// character a byte (script.url): a name is turned into that form to look scripts up, and back.
function engineUrl(module) { return unescape(encodeURIComponent(module)); }
function moduleOfScript(script) {
  try {
    return decodeURIComponent(escape(script.url));
  } catch (e) {
    return script.url;  // not UTF-8: as the engine read it
  }
}

// Module names are the scripts' file names; on disk they live under the content folder.
function moduleOf(path) {
  const root = host.sourceRoot;
  if (root && path.startsWith(root + '/')) return path.slice(root.length + 1);
  return path;
}
function pathOf(module) { return host.sourceRoot ? host.sourceRoot + '/' + module : module; }
function source(script) {
  const module = moduleOfScript(script);
  return { name: module.split('/').pop(), path: pathOf(module) };
}

function lineOf(frame) {
  return frame.script.getOffsetLocation(frame.offset);
}

// ---- breakpoints

function allScripts(script, out) {
  out.push(script);
  for (const child of script.getChildScripts()) allScripts(child, out);
  return out;
}

// `scripts`: each script once (findScripts lists nested functions too; a new script comes with its
// functions inside).
function installBreakpoints(scripts) {
  for (const script of scripts) {
    const wanted = breakpoints.get(moduleOfScript(script));
    if (!wanted) continue;
    for (const bp of wanted) {
      // The line's first entry point: a line with several would count one pass as several hits.
      const offsets = script.getLineOffsets(bp.line);
      if (offsets.length === 0) continue;
      script.setBreakpoint(offsets[0], { hit: (frame) => breakpointHit(frame, bp) });
      // One set before its script was loaded is confirmed when the script arrives.
      const confirm = !bp.verified && bp.announced;
      bp.verified = true;
      if (confirm) event('breakpoint', { reason: 'changed', breakpoint: wire(bp) });
    }
  }
}

let nextBreakpointId = 1;
function wire(bp) { return { id: bp.id, verified: bp.verified, line: bp.line }; }

function breakpointHit(frame, bp) {
  if (stepping) return undefined;  // a step stops by itself
  if (bp.condition) {
    const result = frame.eval(bp.condition);
    if (!result || !('return' in result) || !truthy(result.return)) return undefined;
  }
  bp.hits += 1;
  if (bp.hitCondition && bp.hits < Number(bp.hitCondition)) return undefined;
  return pause(frame, 'breakpoint');
}

function truthy(value) {
  return typeof value === 'object' && value !== null ? true : Boolean(value);
}

function setBreakpoints(request) {
  const module = moduleOf(request.arguments.source.path || request.arguments.source.name || '');
  for (const script of dbg.findScripts({ url: engineUrl(module) })) script.clearAllBreakpoints();
  const list = (request.arguments.breakpoints || []).map((b) => ({
    id: nextBreakpointId++, line: b.line, condition: b.condition, hitCondition: b.hitCondition, hits: 0,
    verified: false, announced: false,
  }));
  breakpoints.set(module, list);
  installBreakpoints(dbg.findScripts({ url: engineUrl(module) }));
  host.remember('breakpoints ' + module, JSON.stringify(request));
  respond(request, { breakpoints: list.map(wire) });
  for (const bp of list) bp.announced = true;
}

dbg.onNewScript = (script) => installBreakpoints(allScripts(script, []));

// ---- exceptions

function setExceptionBreakpoints(request) {
  const filters = request.arguments.filters || [];
  exceptionMode = filters.includes('all') ? 'all' : filters.includes('uncaught') ? 'uncaught' : 'none';
  // The hook costs every throw a call into the debugger: it is there only while asked for.
  dbg.onExceptionUnwind = exceptionMode === 'none' ? undefined : exceptionUnwind;
  host.remember('exceptions', JSON.stringify(request));
  respond(request, {});
}

// The host's own script that resumes routines (native code as far as the game is concerned).
const routineWalk = 'keelson:routine-walk';
function gameFrame(frame) {
  return Boolean(frame && frame.script && frame.script.url !== routineWalk);
}

function exceptionUnwind(frame, value) {
  if (!gameFrame(frame)) return undefined;
  // Uncaught: the exception leaves the outermost script frame of this call from native code.
  if (exceptionMode === 'uncaught' && gameFrame(frame.older)) return undefined;
  return pause(frame, 'exception', describe(value));
}

// ---- pausing and resuming

function pause(frame, reason, text) {
  clearStepping();
  dbg.onEnterFrame = undefined;
  paused = { frame, reason };
  frames = [];
  for (let f = frame; f; f = f.older) if (gameFrame(f)) frames.push(f);
  refs = new Map();
  nextRef = 1;
  event('stopped', { reason, threadId: 1, allThreadsStopped: true, text });
  // The nested loop: the game stays where it is until the client lets it go.
  while (paused) {
    const text = host.next(true);
    if (text === null) { disconnect(); break; }
    handle(text);
  }
  return undefined;
}

function resume() {
  paused = null;
  frames = [];
  refs = new Map();
  event('continued', { threadId: 1, allThreadsContinued: true });
}

// A step's hooks stay on their frames until the next tick (sweepHooks): taking a hook off the frame
// whose hook is running crashes this engine version. Until then they see the step is over.
let staleFrames = [];
function clearStepping() {
  if (!stepping) return;
  staleFrames.push(...stepping.frames);
  dbg.onEnterFrame = undefined;
  stepping = null;
}
function sweepHooks() {
  for (const f of staleFrames) {
    if (f.onStack === false || f.live === false) continue;
    f.onStep = undefined;
    f.onPop = undefined;
  }
  staleFrames = [];
}

// Stops at the next line of `frame` (or of its caller, once it returns); stepIn also at the first
// line of a function it calls; stepOut only once back in the caller.
function step(kind) {
  const frame = paused.frame;
  const start = lineOf(frame).lineNumber;
  const mine = { kind, frames: [] };
  stepping = mine;
  const watch = (f, fromLine) => {
    mine.frames.push(f);
    f.onStep = function onStep() {
      if (stepping !== mine) return undefined;
      if (kind === 'stepOut' && f === frame) return undefined;
      const line = lineOf(this).lineNumber;
      if (this === f && line === fromLine) return undefined;
      return pause(this, 'step');
    };
    // Back in the caller: stop there, at the call.
    f.onPop = function onPop() {
      if (stepping !== mine) return undefined;
      const older = this.older;
      if (gameFrame(older)) pause(older, 'step');
      return undefined;
    };
  };
  watch(frame, start);
  // Into a call: its first line of code, past the line that declares it.
  if (kind === 'stepIn') {
    dbg.onEnterFrame = (f) => {
      if (stepping !== mine || !gameFrame(f)) return undefined;
      dbg.onEnterFrame = undefined;
      watch(f, lineOf(f).lineNumber);
      return undefined;
    };
  }
  paused = null;
  frames = [];
  refs = new Map();
  event('continued', { threadId: 1, allThreadsContinued: true });
}

// ---- values

function describe(value) {
  if (value instanceof Object && !(value instanceof Debugger.Object)) {
    // What the engine says of a variable it cannot show: optimized out, not yet initialised.
    return '(' + Object.keys(value).join(', ') + ')';
  }
  if (value === undefined) return 'undefined';
  if (value === null) return 'null';
  if (typeof value === 'string') return JSON.stringify(value);
  if (typeof value === 'bigint') return value + 'n';
  if (typeof value !== 'object') return String(value);
  if (value.callable) return 'function ' + (value.displayName || value.name || '(anonymous)');
  if (value.class === 'Array') {
    const length = value.getOwnPropertyDescriptor('length');
    return 'Array(' + (length ? length.value : '?') + ')';
  }
  if (value.class === 'Error') {
    const message = value.getOwnPropertyDescriptor('message');
    return 'Error: ' + (message && typeof message.value === 'string' ? message.value : '');
  }
  return value.class;
}

function variable(name, value) {
  const v = { name: String(name), value: describe(value), variablesReference: 0 };
  if (value instanceof Debugger.Object) v.variablesReference = reference(() => properties(value));
  return v;
}

function reference(expand) {
  const ref = nextRef++;
  refs.set(ref, expand);
  return ref;
}

function properties(object) {
  const out = [];
  for (const name of object.getOwnPropertyNames()) {
    const d = object.getOwnPropertyDescriptor(name);
    out.push(variable(name, 'value' in d ? d.value : (d.get ? '(getter)' : undefined)));
  }
  return out;
}

function environmentVariables(env) {
  return env.names().map((name) => variable(name, env.getVariable(name)));
}

// Locals: the frame's block scopes up to its function's own scope; then one scope per closure.
function scopes(request) {
  const frame = frames[request.arguments.frameId - 1];
  if (!frame) return respond(request, null, 'no such frame');
  const groups = [[]];
  let localsDone = !frame.callee;
  for (let env = frame.environment; env && env.type !== 'object'; env = env.parent) {
    if (localsDone) groups.push([env]);
    else groups[0].push(env);
    if (!localsDone && (env.calleeScript || env.callee)) localsDone = true;
  }
  const list = groups.filter((g) => g.length > 0).map((group, i) => ({
    name: i === 0 ? 'Locals' : 'Closure',
    variablesReference: reference(() => {
      const vars = [];
      if (i === 0 && frame.this instanceof Debugger.Object) vars.push(variable('this', frame.this));
      for (const env of group) vars.push(...environmentVariables(env));
      return vars;
    }),
    expensive: false,
  }));
  respond(request, { scopes: list });
}

function evaluate(request) {
  const { expression, frameId } = request.arguments;
  const frame = frameId ? frames[frameId - 1] : paused && paused.frame;
  let completion;
  if (frame) {
    completion = frame.eval(expression);
  } else {
    const global = dbg.getDebuggees()[0];
    if (!global) return respond(request, null, 'no script is running');
    completion = global.executeInGlobal(expression);
  }
  if (!completion) return respond(request, null, 'the evaluation was ended');
  if ('throw' in completion) return respond(request, null, describe(completion.throw));
  const v = variable('result', completion.return);
  respond(request, { result: v.value, variablesReference: v.variablesReference });
}

// ---- requests

function stackTrace(request) {
  if (!paused) return respond(request, null, 'the game is running');
  const list = frames.map((f, i) => {
    const location = lineOf(f);
    const name = f.callee ? f.callee.displayName || f.callee.name || '(anonymous)' : '(module)';
    return { id: i + 1, name, source: source(f.script), line: location.lineNumber, column: location.columnNumber + 1 };
  });
  respond(request, { stackFrames: list, totalFrames: list.length });
}

function disconnect() {
  breakpoints.clear();
  for (const script of dbg.findScripts()) script.clearAllBreakpoints();
  exceptionMode = 'none';
  dbg.onExceptionUnwind = undefined;
  clearStepping();
  paused = null;
  host.forget();
}

const handlers = {
  initialize(request) {
    host.initialize();
    respond(request, {
      supportsConfigurationDoneRequest: true,
      supportsConditionalBreakpoints: true,
      supportsHitConditionalBreakpoints: true,
      supportsEvaluateForHovers: true,
      exceptionBreakpointFilters: [
        { filter: 'uncaught', label: 'Uncaught exceptions', default: false },
        { filter: 'all', label: 'All exceptions', default: false },
      ],
    });
    event('initialized');
  },
  attach(request) { respond(request); },
  launch(request) { respond(request); },
  configurationDone(request) { respond(request); host.configured(); },
  setBreakpoints,
  setExceptionBreakpoints,
  threads(request) { respond(request, { threads: [{ id: 1, name: 'main' }] }); },
  stackTrace,
  scopes,
  variables(request) {
    const expand = refs.get(request.arguments.variablesReference);
    respond(request, { variables: expand ? expand() : [] });
  },
  evaluate,
  continue(request) {
    if (!paused) return respond(request, { allThreadsContinued: true });
    respond(request, { allThreadsContinued: true });
    resume();
  },
  next(request) { if (!paused) return respond(request, null, 'the game is running'); respond(request); step('next'); },
  stepIn(request) { if (!paused) return respond(request, null, 'the game is running'); respond(request); step('stepIn'); },
  stepOut(request) { if (!paused) return respond(request, null, 'the game is running'); respond(request); step('stepOut'); },
  pause(request) {
    respond(request);
    if (!paused) dbg.onEnterFrame = (f) => (f.script ? pause(f, 'pause') : undefined);
  },
  disconnect(request) { respond(request); disconnect(); },
};

function handle(text) {
  let request;
  try {
    request = JSON.parse(text);
  } catch (e) {
    host.warn('script debugger: a message that is not JSON was ignored');
    return;
  }
  if (!request || request.type !== 'request' || typeof request.command !== 'string') return;
  // A client that skips initialize is not an editor: what it asks for has no effect. Replayed
  // requests came from one that sent it.
  if (!quiet && request.command !== 'initialize' && !host.initialized())
    return respond(request, null, 'the first request must be initialize');
  const handler = handlers[request.command];
  if (!handler) return respond(request, null, 'unsupported request ' + request.command);
  try {
    handler(request);
  } catch (e) {
    respond(request, null, String(e));
  }
}

// The native side's entry points.
globalThis.attach = (debuggee) => dbg.addDebuggee(debuggee);
globalThis.onMessage = handle;
globalThis.afterTick = () => { if (!paused && !stepping) sweepHooks(); };
globalThis.onOutput = (category, text) => event('output', { category, output: text + '\n' });
globalThis.replay = (text) => {
  quiet = true;
  try { handle(text); } finally { quiet = false; }
};
globalThis.onClientGone = () => disconnect();
globalThis.detach = () => dbg.removeAllDebuggees();
