// ResourceManager.UpdateData: the script's catalog update, with its log lines. The launch page runs the
// same catalog half and logs its downloads with the same lines.
#include "content/resource_manager.h"
#include "platform/engine/engine_log.h"

namespace Keelson {
namespace {

using keelson::assets::ContentError;
using keelson::assets::ContentSystem;
using keelson::assets::OperationStatus;
using keelson::assets::ResourceLocator;
using keelson::engine::EngineLog;

// A step after the check that fails ends the update with its failure instead of passing for success.
template <class H>
void RequireSuccess(const H& handle) {
  // Awaiting an operation that failed returns normally, so the status has to be read afterwards.
  // Without this test a failed size query or download would run on to the closing log line and a
  // result of true.
  if (handle.Status() == OperationStatus::Failed) throw ContentError(handle.Error());
}

}  // namespace

Task<std::optional<std::vector<ResourceLocator>>> ResourceManager::UpdateCatalogsFound() {
  ContentSystem& content = ContentSystem::Current();
  co_await content.InitializeAsync();

  // The check and the catalog download share one deadline, so that a slow server holds the start
  // no longer than that, however many files it trickles.
  const keelson::assets::Deadline deadline = content.Settings().http.CatalogDeadlineFromNow();
  auto check = content.CheckForCatalogUpdates(false, deadline);
  co_await check;
  EngineLog::Info("checkUpdateState:" + std::string(OperationStatusName(check.Status())));
  if (check.Status() != OperationStatus::Succeeded) {
    content.Release(check);
    co_return std::nullopt;
  }
  std::vector<std::string> catalogs = check.Result();
  content.Release(check);
  if (catalogs.empty()) co_return std::vector<ResourceLocator>{};

  EngineLog::Info("download catalogs start");
  auto update = content.UpdateCatalogs(catalogs, true, deadline);
  std::vector<ResourceLocator> locators = co_await update;
  if (update.State()->Status() == OperationStatus::Failed) throw ContentError(update.State()->Error());
  EngineLog::Info("download catalogs finish");
  co_return locators;
}

// The keys are joined without a separator, so keys "a" and "b" are logged as "update:ab".
void ResourceManager::LogDownloadStart(const ResourceLocator& locator, int64_t bytes) {
  std::string line = "update:";
  for (const auto& key : locator.Keys) line += key;
  EngineLog::Info(line);
  EngineLog::Info("downloads size\xEF\xBC\x9A" + std::to_string(bytes));
}

void ResourceManager::LogDownloadFinish() { EngineLog::Info("download bundle finish"); }

// Handles the locators one after another: each download finishes before the next size is asked
// for. If the second of three fails, the first has been downloaded and the third is never tried.
Task<bool> ResourceManager::UpdateData() {
  ContentSystem& content = ContentSystem::Current();
  const std::optional<std::vector<ResourceLocator>> locators = co_await UpdateCatalogsFound();
  if (!locators) co_return false;
  for (const auto& locator : *locators) {
    auto size = content.GetDownloadSizeAsync(locator.Keys);
    int64_t bytes = co_await size;
    RequireSuccess(size);
    content.Release(size);
    // Skips the log lines as well as the download: sizes of 0 and 500 log one start and one
    // finish, not two.
    if (bytes <= 0) continue;
    LogDownloadStart(locator, bytes);
    auto download = content.DownloadDependenciesAsync(locator.Keys, keelson::assets::MergeMode::None, false);
    co_await download;
    RequireSuccess(download);
    content.Release(download);
    LogDownloadFinish();
  }
  EngineLog::Info("checkUpDatedata ok");
  co_return true;
}

}  // namespace Keelson
