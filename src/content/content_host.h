#pragma once
// What the host's command line gives the content system: `--content PATH` (a loose folder, a built
// folder or its catalog.json), `--content-url URL` (the content server) and the file of the trusted
// public key (PEM) that remote catalogs must be signed with.
#include <filesystem>
#include <future>
#include <string>

#include "platform/engine/task.h"

namespace Keelson {

struct ContentOptions {
  std::filesystem::path content;
  std::string contentUrl;
  std::filesystem::path trustedKeyFile;  // empty: no remote catalog is accepted
  // The renderer's largest texture, perhaps still to come; not valid: the content system's default.
  std::shared_future<int> maxImageSide = {};
};

// Makes and installs the content system (replacing one that was installed) and starts its
// initialization. Throws keelson::assets::ContentError naming an unreadable or unusable key file.
void StartContentSystem(const ContentOptions& options);

// Waits for the installed content system to open its content: false when it could not (the content
// system has reported why).
keelson::engine::Task<bool> ContentOpened();

// Sets the content server of the installed content system; takes effect for the next check.
void SetContentServerUrl(std::string url);

}  // namespace Keelson
