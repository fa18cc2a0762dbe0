// Output from script: the console and the engine log both end up in the host's log.
const { Debug, Application } = native.Engine;

exports.info = (/** @type {string} */ text) => console.log('[demo] ' + text);
exports.error = (/** @type {string} */ text) => Debug.LogError('[demo] ' + text);

exports.greet = function greet() {
  Debug.Log('[demo] hello from the script of Keelson ' + Application.version + ' on ' + Application.platform);
  console.info('[demo] console.info works too');
};
