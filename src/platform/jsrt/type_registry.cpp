/*
 * Keeps the registered types in registration order and indexes them by name, by TypeInfo address
 * and by C++ type. Names and aliases share one index, so neither can take the other's name.
 * Lookups lead through a slot to the type's entry, and Describe fills that slot's description on
 * first use.
 */
#include "platform/jsrt/type_registry.h"

#include <stdexcept>

#include "platform/jsrt/binding_description.h"
#include "platform/jsrt/globals_internal.h"

namespace keelson::js {

TypeRegistry::TypeRegistry() { detail::AddBuiltinTypes(*this); }
TypeRegistry::~TypeRegistry() = default;

// Both checks precede the first insertion, so a refused type changes nothing. The address of type
// is stored, so it must outlive the registry.
void TypeRegistry::Add(std::string fullName, const TypeInfo& type, DescriptionLoader loader) {
  if (fullName.empty()) throw std::invalid_argument("a script-visible type needs a name");
  if (byName_.count(fullName))
    throw std::invalid_argument("script type " + fullName + " is registered twice");
  if (slots_.count(&type))
    throw std::invalid_argument("native type of " + fullName + " is already registered as " +
                                entries_[slots_.at(&type).entry].fullName);
  byName_.emplace(fullName, &type);
  byCppType_.emplace(std::type_index(*type.cppType), &type);
  // The size before the push is the new entry's index: with three entries present, the slot gets
  // 3. An index survives the vector's reallocation where a pointer would not.
  slots_.emplace(&type, Slot{entries_.size(), std::move(loader), nullptr});
  entries_.push_back(Entry{std::move(fullName), &type});
}

void TypeRegistry::AddAlias(std::string fullName, const TypeInfo& type) {
  if (byName_.count(fullName))
    throw std::invalid_argument("script type " + fullName + " is registered twice");
  if (!slots_.count(&type))
    throw std::invalid_argument("the alias " + fullName + " names a native type that is not registered");
  byName_.emplace(fullName, &type);
  aliases_.push_back(Alias{std::move(fullName), &type});
}

// The pointer leads into a vector, so a later Add may invalidate it.
const TypeRegistry::Entry* TypeRegistry::Find(const TypeInfo& type) const {
  auto it = slots_.find(&type);
  return it == slots_.end() ? nullptr : &entries_[it->second.entry];
}

const TypeRegistry::Entry* TypeRegistry::Find(const std::type_info& cppType) const {
  auto it = byCppType_.find(std::type_index(cppType));
  return it == byCppType_.end() ? nullptr : Find(*it->second);
}

const TypeDescription& TypeRegistry::Describe(const TypeInfo& type) const {
  auto it = slots_.find(&type);
  if (it == slots_.end())
    throw std::invalid_argument(std::string("native type ") + type.cppType->name() +
                                " is not visible to scripts");
  const Slot& slot = it->second;
  if (!slot.description) {
    auto description = slot.loader();
    if (!description || description->type != &type)
      throw std::logic_error("the loader of " + entries_[slot.entry].fullName + " described another type");
    // Stored only after the check, so a loader that fails is run again on the next call.
    slot.description = std::move(description);
  }
  return *slot.description;
}

// "A.B<C.D>.E" gives "A", "B<C.D>" and "E". An empty name gives one empty part, so the result
// always has a last element.
std::vector<std::string> SplitTypeName(const std::string& fullName) {
  std::vector<std::string> parts(1);
  int depth = 0;
  for (char c : fullName) {
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (c == '.' && depth == 0) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace keelson::js
