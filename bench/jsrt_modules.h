#pragma once
// The module set of the environment-creation benchmark: a bundle that requires 500 generated modules,
// each requiring a shared helper and its parent in a binary tree. bench/jsrt_node_modules.mjs writes
// the same files for Node.js; keep the two in step.
#include <map>
#include <string>

inline std::map<std::string, std::string> GeneratedModules(int count = 500) {
  std::map<std::string, std::string> files;
  files["util.js"] = "exports.double = function (x) { return x * 2; };\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    std::string text = "const util = require('../util');\n";
    text += i > 0 ? "const parent = require('./m" + std::to_string((i - 1) / 2) + "');\n"
                  : "const parent = null;\n";
    text += "class Thing" + n +
            " {\n  constructor(seed) { this.seed = seed; }\n  value() { return util.double(this.seed) + " +
            n + "; }\n}\n";
    text += "module.exports = { name: 'm" + n + "', make: (seed) => new Thing" + n +
            "(seed), depth: parent ? parent.depth + 1 : 0 };\n";
    files["lib/m" + n + ".js"] = text;
  }
  files["bundle.js"] =
      "let total = 0;\nfor (let i = 0; i < " + std::to_string(count) +
      "; i++) {\n  const m = require('./lib/m' + i);\n  total += m.make(i).value() + m.depth;\n}\n"
      "module.exports = total;\n";
  return files;
}
