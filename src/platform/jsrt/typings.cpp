#include "platform/jsrt/typings.h"

#include <cctype>
#include <map>
#include <span>
#include <sstream>
#include <string_view>

#include "platform/jsrt/binding_description.h"

namespace keelson::js {

namespace {

constexpr const char* kRoot = "KeelsonNative";

// The globals every environment has besides `native`. The host is no browser, so games check against
// the language's own library (`--lib es2020`) and these.
constexpr const char* kGlobals = R"(
/** Writes to the engine log: the arguments joined by spaces, with the script stack of the call. */
interface Console {
  log(...data: unknown[]): void;
  info(...data: unknown[]): void;
  warn(...data: unknown[]): void;
  error(...data: unknown[]): void;
}
declare var console: Console;

/** Runs `callback` with `args` once `ms` milliseconds have passed, in a later tick. */
declare function setTimeout<A extends unknown[]>(callback: (...args: A) => void, ms?: number, ...args: A): number;
/** As above, for a callback that ignores what it is given (`setTimeout(resolve, 100)`). */
declare function setTimeout(callback: (...args: any[]) => void, ms?: number, ...args: unknown[]): number;
/** Runs `callback` with `args` every `ms` milliseconds until cleared. */
declare function setInterval<A extends unknown[]>(callback: (...args: A) => void, ms?: number, ...args: A): number;
declare function setInterval(callback: (...args: any[]) => void, ms?: number, ...args: unknown[]): number;
declare function clearTimeout(id?: number): void;
declare function clearInterval(id?: number): void;
/** Runs `callback` once the current code and the jobs queued before it have run. */
declare function queueMicrotask(callback: () => void): void;

interface Performance {
  /** Milliseconds since the script environment was made, on the timers' clock. */
  now(): number;
  /** The time, in milliseconds since 1970, at which now() was 0. */
  readonly timeOrigin: number;
}
declare var performance: Performance;

/** Base64 of a binary string (every character below 256; others throw InvalidCharacterError). */
declare function btoa(data: string): string;
/** The binary string of base64 text; invalid text throws InvalidCharacterError. */
declare function atob(data: string): string;
/** A deep copy; functions, symbols and host objects throw DataCloneError. Transferred buffers move. */
declare function structuredClone<T>(value: T, options?: { transfer?: ArrayBuffer[] }): T;

interface TextEncoderEncodeIntoResult {
  read: number;
  written: number;
}
declare class TextEncoder {
  readonly encoding: "utf-8";
  encode(input?: string): Uint8Array;
  encodeInto(source: string, destination: Uint8Array): TextEncoderEncodeIntoResult;
}
/** UTF-8 only: any other label throws RangeError. */
declare class TextDecoder {
  constructor(label?: string, options?: { fatal?: boolean; ignoreBOM?: boolean });
  readonly encoding: "utf-8";
  readonly fatal: boolean;
  readonly ignoreBOM: boolean;
  decode(input?: ArrayBuffer | ArrayBufferView, options?: { stream?: boolean }): string;
}
declare class DOMException extends Error {
  constructor(message?: string, name?: string);
  readonly name: string;
  readonly message: string;
  /** The legacy number of the name (5 for InvalidCharacterError, 25 for DataCloneError), else 0. */
  readonly code: number;
}
)";

bool IsIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  return true;
}

std::string Identifier(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') c = '_';
  return out;
}

std::string QualifiedName(const std::string& fullName) {
  std::string out = kRoot;
  for (const std::string& part : SplitTypeName(fullName)) {
    out += '.';
    out += Identifier(part);
  }
  return out;
}

class Writer {
 public:
  explicit Writer(const TypeRegistry& registry) : registry_(registry) {}

