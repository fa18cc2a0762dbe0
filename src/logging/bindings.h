#pragma once
// Logging as scripts see it: Log, LogSettings, ILogProvider and LogCleanup. Log's level operations are
// callable from script in every build; where logging is compiled out they convert their arguments and
// do nothing.
namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterLoggingTypes(keelson::js::TypeRegistry& registry);

}  // namespace Keelson
