/*
 * Builds a temporary copy of a content folder in which loose images of UI package descriptions are
 * packed into atlas pages. A first pass over the source packs in memory and collects the
 * descriptions that gained pages; if there are none, no folder is made. Only then is the staging
 * folder created, filled with the files still needed and completed with the new descriptions and
 * pages. The returned StagedContent owns that folder and removes it when destroyed, so the caller
 * keeps it for as long as it reads from there.
 */
#include "ui_atlases.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>
#include <set>

#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/content_path.h"
#include "platform/assets/content_rules.h"
#include "platform/render/png_file.h"
#include "platform/ui/atlas_packing.h"
#include "platform/ui/package_description.h"

namespace keelson::content_tool {
namespace {

namespace fs = std::filesystem;
using assets::ContentError;

// A parse failure gives a discarded value instead of an exception, so broken JSON is simply not a
// package and is copied like other files.
bool LooksLikePackage(const std::string& text) {
  const auto root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_object()) return false;
  const auto id = root.find("id"), items = root.find("items");
  return id != root.end() && id->is_string() && id->get<std::string>().size() == 8 && items != root.end() &&
         items->is_array();
}

struct PackedDescription {
  std::string path;  // relative to the source
  ui::PackedImages packed;
};

}  // namespace

// The error_code overload does not throw, which matters in a destructor that may run while another
// exception unwinds.
StagedContent::~StagedContent() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::unique_ptr<StagedContent> StageUiAtlases(const fs::path& source, const fs::path& out,
                                              std::vector<std::string>& notes) {
  const std::vector<assets::AssetEntry> entries = assets::ScanContentFolder(source);
  std::vector<PackedDescription> descriptions;
  for (const auto& entry : entries) {
    if (fs::path(entry.path).extension() != ".json") continue;
    const std::string text = assets::ReadWholeFile(source / entry.path);
    if (!LooksLikePackage(text)) continue;
    const fs::path folder = fs::path(entry.path).parent_path();
    // Names in a description are relative to its own folder; one with ".." may climb out of that
    // folder, but not out of the source.
    const ui::ImageReader read = [&](const std::string& file) {
      const fs::path path = source / folder / file;
      if (!assets::LiesInside(source, path)) throw ContentError(file + " lies outside the content folder");
      return render::ReadPng(path);
    };
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ui::PackedImages packed = ui::PackImages(bytes, read, fs::path(entry.path).stem().string() + "_atlas");
    if (packed.pages.empty()) continue;
    notes.push_back("packed " + std::to_string(packed.packedFiles.size()) + " images of " + entry.path +
                    " into " + std::to_string(packed.pages.size()) + " atlas textures");
    descriptions.push_back({entry.path, std::move(packed)});
  }
  if (descriptions.empty()) return nullptr;
  if (assets::LiesInside(source, out))
    throw ContentError("output folder " + out.string() + " lies inside the source folder");

  // A fresh folder of a name no one can guess and only its owner can enter: a name known in advance
  // could be made first by another user, who would then see and change what is built.
  std::string folder = (fs::temp_directory_path() / "keelson-content-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so folder holds the real path
  // afterwards.
  if (!::mkdtemp(folder.data()))
    throw ContentError("cannot make a staging folder in " + fs::temp_directory_path().string() + ": " +
                       std::strerror(errno));
  // Owned from here on, so an exception in any later step still removes the folder.
  auto staged = std::make_unique<StagedContent>(folder);
  const fs::path& to = staged->Folder();
  std::set<fs::path> leftOut;
  // Normalised so that both spellings meet: ui/main.json naming ../img/a.png gives
  // ui/../img/a.png, which becomes img/a.png.
  for (const auto& d : descriptions)
    for (const auto& file : d.packed.packedFiles)
      leftOut.insert((fs::path(d.path).parent_path() / file).lexically_normal());
  std::vector<std::string> files;
  for (const auto& entry : entries) files.push_back(entry.path);
  if (fs::exists(source / assets::kManifestFile)) files.emplace_back(assets::kManifestFile);
  for (const auto& file : files) {
    if (leftOut.contains(fs::path(file).lexically_normal())) continue;
    fs::create_directories((to / file).parent_path());
    fs::copy_file(source / file, to / file);
  }
  // This follows the copying because copy_file throws if its target exists, while the description
  // copied above has to be replaced here.
  for (const auto& d : descriptions) {
    assets::StoreFile(to / d.path, d.packed.description);
    for (const auto& page : d.packed.pages)
      render::WritePng(to / fs::path(d.path).parent_path() / page.file, page.image.width, page.image.height,
                       page.image.rgba);
  }
  return staged;
}

}  // namespace keelson::content_tool
