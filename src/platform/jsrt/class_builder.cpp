#include "platform/jsrt/class_builder.h"

#include <regex>

namespace keelson::js {

void Params::NameCallback(TypeRef& type, const std::string& where) const {
  TypeRef* function = type.kind == TypeRef::Kind::Nullable ? &type.args.at(0) : &type;
  if (function->kind != TypeRef::Kind::Function)
    throw std::logic_error(where + ": callback parameter names for a parameter that is no callback");
  if (names_.size() + 1 != function->args.size())
    throw std::logic_error(where + ": " + std::to_string(names_.size()) + " callback parameter names for " +
                           std::to_string(function->args.size() - 1) + " parameters");
  function->names = names_;
}

namespace {

// How the docs say a result can be null: "..., or null", "null when ...", "null once ...", "null until
// ...", "; null for null".
bool SaysResultCanBeNull(const std::string& doc) {
  static const std::regex kNull(R"(\bor null\b|(^|[;,] )null (when|once|until|for|at|draws)\b|\belse null\b)");
  return std::regex_search(doc, kNull);
}

// Only host objects and strings come back as null; a promise's value is its result.
void MakeNullable(TypeRef& type) {
  if (type.kind == TypeRef::Kind::Promise) return MakeNullable(type.args.at(0));
  if (type.kind == TypeRef::Kind::Host || (type.kind == TypeRef::Kind::Primitive && type.name == "string"))
    type = TypeRef{TypeRef::Kind::Nullable, {}, nullptr, {type}};
}

}  // namespace

void MarkNullResults(TypeDescription& d) {
  for (const auto& [member, text] : d.docs) {
    if (member.empty() || !SaysResultCanBeNull(text)) continue;
    for (MethodEntry& m : d.methods)
      if (m.name == member)
        for (Overload& o : m.overloads) MakeNullable(o.signature.result);
    for (PropertyEntry& p : d.properties)
      if (p.name == member) MakeNullable(p.type);
  }
}

}  // namespace keelson::js
