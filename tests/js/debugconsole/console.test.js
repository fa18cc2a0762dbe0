// The debug console from script: the facade, commands as script functions, the console's statics
// and the two counters.
const assert = require('../jsrt/assert');
const { BrambleDebuger, Console, FPSCounter, MemoryCounter } = native.Bramble.Debuger;

exports['delegateInitCMD runs once with the console when it is made'] = () => {
  const seen = [];
  Console.delegateInitCMD = (console) => seen.push(console);
  const console = Console.Instance;
  assert.equal(seen.length, 1);
  assert.equal(seen[0], console);
  assert.equal(Console.Instance, console, 'one console');
  assert.equal(console.sceneObject.name, '(singleton) Bramble.Debuger.Console');
  Console.delegateInitCMD = null;
};

exports['a script command gets the words and its result is printed'] = () => {
  let words = null;
  BrambleDebuger.RegisterCommand('js', (w) => {
    words = w;
    return w.length;
  }, 'from script');
  BrambleDebuger.ProcessCmd('  js a  b ');
  assert.deepEqual(words, ['js', 'a', 'b']);
  Console.UnRegisterCommand('js');
  words = null;
  BrambleDebuger.ProcessCmd('js');
  assert.equal(words, null, 'unregistered');
};

exports['a throwing script command reaches the caller of ProcessCmd'] = () => {
  Console.RegisterCommand('bad', () => {
    throw new Error('no good');
  }, '');
  let message = null;
  try {
    Console.Instance.ProcessCmd('bad');
  } catch (e) {
    message = String(e.message);
  }
  assert.equal(message !== null && message.includes('Error: no good'), true, message);
  Console.UnRegisterCommand('bad');
};

exports['with EnableLog off the facade does nothing and IsOpen stays'] = () => {
  let ran = false;
  Console.RegisterCommand('probe', () => {
    ran = true;
    return null;
  }, '');
  BrambleDebuger.EnableLog = false;
  Console.IsOpen = true;
  assert.equal(Console.IsOpen, false);
  BrambleDebuger.ProcessCmd('probe');
  assert.equal(ran, false);
  Console.Instance.ExecCMDInputString('probe');
  assert.equal(ran, true, 'the console itself still runs commands');
  BrambleDebuger.EnableLog = true;
  Console.IsOpen = true;
  assert.equal(Console.IsOpen, true);
  Console.IsOpen = false;
};

exports['the log command answers that the file log runs, and names its file'] = () => {
  const console = Console.Instance;
  assert.equal(console.CMDStartAsyncLoging(['log']), '已经开始异步写入Log了');
  assert.equal(/Log\/\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.log$/.test(console.currentAsyncLogFilePath), true,
    console.currentAsyncLogFilePath);
};

exports['the counters'] = () => {
  const memory = new MemoryCounter();
  assert.equal(MemoryCounter.MEMORY_DIVIDER, 1 / 1048576);
  assert.equal(memory.Update(1), true);
  assert.equal(memory.Update(1), false, 'at most once a second');
  assert.equal(memory.totalReserved > 0n, true);
  assert.equal(memory.monoMemory > 0n, true, 'the script heap is measured');
  assert.equal(/^MEM\(TOTAL\):[\d.]+MB\nMEM\(ALLOC\):[\d.]+MB\nMEM\(MONO\):[\d.]+MB$/.test(memory.ToString()), true,
    memory.ToString());
  const fps = new FPSCounter();
  assert.equal(fps.updateInterval, 0.5);
  assert.equal(typeof fps.Update(), 'boolean');
};
