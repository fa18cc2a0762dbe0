#pragma once
// The build's atlas packing: every UI package description of a content folder (a .json file whose
// root has an 8-character "id" and "items") with loose images gets them packed into atlas pages
// beside it (see platform/ui/atlas_packing.h). The source folder is never written: its assets are
// copied to a staging folder, where each such description is replaced, its pages added as
// "<description stem>_atlas<N>.png" and its packed image files left out, and that folder is built.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace keelson::content_tool {

class StagedContent {
 public:
  explicit StagedContent(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~StagedContent();
  StagedContent(const StagedContent&) = delete;
  StagedContent& operator=(const StagedContent&) = delete;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Null when no package has loose images: the source is built as it is. `notes` gets a line per
// package packed. Throws ContentError (the folder, the output inside it) or PackageError (naming the
// package and item).
std::unique_ptr<StagedContent> StageUiAtlases(const std::filesystem::path& source,
                                              const std::filesystem::path& out,
                                              std::vector<std::string>& notes);

}  // namespace keelson::content_tool
