// The shell's script-visible types. A script passes plain functions to the global update hook; the
// hook removes by callback identity, so the callbacks made from script functions are remembered in a
// side table of the function's environment, and RemoveUpdate finds the most recent one made from the
// same script function. AddUpdate returns the script function itself, which therefore works for the
// removal as well.
#include "shell/bindings.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/build_settings.h"
#include "core/global_scene_behavior.h"
#include "platform/jsrt/binding.h"
#include "shell/boot/game_launch.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/ui_notice_win.h"

namespace Keelson {
namespace {

namespace js = keelson::js;
using keelson::engine::Handle;

// Record of one AddUpdate made with a script function. The component is held by handle, so a
// record may outlive it and is then recognised as dead.
struct ScriptUpdate {
  Handle<GlobalSceneBehaviorInst> inst;
  OnUpdate callback;
};
using ScriptUpdates = std::vector<ScriptUpdate>;

// Fixes the handle type to the one ScriptUpdate stores, so that adding and removing compare the
// same kind of handle.
Handle<GlobalSceneBehaviorInst> HandleOf(const GlobalSceneBehaviorInst& inst) {
  return keelson::engine::HandleOf(inst);
}

// Wraps e in an OnUpdate, gives that to the hook and records what the hook returned, so that
// RemoveUpdate can find it later. Adding the same function twice makes two callbacks and two
// records, and takes two removals to undo. A callback that did not come from script is hooked too,
// but leaves no record.
std::function<void()> AddUpdate(GlobalSceneBehaviorInst& inst, std::function<void()> e) {
  // A null function hooks nothing and is handed back as it came.
  if (!e) return e;
  OnUpdate callback = inst.AddUpdate(MakeOnUpdate(e));
  if (const auto function = js::ScriptObjectOf(e)) {
    auto& updates = js::SideTable<ScriptUpdates>(*function);
    // Records of destroyed components can never match again; clearing them at each add keeps the
    // table from growing as components come and go.
    std::erase_if(updates, [](const ScriptUpdate& u) { return !u.inst; });
    // Appending keeps the newest record last, the order that the backward search in RemoveUpdate
    // relies on.
    updates.push_back({HandleOf(inst), std::move(callback)});
  }
  return e;
}

// Undoes one AddUpdate of the same script function on this component. A function that was never
// added here, or whose records are used up, is ignored without an error.
void RemoveUpdate(GlobalSceneBehaviorInst& inst, std::function<void()> e) {
  const auto function = js::ScriptObjectOf(e);
  if (!function) return;  // null, or a callback that did not come from script
  auto& updates = js::SideTable<ScriptUpdates>(*function);
  // Searches from the back to meet the newest record first. std::function objects cannot be
  // compared with each other, so the script object behind each one decides; the component must
  // match as well, because the same function may be hooked on another.
  auto last = std::find_if(updates.rbegin(), updates.rend(), [&](const ScriptUpdate& u) {
    return u.inst == HandleOf(inst) && js::ScriptObjectOf(*u.callback) == function;
  });
  if (last == updates.rend()) return;
  // The hook must get the recorded callback itself, since a new one made from e would have another
  // identity. The record goes only afterwards, because erasing it destroys that callback.
  inst.RemoveUpdate(last->callback);
  // A reverse iterator's base() lies one place after its element, so erasing needs the base of the
  // next one. With records A, B, C and last on B, last.base() is C, while std::next(last).base()
  // is B.
  updates.erase(std::next(last).base());
}

void BindGlobalSceneBehavior(js::ClassBuilder<GlobalSceneBehavior>& c) {
  c.property<&GlobalSceneBehavior::Inst>("Inst", "The hook's component, made on first use")
      .doc("The global update hook's owner");
}

// Both hook methods are bound to the free functions above instead of the component's own. Binding
// the component's AddUpdate directly would skip the side table, and RemoveUpdate would then find
// nothing to remove.
void BindGlobalSceneBehaviorInst(js::ClassBuilder<GlobalSceneBehaviorInst>& c) {
  c.base<keelson::engine::Component>()
      .extensionMethod<&AddUpdate>("AddUpdate", {"e"},
                                   "Calls e every frame from now on; returns e, which RemoveUpdate takes")
      .extensionMethod<&RemoveUpdate>("RemoveUpdate", {"e"}, "Stops the most recent AddUpdate of e")
      .doc("The global update hook: functions called every frame, in the order added");
}

void BindGlobalConfig(js::ClassBuilder<GlobalConfig>& c) {
  c.ctor<>()
      .property<&GlobalConfig::PaneDesignResolutionX>("PaneDesignResolutionX",
                                                      "The width the UI panes are designed for")
      .property<&GlobalConfig::PaneDesignResolutionY>("PaneDesignResolutionY",
                                                      "The height the UI panes are designed for")
      .property<&GlobalConfig::Branch>("Branch", "The store branch of this build")
      .doc("Values the build fixes for the UI and the store branch");
}

// The server addresses are bound through pointers to the members, while the names are passed by
// value when this runs. The odd spellings, such as JSLable and VariantMapParttren, are what
// scripts write, so changing one here breaks the scripts that use it.
void BindAddressableConfig(js::ClassBuilder<AddressableConfig>& c) {
  c.ctor<>()
      .property<&AddressableConfig::server_local_url>("server_local_url",
                                                      "The content server during development")
      .property<&AddressableConfig::server_android_url>("server_android_url",
                                                        "The content server of the Android builds")
      .property<&AddressableConfig::server_ios_url>("server_ios_url", "The content server of the iOS builds")
      .constant("AssetsFolderName", AddressableConfig::AssetsFolderName,
                "The folder of the content in a source tree")
      .constant("VariantMapParttren", AddressableConfig::VariantMapParttren,
                "The word that marks a variant's map")
      .constant("CommonMapPattren", AddressableConfig::CommonMapPattren, "The separator of a map list")
      .constant("FlatBufferLable", AddressableConfig::FlatBufferLable, "The label of the binary tables")
      .constant("JSLable", AddressableConfig::JSLable, "The label of the scripts")
      .constant("ConfigLabel", AddressableConfig::ConfigLabel, "The label of the configuration tables")
      .constant("LanguageConfigKey", AddressableConfig::LanguageConfigKey)
      .doc("Names and addresses of the content");
}

// LastClickIndex is bound with a setter as well as a getter, so a script can answer the dialog by
// assigning to it, without a click. The dialog is reached through Inst, which can be null and has
// to be checked first.
void BindUINoticeWin(js::ClassBuilder<UINoticeWin>& c) {
  c.base<keelson::engine::Component>()
      .property<&UINoticeWin::Inst>("Inst", "The dialog that registered first, or null")
      .constant("URL", std::string(UINoticeWin::URL), "The dialog's UI component")
      .method<&UINoticeWin::ShowOneButton>(
          "ShowOneButton", {"msg", "btnText", "okClick"},
          "Shows msg with one button titled btnText; a click answers and then calls okClick")
      .method<&UINoticeWin::Hide>("Hide")
      .method<&UINoticeWin::WaitForResponse>(
          "WaitForResponse", {},
          "Resolves true once this show is answered, false when another show replaced it")
      .property<&UINoticeWin::LastClickIndex, &UINoticeWin::SetLastClickIndex>(
          "LastClickIndex", "-1 until answered, 3 after the button; any other value answers too")
      .doc("The one-button notice dialog of the launch scene");
}

// The script's Instance is bound to Existing, which looks for a page without making one. A script
// that reads it when there is no page gets null.
void BindLaunchPage(js::ClassBuilder<LaunchPage>& c) {
  c.base<keelson::engine::Component>()
      .property<&LaunchPage::Existing>("Instance", "The launch page there is, or null (never a new one)")
      .constant("URL", std::string(LaunchPage::URL), "The page's UI component")
      .fields()
      .method<&LaunchPage::HideLaunchPageAfter1S>("HideLaunchPageAfter1S", {},
                                                  "Hides the page's view one second from now")
      .doc("The launch page: content check, download prompts and progress, then the game start");
}

// Unlike the launch page's, this Instance is made on first use, so merely reading it can create
// the component. StartGame restarts the script, so a script that calls it should not count on its
// own environment lasting.
void BindGameLaunch(js::ClassBuilder<GameLaunch>& c) {
  c.base<keelson::engine::Component>()
      .property<&GameLaunch::Instance>("Instance", "The one game start, made on first use")
      .method<&GameLaunch::StartGame>(
          "StartGame", {}, "Runs the start again: a new play-time-limit session and a restart of the script")
      .method<&GameLaunch::CheckAntiAddiction>(
          "CheckAntiAddiction", {},
          "Asks the play-time-limit service about the player; answers what is known now")
      .method<&GameLaunch::JsLuanchFinish>(
          "JsLuanchFinish", {},
          "The script's report that it has started: hides the launch page a second later")
      .doc("The game start: player identifier, play-time limit, UI scale, then the script");
}

}  // namespace

// These strings are the class names scripts look up. The prefix is chosen for each type by hand:
// GlobalConfig, LaunchPage and GameLaunch go without "Keelson.", so the C++ namespace does not
// tell the script name.
void RegisterShellTypes(js::TypeRegistry& registry) {
  js::AddType<GlobalSceneBehavior>(registry, "Keelson.GlobalSceneBehavior", &BindGlobalSceneBehavior);
  js::AddType<GlobalSceneBehaviorInst>(registry, "Keelson.GlobalSceneBehaviorInst",
                                       &BindGlobalSceneBehaviorInst);
  js::AddType<GlobalConfig>(registry, "GlobalConfig", &BindGlobalConfig);
  js::AddType<AddressableConfig>(registry, "Keelson.AddressableConfig", &BindAddressableConfig);
  js::AddType<UINoticeWin>(registry, "Keelson.UINoticeWin", &BindUINoticeWin);
  // The alias refers to the type's own type info, so both names lead to one class, not to two
  // separate bindings.
  registry.AddAlias("UINoticeWin", js::kTypeInfo<UINoticeWin>);  // the name scripts used first
  js::AddType<LaunchPage>(registry, "LaunchPage", &BindLaunchPage);
  js::AddType<GameLaunch>(registry, "GameLaunch", &BindGameLaunch);
}

}  // namespace Keelson