  std::string Type(const TypeRef& t) const {
    switch (t.kind) {
      case TypeRef::Kind::Primitive:
        return t.name;
      case TypeRef::Kind::Host: {
        const auto* entry = registry_.Find(*t.host);
        return entry ? QualifiedName(entry->fullName) : "unknown";
      }
      case TypeRef::Kind::Nullable:
        return Type(t.args.at(0)) + " | null";
      case TypeRef::Kind::Promise:
        return Wrapped("Promise<", t.args.at(0), ">");
      case TypeRef::Kind::Array:
        return Wrapped("(", t.args.at(0), ")[]");
      case TypeRef::Kind::Record:
        return "{ [" + t.name + ": string]: " + Type(t.args.at(0)) + " }";
      case TypeRef::Kind::StringUnion:
        unions_.emplace(t.name, t.literals);
        return std::string(kRoot) + '.' + t.name;
      case TypeRef::Kind::Function: {
        std::string out = "((";
        out += Parameters({{t.args.begin(), t.args.end() - 1}, t.args.back(), t.names, t.args.size() - 1});
        out += ") => ";
        out += Type(t.args.back());
        out += ')';
        return out;
      }
    }
    return "unknown";
  }

  std::string Parameters(const Signature& s) const {
    std::string out;
    for (size_t i = 0; i < s.params.size(); ++i) {
      if (i) out += ", ";
      out += i < s.names.size() ? ParameterName(s.names[i]) : "arg" + std::to_string(i);
      if (i >= s.required) out += '?';
      out += ": ";
      out += Type(s.params[i]);
    }
    return out;
  }

  // TypeScript refuses reserved words as parameter names.
  static std::string ParameterName(const std::string& name) {
    static const char* const kReserved[] = {
        "break",  "case",  "catch", "class",  "const",      "continue", "debugger", "default", "delete",
        "do",     "else",  "enum",  "export", "extends",    "false",    "finally",  "for",     "function",
        "if",     "import", "in",   "instanceof", "new",    "null",     "return",   "super",   "switch",
        "this",   "throw", "true",  "try",    "typeof",     "var",      "void",     "while",   "with"};
    std::string id = Identifier(name);
    for (const char* word : kReserved)
      if (id == word) return id + '_';
    return id;
  }

  std::string Wrapped(const char* before, const TypeRef& inner, const char* after) const {
    std::string out = before;
    out += Type(inner);
    out += after;
    return out;
  }

  // `type KeyName = "A" | "B" | ...;` for every string union a member named.
  void Unions(std::ostringstream& out, const std::string& indent) const {
    for (const auto& [name, literals] : unions_) {
      out << indent << "type " << name << " =";
      for (size_t i = 0; i < literals.size(); ++i) out << (i ? " | " : " ") << Quoted(literals[i]);
      out << ";\n";
    }
  }

  static std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + '"';
  }

  void Class(std::ostringstream& out, const std::string& indent, const std::string& name,
             const TypeDescription& d) const {
    const auto doc = [&](const std::string& member) {
      const auto it = d.docs.find(member);
      return it == d.docs.end() ? std::string() : it->second;
    };
    const std::string typeDoc = doc("");
    out << indent << "/** " << d.fullName << (typeDoc.empty() ? "" : ": " + typeDoc) << " */\n";
    out << indent << "class " << name;
    if (d.base) {
      if (const auto* base = registry_.Find(*d.base)) out << " extends " << QualifiedName(base->fullName);
    }
    out << " {\n";
    const std::string in = indent + "  ";
    const auto memberDoc = [&](const std::string& member) {
      if (const std::string text = doc(member); !text.empty()) out << in << "/** " << text << " */\n";
    };
    if (d.constructor.overloads.empty()) out << in << "protected constructor();\n";
    for (const Overload& o : d.constructor.overloads)
      out << in << "constructor(" << Parameters(o.signature) << ");\n";
    for (const ConstantEntry& c : d.constants) {
      memberDoc(c.name);
      out << in << "static readonly " << c.name << ": " << Type(c.type) << ";\n";
    }
    for (const PropertyEntry& p : d.properties) {
      memberDoc(p.name);
      out << in << (p.isStatic ? "static " : "") << (p.setter ? "" : "readonly ") << p.name << ": "
          << Type(p.type) << ";\n";
    }
    for (const MethodEntry& m : d.methods) {
      memberDoc(m.name);
      for (const Overload& o : m.overloads)
        out << in << (m.isStatic ? "static " : "") << m.name << "(" << Parameters(o.signature)
            << "): " << Type(o.signature.result) << ";\n";
    }
    if (d.indexer) {
      memberDoc("length");
      out << in << "readonly length: number;\n";
      out << in << "[index: number]: " << Type(d.indexer->element) << ";\n";
    }
    out << indent << "}\n";
  }

 private:
  const TypeRegistry& registry_;
  mutable std::map<std::string, std::span<const std::string_view>> unions_;
};

