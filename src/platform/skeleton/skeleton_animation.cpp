/*
 * Turns parsed skeleton data and a set of images into a posed skeleton, and emits one textured
 * quad for each slot that shows an attachment. Rebuild does its lookups and checks first and swaps
 * the results into the members only at the end, so BuildQuads can rely on skeleton_ and
 * imagesByName_ matching each other.
 */
#include "platform/skeleton/skeleton_animation.h"

#include "platform/assets/content_error.h"
#include "platform/assets/printable.h"
#include "platform/engine/matrix.h"
#include "platform/engine/scene_object.h"

namespace keelson::skeleton {

void SkeletonAnimation::OnCreate() {
  if (skeletonData) Rebuild();
}

void SkeletonAnimation::Rebuild() {
  if (!skeletonData) {
    // Dropping the skeleton does not raise rebuilt_: listeners hear only of builds.
    skeleton_.reset();
    data_.reset();
    dataSource_.reset();
    return;
  }
  const std::string file = skeletonData->Path().empty() ? skeletonData->Name() : skeletonData->Path();
  // Data read once serves every rebuild until the field names other data.
  auto data = dataSource_ == skeletonData ? data_ : SkeletonData::Parse(skeletonData->Text(), file);
  // The default skin is let through even when the data has no skins at all.
  if (skin != SkeletonData::kDefaultSkin && !data->FindSkin(skin))
    throw assets::ContentError(assets::Printable(file) + ": there is no skin '" + assets::Printable(skin) +
                               "'");
  // Null entries are skipped; of two images with one name the later wins.
  std::map<std::string, std::shared_ptr<assets::Sprite>, std::less<>> byName;
  for (const auto& image : images)
    if (image) byName[image->Name()] = image;
  // All skins are checked, not just the chosen one, so BuildQuads may dereference its image lookup
  // whichever of the data's attachments a slot shows.
  for (const Attachment* attachment : data->Attachments())
    if (!byName.contains(attachment->image))
      throw assets::ContentError(assets::Printable(file) + ": the attachment '" +
                                 assets::Printable(attachment->name) + "' shows the image '" +
                                 assets::Printable(attachment->image) +
                                 "', which the skeleton animation's images lack");
  auto skeleton = std::make_unique<Skeleton>(data, skin);
  data_ = std::move(data);
  dataSource_ = skeletonData;
  imagesByName_ = std::move(byName);
  skeleton_ = std::move(skeleton);
  rebuilt_.Invoke();
}

void SkeletonAnimation::BuildQuads(engine::QuadSink& sink) const {
  if (!skeleton_) return;
  skeleton_->UpdateWorldTransform();
  const engine::Transform& t = Owner().GetTransform();
  const engine::Matrix4x4 world = engine::Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
  const auto& bones = skeleton_->Bones();
  for (const Slot& slot : skeleton_->Slots()) {
    const Attachment* a = slot.attachment;
    if (!a) continue;
    const engine::Sprite& image = *imagesByName_.find(a->image)->second;
    const engine::Texture& texture = image.SpriteTexture();
    const engine::Rect r = image.TextureRect();
    // A region at x 64, 32 wide, in a texture 256 wide gives u0 = 0.25 and u1 = 0.375.
    const float u0 = r.x / texture.Width(), u1 = (r.x + r.width) / texture.Width();
    const float vTop = r.y / texture.Height(), vBottom = (r.y + r.height) / texture.Height();
    // Scale is 1 here since the attachment's size goes into the corners below.
    const Affine2D region = bones[slot.data->bone].world * Affine2D::Local(a->x, a->y, a->rotation, 1, 1);
    const float w = a->width / 2, h = a->height / 2;
    const engine::Vector2 local[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    const engine::Vector2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
    engine::QuadVertex corners[4];
    for (int i = 0; i < 4; ++i) {
      const engine::Vector2 p = region.Apply(local[i]);
      corners[i] = {world.MultiplyPointAffine({p.x, p.y, 0}), uv[i], {1, 1, 1, 1}};
    }
    sink.AddQuad(texture, corners);
  }
}

}  // namespace keelson::skeleton
