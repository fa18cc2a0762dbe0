#pragma once
// SkeletonAnimation: the scene component that carries a skeleton and draws it. Its skeleton is built
// from `skeletonData` (a JSON text, skeleton_data.h) when it is created, and anew on Rebuild; each
// build raises Rebuilt(). Every slot that shows an attachment draws it as a sprite quad of the image of
// that name in `images`, slots in draw order, through the renderer (engine::Renderer). Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/engine/callback_list.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/renderer.h"
#include "platform/skeleton/skeleton.h"

namespace keelson::skeleton {

class SkeletonAnimation : public engine::Renderer {
 public:
  std::shared_ptr<assets::TextAsset> skeletonData;
  std::vector<std::shared_ptr<assets::Sprite>> images;  // by their names
  std::string skin = std::string(SkeletonData::kDefaultSkin);
  static constexpr auto kFields = engine::Fields(
      engine::Field("skeletonData", &SkeletonAnimation::skeletonData,
                    "The skeleton's bones, slots and skins as JSON"),
      engine::Field("images", &SkeletonAnimation::images, "The images the attachments name"),
      engine::Field("skin", &SkeletonAnimation::skin,
                    "The skin whose attachments the slots show, over the default skin's"),
      engine::Field("sortingOrder", &SkeletonAnimation::SortingOrder, &SkeletonAnimation::SetSortingOrder));

  // Null until a skeleton has been built.
  Skeleton* GetSkeleton() const { return skeleton_.get(); }
  // Builds the skeleton anew from the fields, in its setup pose, and raises Rebuilt(). Throws
  // assets::ContentError naming the data's file and what is wrong (the data, a skin it lacks, an image
  // `images` lacks), keeping the skeleton it had.
  // Without skeletonData it drops the skeleton.
  void Rebuild();
  // Raised after each build, with the new skeleton in place.
  engine::CallbackList<>& Rebuilt() { return rebuilt_; }

  void BuildQuads(engine::QuadSink& sink) const override;

 protected:
  void OnCreate() override;

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::shared_ptr<assets::TextAsset> dataSource_;  // what data_ was read from
  std::unique_ptr<Skeleton> skeleton_;
  std::map<std::string, std::shared_ptr<assets::Sprite>, std::less<>> imagesByName_;
  engine::CallbackList<> rebuilt_;
};

}  // namespace keelson::skeleton
