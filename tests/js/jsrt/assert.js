// Assertions for the runtime's script tests. A test file is a CommonJS module whose every exported
// function is a test: it passes when it returns (or its promise resolves) and fails when it throws
// (or its promise rejects). Tests run one after another; timers and promises are driven by the tick.
function describe(value) {
  try {
    return typeof value === 'bigint' ? value + 'n' : JSON.stringify(value);
  } catch (e) {
    return String(value);
  }
}

exports.equal = function equal(actual, expected, what) {
  if (!Object.is(actual, expected))
    throw new Error((what ? what + ': ' : '') + 'expected ' + describe(expected) + ', got ' + describe(actual));
};

exports.deepEqual = function deepEqual(actual, expected, what) {
  if (describe(actual) !== describe(expected))
    throw new Error((what ? what + ': ' : '') + 'expected ' + describe(expected) + ', got ' + describe(actual));
};

exports.throws = function throws(fn, message) {
  try {
    fn();
  } catch (e) {
    exports.equal(e.message, message, 'error message');
    return e;
  }
  throw new Error('expected an error "' + message + '", nothing was thrown');
};

exports.rejects = async function rejects(promise, message) {
  try {
    await promise;
  } catch (e) {
    exports.equal(e.message, message, 'rejection message');
    return e;
  }
  throw new Error('expected a rejection "' + message + '", the promise resolved');
};

// A promise that settles once `ms` of timer time have passed.
exports.sleep = function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
};
