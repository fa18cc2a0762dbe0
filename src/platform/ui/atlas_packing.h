#pragma once
// Packing a UI package's loose images into atlas textures, so that the package draws in few batches
// (quads of one texture merge into one draw). The build tool runs it on every package of a content
// folder. Image items that name a file of their own are placed (stb_rect_pack, tallest first) into
// pages of at most kMaxAtlasSide pixels a side, each with a one-pixel border copied from its edge so
// that filtering at the edge never reads a neighbour; the items then name their atlas and region, and
// one atlas item a page is added. Images already in an atlas are left as they are. Files are read
// and named relative to the description's folder, as the package's loader forms their names.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/image.h"

namespace keelson::ui {

inline constexpr int kMaxAtlasSide = 2048;

struct AtlasPage {
  std::string file;  // beside the description
  engine::Image image;
};

struct PackedImages {
  std::string description;  // the description, its loose images moved into the pages
  std::vector<AtlasPage> pages;
  std::vector<std::string> packedFiles;  // the image files now inside a page
};

using ImageReader = std::function<engine::Image(const std::string& file)>;

// Pages are named `pagePrefix` + their number + ".png". Throws PackageError naming the package and
// the item: a description that does not parse, an image that cannot be read or is larger than a page.
PackedImages PackImages(std::span<const uint8_t> description, const ImageReader& read,
                        const std::string& pagePrefix, int maxSide = kMaxAtlasSide);

}  // namespace keelson::ui
