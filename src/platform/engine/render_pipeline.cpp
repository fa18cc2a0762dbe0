/*
 * Records requests for temporary targets and keeps the process-wide list of render features, which
 * shares ownership of each one.
 */
#include "platform/engine/render_pipeline.h"

#include <algorithm>

namespace keelson::engine {

void CommandBuffer::GetTemporaryRT(std::string name, RenderTextureDescriptor descriptor, FilterMode filter) {
  // Checked before recording, so a refused descriptor adds no command.
  RenderTexture check(descriptor);  // the same refusal of an unusable size as a render texture's
  commands_.emplace_back(GetTemporary{std::move(name), descriptor, filter});
}

namespace RenderFeatures {
namespace {
std::vector<std::shared_ptr<RenderFeature>>& List() {
  static std::vector<std::shared_ptr<RenderFeature>> features;
  return features;
}
}  // namespace

void Add(std::shared_ptr<RenderFeature> feature) { List().push_back(std::move(feature)); }

void Remove(const RenderFeature& feature) {
  // Matches by address and removes every entry for that feature, even if it was added twice.
  std::erase_if(List(), [&](const auto& f) { return f.get() == &feature; });
}

// This is the live list, so Add or Remove during a loop over it can invalidate the iterators.
const std::vector<std::shared_ptr<RenderFeature>>& All() { return List(); }
}  // namespace RenderFeatures

}  // namespace keelson::engine
