// libFuzzer target for the scene and template description reader: any text, read as a scene and as a
// template, is either a description within the limits or a ContentError. Anything else thrown, a crash
// or a sanitizer report is a fault.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/assets/content_error.h"
#include "platform/assets/scene_description.h"

using namespace keelson::assets;

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "description fuzzer: %s\n", what);
  std::abort();
}

void CheckObjects(const std::vector<ObjectDescription>& objects, int depth) {
  Require(depth <= kMaxObjectDepth, "objects nested past the limit were accepted");
  for (const auto& object : objects) {
    Require(std::isfinite(object.position.x) && std::isfinite(object.scale.y), "a non-finite transform");
    CheckObjects(object.children, depth + 1);
  }
}

void Read(std::string_view text, bool singleRoot) {
  try {
    SceneDescription description = SceneDescription::Parse(text, "fuzz", singleRoot);
    Require(!singleRoot || description.roots.size() == 1, "a template without exactly one root");
    CheckObjects(description.roots, 1);
    std::set<std::pair<std::string, int>> seen;
    for (const auto& asset : description.assets)
      Require(seen.emplace(asset.address, asset.type ? static_cast<int>(*asset.type) : -1).second,
              "an asset listed twice");
  } catch (const ContentError&) {
    // the expected refusal
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Read(text, false);
  Read(text, true);
  return 0;
}
