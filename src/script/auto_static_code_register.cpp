/*
 * Fills the two registries through which scripts and scene descriptions reach native types.
 * JsManager gives Register to each new environment as its registerTypes option, so a restart
 * passes it on again. RegisterComponents fills a separate registry, and neither function calls the
 * other. Besides adding types, Register also hands over the function that preloads scripts.
 */
#include "script/auto_static_code_register.h"

#include "content/bindings.h"
#include "debugconsole/bindings.h"
#include "logging/bindings.h"
#include "net/bindings.h"
#include "platform/assets/component_registry.h"
#include "platform/jsrt/engine_bindings.h"
#include "platform/navigation/bindings.h"
#include "platform/navigation/scene_components.h"
#include "platform/physics2d/bindings.h"
#include "platform/physics2d/scene_components.h"
#include "platform/render/bindings.h"
#include "platform/render/scene_components.h"
#include "platform/skeleton/scene_components.h"
#include "platform/tilemap/bindings.h"
#include "platform/tilemap/scene_components.h"
#include "platform/ui/bindings.h"
#include "platform/ui/scene_components.h"
#include "routines/bindings.h"
#include "script/bindings.h"
#include "script/diagnostics_bindings.h"
#include "script/preload_js.h"
#include "services/bindings.h"
#include "shell/bindings.h"
#include "shell/boot/scene_components.h"
#include "util/bindings.h"
#include "world/bindings.h"
#include "world/scene_components.h"

namespace Keelson {

// One call per subsystem; the order carries no meaning, each type is built on first use.
void AutoStaticCodeRegister::Register(keelson::js::TypeRegistry& registry) {
  keelson::js::RegisterEngineTypes(registry);
  keelson::js::RegisterProfilerTypes(registry);
  RegisterShellTypes(registry);
  RegisterScriptTypes(registry);
  RegisterDiagnosticsTypes(registry);
  // Not a registration: the registry is left alone and a function pointer is passed on. JsManager
  // awaits the same PreloadJS before it makes an environment.
  SetPreloadJS(&PreloadJS);  // ResourceManager.PreloadJS fills this layer's script cache
  RegisterContentTypes(registry);
  RegisterNetTypes(registry);
  RegisterUtilTypes(registry);
  RegisterLoggingTypes(registry);
  RegisterRoutinesTypes(registry);
  Bramble::Debuger::RegisterDebugConsoleTypes(registry);
  // These calls spell out their namespace because lowercase keelson is not the Keelson that
  // encloses this function.
  keelson::ui::RegisterUiTypes(registry);
  keelson::world::RegisterWorldTypes(registry);
  keelson::render::RegisterRenderTypes(registry);
  keelson::physics2d::RegisterPhysics2DTypes(registry);
  keelson::services::RegisterServicesTypes(registry);
  keelson::tilemap::RegisterTilemapTypes(registry);
  keelson::navigation::RegisterNavigationTypes(registry);
}

// A subsystem with both script types and scene components needs a call in each list. Skeleton, for
// one, has no call in Register, and net and logging have none here.
void AutoStaticCodeRegister::RegisterComponents(keelson::assets::ComponentRegistry& registry) {
  keelson::render::RegisterSceneComponents(registry);
  keelson::skeleton::RegisterSceneComponents(registry);
  keelson::world::RegisterSceneComponents(registry);
  keelson::ui::RegisterSceneComponents(registry);
  RegisterBootSceneComponents(registry);
  keelson::physics2d::RegisterSceneComponents(registry);
  keelson::services::RegisterSceneComponents(registry);
  keelson::tilemap::RegisterSceneComponents(registry);
  keelson::navigation::RegisterSceneComponents(registry);
}

}  // namespace Keelson
