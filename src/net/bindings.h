#pragma once
// The network layer's script-visible types: circular buffer, packet framing, channel and service, the
// dispatcher, error codes and the byte, network and time helpers; beside them the byte streams and the
// endpoint that their members take and return ("Keelson.Stream", "Keelson.MemoryStream",
// "Keelson.MemoryStreamPool", "Keelson.IPEndPoint"). The service is an "Engine.Component", so the
// registry needs the engine's types too (keelson::js::RegisterEngineTypes).
namespace keelson::js {
class TypeRegistry;
}

namespace Keelson {

void RegisterNetTypes(keelson::js::TypeRegistry& registry);

}  // namespace Keelson
