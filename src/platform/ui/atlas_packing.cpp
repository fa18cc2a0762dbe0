/*
 * Moves a package's loose images into new atlas pages and rewrites the description to match. The
 * description is read twice, as checked items for the values and as JSON for the edit, and an
 * item's index ties the two together. Images are all read and checked before the first page is
 * packed, so a bad one throws before any page is built. Pages are then filled in turn from the
 * images still waiting, and the new description is parsed once more before it is returned. Writing
 * the pages is left to the caller.
 */
#include "platform/ui/atlas_packing.h"

#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/ui/package_description.h"

namespace keelson::ui {
namespace {

using json = nlohmann::json;

// Added on both sides of an image, so a 30x20 image takes 32x22 pixels of its page.
constexpr int kBorder = 1;

struct Loose {
  size_t item;  // index in "items"
  std::string file;
  engine::Image image;
  int x = 0, y = 0, page = -1;
};

// Copies `image` to (x, y) of `page` with its edge pixels repeated kBorder pixels outwards.
void Place(engine::Image& page, const engine::Image& image, int x, int y) {
  // Clamping picks the nearest edge pixel: in an image 30 wide, column -1 reads column 0 and
  // column 30 reads column 29. The page must have room for the border around (x, y), since nothing
  // is checked here.
  for (int py = -kBorder; py < image.height + kBorder; ++py)
    for (int px = -kBorder; px < image.width + kBorder; ++px) {
      const int sx = std::clamp(px, 0, image.width - 1), sy = std::clamp(py, 0, image.height - 1);
      const uint8_t* from = &image.rgba[(size_t(sy) * image.width + sx) * 4];
      std::copy_n(from, 4, &page.rgba[(size_t(y + py) * page.width + (x + px)) * 4]);
    }
}

// "atl000", "atl001", ...: the first id no item has.
std::string FreeAtlasId(const std::set<std::string>& used, size_t& next) {
  // The id found is not stepped past, so the caller adds it to the used ones before asking again.
  for (;; ++next) {
    char id[16];
    std::snprintf(id, sizeof id, "atl%03zu", next);
    if (!used.contains(id) && std::string_view(id).size() == 6) return id;
  }
}

}  // namespace

PackedImages PackImages(std::span<const uint8_t> description, const ImageReader& read,
                        const std::string& pagePrefix, int maxSide) {
  const PackageDescription parsed = ParsePackageDescription(description);  // checked before anything
  const std::string where = "UI package " + parsed.id + " (" + parsed.name + ")";
  json root = json::parse(description.begin(), description.end());
  json& items = root["items"];

  std::set<std::string> ids;
  std::vector<Loose> loose;
  for (size_t i = 0; i < parsed.items.size(); ++i) {
    const ItemDescription& item = parsed.items[i];
    ids.insert(item.id);
    if (item.type != ItemType::Image || !item.atlas.empty() || item.file.empty()) continue;
    Loose l{i, item.file, {}};
    try {
      l.image = read(item.file);
    } catch (const std::exception& e) {
      throw PackageError(where + ": item " + item.id + ": its image cannot be packed: " + e.what());
    }
    if (l.image.width <= 0 || l.image.height <= 0 ||
        l.image.rgba.size() != size_t(l.image.width) * l.image.height * 4)
      throw PackageError(where + ": item " + item.id + ": its image " + item.file + " has no pixels");
    // An image too large for an empty page would keep the page loop below from ending. With 2048 a
    // side the largest is 2046.
    if (l.image.width + 2 * kBorder > maxSide || l.image.height + 2 * kBorder > maxSide)
      throw PackageError(where + ": item " + item.id + ": its image " + item.file + " is " +
                         std::to_string(l.image.width) + "x" + std::to_string(l.image.height) +
                         ", larger than an atlas page (" + std::to_string(maxSide) + " pixels a side)");
    loose.push_back(std::move(l));
  }
  PackedImages packed;
  // With nothing to pack the bytes go back as they came, not reformatted by the JSON writer.
  if (loose.empty()) {
    packed.description.assign(description.begin(), description.end());
    return packed;
  }

  // Page by page: whatever does not fit goes on to the next one.
  std::vector<Loose*> waiting;
  // These point into loose, which must not grow from here on.
  for (auto& l : loose) waiting.push_back(&l);
  std::vector<stbrp_node> nodes(static_cast<size_t>(maxSide));
  size_t nextId = 0;
  for (int page = 0; !waiting.empty(); ++page) {
    std::vector<stbrp_rect> rects(waiting.size());
    for (size_t i = 0; i < waiting.size(); ++i)
      rects[i] = {static_cast<int>(i),
                  waiting[i]->image.width + 2 * kBorder,
                  waiting[i]->image.height + 2 * kBorder,
                  0,
                  0,
                  0};
    stbrp_context context;
    stbrp_init_target(&context, maxSide, maxSide, nodes.data(), static_cast<int>(nodes.size()));
    stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
    int width = 0, height = 0;
    std::vector<Loose*> rest;
    for (const stbrp_rect& r : rects) {
      Loose* l = waiting[static_cast<size_t>(r.id)];
      if (!r.was_packed) {
        rest.push_back(l);
        continue;
      }
      l->x = r.x + kBorder, l->y = r.y + kBorder, l->page = page;
      // The page shrinks to what was used: two 30x20 images side by side need 64x22.
      width = std::max(width, r.x + r.w), height = std::max(height, r.y + r.h);
    }
    AtlasPage atlas{pagePrefix + std::to_string(page) + ".png", {width, height, {}}};
    atlas.image.rgba.assign(size_t(width) * height * 4, 0);
    const std::string atlasId = FreeAtlasId(ids, nextId);
    ids.insert(atlasId);
    for (Loose* l : waiting) {
      // Images that did not fit still have page -1 and wait for the next round.
      if (l->page != page) continue;
      Place(atlas.image, l->image, l->x, l->y);
      json& item = items[l->item];
      item.erase("file");
      item["atlas"] = atlasId;
      item["rect"] = {l->x, l->y, l->image.width, l->image.height};
    }
    // Appended after the others, so the item indexes kept in loose stay right.
    items.push_back(
        {{"id", atlasId}, {"type", "atlas"}, {"name", "atlas" + std::to_string(page)}, {"file", atlas.file}});
    packed.pages.push_back(std::move(atlas));
    waiting = std::move(rest);
  }
  for (const auto& l : loose) packed.packedFiles.push_back(l.file);
  packed.description = root.dump(1);
  ParsePackageDescription(std::span(reinterpret_cast<const uint8_t*>(packed.description.data()),
                                    packed.description.size()));  // still a package we read
  return packed;
}

}  // namespace keelson::ui
