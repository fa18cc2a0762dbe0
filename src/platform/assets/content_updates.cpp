// The content system's remote side: catalog checks and updates, download sizes and downloads.
#include <ctime>

#include "platform/assets/content_system.h"
#include "platform/assets/content_system_internal.h"

namespace keelson::assets {
namespace {

// "2026-12-24 15:00:00 UTC (1798124400)"
std::string BuildTime(int64_t seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // Stays "?" when the time cannot be converted; the raw seconds are appended either way, so the
  // message still tells two builds apart.
  char text[32] = "?";
  if (gmtime_r(&time, &parts)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return std::string(text) + " (" + std::to_string(seconds) + ")";
}

}  // namespace

// Goes from the main thread to the transfer thread for the server's hash and back again to
// compare, so the operation is only ever completed on the main thread.
OperationHandle<std::vector<std::string>> ContentSystem::CheckForCatalogUpdates(
    bool autoRelease, std::optional<Deadline> deadline) {
  using Result = std::vector<std::string>;
  auto op = std::make_shared<TypedOperation<Result>>();
  // Set before WhenReady, which runs its callback at once when initialization is over and may
  // complete the operation inside this call.
  op->SetAutoRelease(autoRelease);
  auto fail = [op](const std::string& error) {
    Impl::Report(error);
    op->Fail(error);
  };
  // Started now: waiting for the initialization or the transfer thread counts too.
  const Deadline by = deadline.value_or(impl_->settings_.http.CatalogDeadlineFromNow());
  // The plain pointer is enough here: the callback runs at once or waits in a list that Impl
  // itself owns.
  impl_->WhenReady([impl = impl_.get(), op, fail, by](const std::string& initError) {
    if (!initError.empty()) return fail(initError);
    std::vector<std::pair<std::string, std::string>> built;  // id, hash
    for (const auto& slot : impl->catalogs_.Slots())
      if (!slot.Loose()) built.emplace_back(slot.catalog.id, slot.hash);
    // Loose content has no built catalog to compare, so it gives an empty result and not an error,
    // as does a missing server.
    if (impl->settings_.serverUrl.empty() || built.empty()) return op->Succeed(Result{});
    // The job may use the plain pointer because the pools are destroyed before the rest of Impl.
    // It works on copies of the ids and hashes, not on the live slots.
    impl->transfers_.Submit([impl, remote = impl->Remote(), built, op, fail, by] {
      std::string hash, error;
      try {
        hash = remote.FetchCatalogHash(by);
      } catch (const std::exception& e) {
        error = std::string("the catalog update check failed: ") + e.what();
      }
      impl->Post([op, fail, built, hash, error](Impl&) {
        if (!error.empty()) return fail(error);
        Result changed;
        // With "base" stored under hash "aa", a server hash of "bb" lists "base" and "aa" gives an
        // empty result.
        for (const auto& [id, localHash] : built)
          if (localHash != hash) changed.push_back(id);
        op->Succeed(std::move(changed));
      });
    });
  });
  return OperationHandle<Result>(op);
}

// Checks what it can on the main thread, fetches and verifies on the transfer thread, then returns
// to the main thread to compare build times and replace the catalog. A failure before the
// replacement leaves the catalogs as they were.
OperationHandle<std::vector<ResourceLocator>> ContentSystem::UpdateCatalogs(
    std::vector<std::string> catalogIds, bool autoRelease, std::optional<Deadline> deadline) {
  using Result = std::vector<ResourceLocator>;
  auto op = std::make_shared<TypedOperation<Result>>();
  op->SetAutoRelease(autoRelease);
  auto fail = [op](const std::string& error) {
    Impl::Report(error);
    op->Fail(error);
  };
  const Deadline by = deadline.value_or(impl_->settings_.http.CatalogDeadlineFromNow());
  impl_->WhenReady([impl = impl_.get(), op, fail, by,
                    ids = std::move(catalogIds)](const std::string& initError) {
    if (!initError.empty()) return fail(initError);
    if (ids.empty()) return op->Succeed(Result{});
    if (impl->settings_.serverUrl.empty())
      return fail("no content server is set: catalogs cannot be updated");
    if (!impl->trusted_)
      return fail("no trusted public key is set: catalogs from " + impl->settings_.serverUrl +
                  " cannot be verified");
    // One unknown or loose id refuses the whole request before anything is transferred.
    for (const auto& id : ids) {
      const CatalogSlot* slot = impl->catalogs_.Find(id);
      if (!slot || slot->Loose()) return fail("no built catalog '" + id + "' is loaded");
    }
    impl->transfers_.Submit([impl, remote = impl->Remote(), trusted = *impl->trusted_,
                             maxEntries = impl->settings_.limits.maxCatalogEntries, ids, op, fail, by] {
      auto fetched = std::make_shared<SignedCatalog>();
      std::string error;
      try {
        *fetched = remote.FetchCatalog(trusted, by, maxEntries);
        // A valid signature does not show that this is a catalog the caller named, so its id is
        // checked too.
        if (std::find(ids.begin(), ids.end(), fetched->catalog.id) == ids.end())
          throw ContentError("the content server's catalog is '" + fetched->catalog.id +
                             "', which was not asked for");
      } catch (const std::exception& e) {
        error = std::string("the catalog update failed: ") + e.what();
      }
      impl->Post([op, fail, fetched, error](Impl& self) {
        if (!error.empty()) return fail(error);
        // Copied, because the catalog is moved away below while the id is still needed for the
        // locator.
        std::string id = fetched->catalog.id;
        const CatalogSlot* inUse = self.catalogs_.Find(id);
        // Only a strictly older build is refused: with 2000 in use, 1999 is turned away, while
        // 2000 and 2001 pass.
        if (inUse && fetched->catalog.builtAt < inUse->catalog.builtAt &&
            !self.settings_.allowCatalogDowngrade) {
          std::string refusal = "the content server's catalog " + id + " was built " +
                                BuildTime(fetched->catalog.builtAt) + ", before the one in use, built " +
                                BuildTime(inUse->catalog.builtAt) +
                                ": it is refused (allowCatalogDowngrade lets it in)";
          // Logged as a warning and failed directly, since going through fail would report it as
          // an error.
          engine::EngineLog::Warning(refusal);
          return op->Fail(refusal);
        }
        self.catalogs_.Replace(std::move(*fetched));
        Result locators{self.catalogs_.TargetLocator(id)};
        // Calls back at once when no update has all its bundles yet, so the request can succeed
        // while the earlier catalog is still in use.
        self.StoreSettled([op, fail, locators = std::move(locators)](const std::string& storeError) mutable {
          if (!storeError.empty()) return fail(storeError);
          op->Succeed(std::move(locators));
        });
      });
    });
  });
  return OperationHandle<Result>(op);
}

OperationHandle<int64_t> ContentSystem::GetDownloadSizeAsync(std::vector<std::string> keys) {
  auto op = std::make_shared<TypedOperation<int64_t>>();
  impl_->WhenReady([impl = impl_.get(), op, keys = std::move(keys)](const std::string& initError) {
    try {
      if (!initError.empty()) throw ContentError(initError);
      int64_t size = 0;
      // Of bundles of 300, 500 and 200 bytes with the first available, the size is 700.
      for (const auto& needed : impl->catalogs_.BundlesFor(keys, impl->cache_))
        if (!needed.available) size += static_cast<int64_t>(needed.bundle.size);
      op->Succeed(size);
    } catch (const ContentError& e) {
      Impl::Report(e.what());
      op->Fail(e.what());
    }
  });
  return OperationHandle<int64_t>(op);
}

// Both merge modes take every key's bundles, so the mode is not looked at.
OperationHandle<void> ContentSystem::DownloadDependenciesAsync(std::vector<std::string> keys, MergeMode,
                                                               bool autoRelease) {
  auto op = std::make_shared<TypedOperation<void>>();
  op->SetAutoRelease(autoRelease);
  auto fail = [op](const std::string& error) {
    Impl::Report(error);
    op->Fail(error);
  };
  impl_->WhenReady([impl = impl_.get(), op, fail, keys = std::move(keys)](const std::string& initError) {
    std::vector<BundleInfo> missing;
    uint64_t total = 0;
    try {
      if (!initError.empty()) throw ContentError(initError);
      for (auto& needed : impl->catalogs_.BundlesFor(keys, impl->cache_))
        if (!needed.available) {
          total += needed.bundle.size;
          missing.push_back(std::move(needed.bundle));
        }
    } catch (const ContentError& e) {
      return fail(e.what());
    }
    // Comes before the server check, so content that is already complete succeeds without a
    // server.
    if (missing.empty()) return op->Succeed();
    if (impl->settings_.serverUrl.empty())
      return fail("no content server is set: bundles cannot be downloaded");
    // Shared and atomic: the transfer thread writes it while the operation's progress is read
    // elsewhere.
    auto arrived = std::make_shared<std::atomic<uint64_t>>(0);
    // With 30 of 120 bytes here the progress is 0.25; bundles that were already available are not
    // part of the total.
    op->SetProgressSource(
        [arrived, total] { return static_cast<float>(static_cast<double>(*arrived) / total); });
    impl->transfers_.Submit(
        [impl, remote = impl->Remote(), cache = impl->cache_, missing, arrived, op, fail] {
          std::string error;
          try {
            // The count is stored, not added, so the callback has to pass the running total over
            // all the missing bundles.
            remote.DownloadBundles(missing, cache, [&](uint64_t bytes) { *arrived = bytes; });
          } catch (const std::exception& e) {
            error = std::string("the download of the dependencies failed: ") + e.what();
          }
          impl->Post([op, fail, error](Impl& self) {
            if (!error.empty()) return fail(error);
            // These bundles may complete a waiting update, so the operation succeeds only after
            // that catalog is stored. If storing fails, the request fails although the download
            // itself went through.
            self.StoreSettled([op, fail](const std::string& storeError) {
              if (!storeError.empty()) return fail(storeError);
              op->Succeed();
            });
          });
        });
  });
  return OperationHandle<void>(op);
}

}  // namespace keelson::assets
