/*
 * Formats an endpoint as text, bracketing IPv6 so the port's colon stays distinct.
 */
#include "net/ip_end_point.h"

namespace Keelson {

std::string IPEndPoint::ToString() const {
  std::string host = address_.to_string();
  if (address_.is_v6()) host = "[" + host + "]";
  return host + ":" + std::to_string(port_);
}

}  // namespace Keelson
