/*
 * Destroying the component closes the installed log provider, where logging is compiled in.
 */
#include "logging/log_cleanup.h"

#include "logging/log.h"

namespace Keelson {

void LogCleanup::OnDestroy() { KEELSON_LOG_SHUTDOWN(); }

}  // namespace Keelson