struct Namespace {
  std::map<std::string, Namespace> children;
  std::vector<const TypeRegistry::Entry*> types;
  std::vector<const TypeRegistry::Alias*> aliases;
};

void WriteNamespace(std::ostringstream& out, const Writer& writer, const TypeRegistry& registry,
                    const Namespace& ns, const std::string& indent) {
  for (const auto* entry : ns.types)
    writer.Class(out, indent, Identifier(SplitTypeName(entry->fullName).back()),
                 registry.Describe(*entry->type));
  for (const auto* alias : ns.aliases) {
    const std::string name = Identifier(SplitTypeName(alias->fullName).back());
    const std::string& targetName = registry.Find(*alias->type)->fullName;
    const std::string target = QualifiedName(targetName);
    out << indent << "/** The same type as " << targetName << " */\n";
    out << indent << "const " << name << ": typeof " << target << ";\n";
    out << indent << "type " << name << " = " << target << ";\n";
  }
  for (const auto& [name, child] : ns.children) {
    out << indent << "namespace " << Identifier(name) << " {\n";
    WriteNamespace(out, writer, registry, child, indent + "  ");
    out << indent << "}\n";
  }
}

}  // namespace

std::string GenerateTypings(const TypeRegistry& registry) {
  Namespace root;
  std::vector<const TypeRegistry::Entry*> renamed;
  for (const auto& entry : registry.Entries()) {
    std::vector<std::string> parts = SplitTypeName(entry.fullName);
    Namespace* ns = &root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) ns = &ns->children[parts[i]];
    ns->types.push_back(&entry);
    if (!IsIdentifier(parts.back()) && parts.size() == 1) renamed.push_back(&entry);
  }
  for (const auto& alias : registry.Aliases()) {
    std::vector<std::string> parts = SplitTypeName(alias.fullName);
    Namespace* ns = &root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) ns = &ns->children[parts[i]];
    ns->aliases.push_back(&alias);
  }

  const Writer writer(registry);
  std::ostringstream out;
  out << "// The host's native types as scripts see them. Generated by `keelson typings`: do not edit.\n\n";
  std::ostringstream types;
  WriteNamespace(types, writer, registry, root, "  ");
  out << "declare namespace " << kRoot << " {\n";
  writer.Unions(out, "  ");
  out << types.str();
  out << "  /** Whether a host object's native object is gone (destroyed, or released with its environment). "
         "*/\n";
  out << "  function isDestroyed(object: unknown): boolean;\n";
  out << "}\n\n";
  out << "declare const native: typeof " << kRoot;
  if (!renamed.empty()) {
    out << " & {\n";
    for (const auto* entry : renamed)
      out << "  readonly \"" << entry->fullName << "\": typeof " << QualifiedName(entry->fullName) << ";\n";
    out << "}";
  }
  out << ";\n";
  out << "declare function require(name: \"native\"): typeof native;\n";
  out << "/** A module of the content's scripts, by its path (\"lib/util\") or relative to the caller. */\n";
  out << "declare function require(name: string): any;\n";
  out << kGlobals;
  return out.str();
}

}  // namespace keelson::js
