// ResourceManager.UpdateData: the script's catalog update, with its log lines.
#include "content/resource_manager.h"
#include "platform/engine/engine_log.h"

namespace Keelson {
namespace {

using keelson::assets::ContentError;
using keelson::assets::ContentSystem;
using keelson::assets::OperationStatus;
using keelson::engine::EngineLog;

// A step after the check that fails ends the update with its failure instead of passing for success.
template <class H>
void RequireSuccess(const H& handle) {
  if (handle.Status() == OperationStatus::Failed) throw ContentError(handle.Error());
}

}  // namespace

Task<bool> ResourceManager::UpdateData() {
  ContentSystem& content = ContentSystem::Current();
  co_await content.InitializeAsync();

  auto check = content.CheckForCatalogUpdates(false);
  co_await check;
  EngineLog::Info("checkUpdateState:" + std::string(OperationStatusName(check.Status())));
  if (check.Status() != OperationStatus::Succeeded) {
    content.Release(check);
    co_return false;
  }
  std::vector<std::string> catalogs = check.Result();
  content.Release(check);
  if (catalogs.empty()) {
    EngineLog::Info("checkUpDatedata ok");
    co_return true;
  }

  EngineLog::Info("download catalogs start");
  auto update = content.UpdateCatalogs(catalogs, true);
  std::vector<keelson::assets::ResourceLocator> locators = co_await update;
  if (update.State()->Status() == OperationStatus::Failed) throw ContentError(update.State()->Error());
  EngineLog::Info("download catalogs finish");

  for (const auto& locator : locators) {
    auto size = content.GetDownloadSizeAsync(locator.Keys);
    int64_t bytes = co_await size;
    RequireSuccess(size);
    content.Release(size);
    if (bytes <= 0) continue;
    std::string line = "update:";
    for (const auto& key : locator.Keys) line += key;
    EngineLog::Info(line);
    EngineLog::Info("downloads size\xEF\xBC\x9A" + std::to_string(bytes));
    auto download = content.DownloadDependenciesAsync(locator.Keys, keelson::assets::MergeMode::None, false);
    co_await download;
    RequireSuccess(download);
    content.Release(download);
    EngineLog::Info("download bundle finish");
  }
  EngineLog::Info("checkUpDatedata ok");
  co_return true;
}

}  // namespace Keelson
