#pragma once
// A skeleton's setup as content describes it, read once and shared by every skeleton made from it:
//   {"bones": [{"name": "root"}, {"name": "head", "parent": "root", "x": 0, "y": 1.2,
//               "rotation": 0, "scaleX": 1, "scaleY": 1}],
//    "slots": [{"name": "eyes", "bone": "head", "attachment": "eyes_open"}],
//    "skins": {"default": {"eyes": {"eyes_open": {"image": "eyes_open", "x": 0, "y": 0.1,
//                                                 "rotation": 0, "width": 0.5, "height": 0.2}}}}}
// Bones come parents first; slots are listed in draw order, back to front; a slot's "attachment" (the
// one it shows in the setup pose) is one of the default skin's for it. An attachment is a region: an
// image (by name; the attachment's own name when not given) drawn width x height, centred at x, y of
// its bone and turned by its rotation. Lengths are world units, angles degrees counter-clockwise.
// Everything but names is optional; an unknown key is refused, so a misspelt one is not lost quietly.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keelson::skeleton {

struct BoneData {
  std::string name;
  std::optional<size_t> parent;  // index of a bone before this one
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  std::string name;
  size_t bone = 0;
  std::string attachment;  // shown in the setup pose; empty for none
};

struct Attachment {
  std::string name;
  std::string image;
  float x = 0, y = 0, rotation = 0, width = 1, height = 1;
};

// Attachments by slot index, then by name.
using Skin = std::map<size_t, std::map<std::string, Attachment, std::less<>>>;

class SkeletonData {
 public:
  static constexpr std::string_view kDefaultSkin = "default";

  // Throws assets::ContentError naming `file` and what is wrong: invalid JSON, a missing name, a name
  // used twice, an unknown parent, bone or slot, a value that is not a number within float range.
  static std::shared_ptr<const SkeletonData> Parse(std::string_view json, std::string_view file);

  const std::vector<BoneData>& Bones() const { return bones_; }
  const std::vector<SlotData>& Slots() const { return slots_; }
  std::optional<size_t> FindBone(std::string_view name) const;
  std::optional<size_t> FindSlot(std::string_view name) const;
  // Null when the skin is not there.
  const Skin* FindSkin(std::string_view name) const;
  // In `skin`, else in the default skin; null when neither has it.
  const Attachment* FindAttachment(std::string_view skin, size_t slot, std::string_view name) const;
  // Every attachment of every skin, for whoever resolves their images.
  std::vector<const Attachment*> Attachments() const;

 private:
  friend class SkeletonDataReader;
  std::vector<BoneData> bones_;
  std::vector<SlotData> slots_;
  std::map<std::string, Skin, std::less<>> skins_;
};

}  // namespace keelson::skeleton
