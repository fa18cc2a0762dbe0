/*
 * Parses a skeleton's JSON into a SkeletonData, replacing bone and slot names with indices and
 * refusing content that does not hold together. SkeletonDataReader takes bones, slots and skins in
 * that order, because the later steps look names up in what the earlier ones stored. The first
 * fault throws through Fail and the half-filled data is dropped with it, so Parse either returns
 * complete data or throws. The Find methods serve the reader while the lists still grow, and users
 * of the finished data afterwards.
 */
#include "platform/skeleton/skeleton_data.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/assets/content_error.h"
#include "platform/assets/json_reader.h"
#include "platform/assets/printable.h"

namespace keelson::skeleton {

using nlohmann::json;

namespace {
// A character has tens of bones and slots; this is far above any, and bounds what a hostile file costs.
constexpr assets::JsonLimits kLimits{16, 200'000};

// Appended: GCC 12 takes a literal joined to a temporary for an overlapping copy (-Wrestrict).
std::string Quoted(std::string_view name) {
  return std::string("'").append(assets::Printable(name)).append("'");
}
}  // namespace

// Errors read "FILE: bone 'arm' has the unknown parent 'torso'".
class SkeletonDataReader {
 public:
  explicit SkeletonDataReader(std::string_view file) : file_(assets::Printable(file)) {}

  std::shared_ptr<const SkeletonData> Read(std::string_view text) {
    const json root = assets::ParseJson(text, file_, kLimits);  // its errors name the file
    if (!root.is_object()) Fail("the skeleton is not a JSON object");
    Keys(root, "the skeleton", {"bones", "slots", "skins"});
    auto data = std::make_shared<SkeletonData>();
    for (const json& bone : List(root, "bones")) ReadBone(*data, bone);
    if (data->bones_.empty()) Fail("the skeleton has no bones");
    for (const json& slot : List(root, "slots")) ReadSlot(*data, slot);
    if (auto skins = root.find("skins"); skins != root.end()) {
      if (!skins->is_object()) Fail("\"skins\" is not an object of skins by name");
      for (const auto& [name, skin] : skins->items()) ReadSkin(*data, name, skin);
    }
    // Runs after the skins are read, since the attachment a slot names is looked up there.
    // FindSlot cannot come back empty here: it is given the name of a stored slot, and as names
    // are unique it returns that slot's own index.
    for (const SlotData& slot : data->slots_)
      if (!slot.attachment.empty() &&
          !data->FindAttachment(SkeletonData::kDefaultSkin, *data->FindSlot(slot.name), slot.attachment))
        Fail("slot " + Quoted(slot.name) + " shows the attachment " + Quoted(slot.attachment) +
             ", which the default skin lacks for it");
    return data;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw assets::ContentError(file_ + ": " + what); }

  void Keys(const json& object, const std::string& what,
            std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : object.items()) {
      bool found = false;
      for (std::string_view k : known) found = found || k == key;
      if (!found) Fail(what + " has the unknown key " + Quoted(key));
    }
  }

  // Returns a reference into root, so the caller's root must outlive the loop over it; a missing
  // key gives a shared static empty array, which reads as a list with no items.
  const json& List(const json& root, const char* key) const {
    static const json kEmpty = json::array();
    auto it = root.find(key);
    if (it == root.end()) return kEmpty;
    if (!it->is_array()) Fail(std::string("\"") + key + "\" is not an array");
    return *it;
  }

  // The index is the item's zero-based place in its list, used in errors because there is no name
  // to quote yet.
  std::string Name(const json& item, const std::string& kind, size_t index) const {
    if (!item.is_object()) Fail(kind + " " + std::to_string(index) + " is not an object");
    auto it = item.find("name");
    if (it == item.end() || !it->is_string() || it->get<std::string>().empty())
      Fail(kind + " " + std::to_string(index) + " has no name");
    return it->get<std::string>();
  }

  // A missing key and an empty string come back alike, so callers that must tell them apart ask
  // contains() first.
  std::string Text(const json& item, const char* key, const std::string& what) const {
    auto it = item.find(key);
    if (it == item.end()) return {};
    if (!it->is_string()) Fail(what + ": \"" + key + "\" is not a string");
    return it->get<std::string>();
  }

  // Leaves out untouched when the key is missing, so the struct's own default stands, such as 1
  // for scaleX.
  void Number(const json& item, const char* key, const std::string& what, float& out) const {
    auto it = item.find(key);
    if (it == item.end()) return;
    // Compared as a double before narrowing: 1e39 is a fine double but beyond the largest float,
    // about 3.4e38.
    if (!it->is_number() || std::abs(it->get<double>()) > std::numeric_limits<float>::max())
      Fail(what + ": \"" + key + "\" is not a number within float range: " + assets::Printable(it->dump()));
    out = it->get<float>();
  }

  void ReadBone(SkeletonData& data, const json& item) {
    BoneData bone;
    bone.name = Name(item, "bone", data.bones_.size());
    const std::string what = "bone " + Quoted(bone.name);
    Keys(item, what, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"});
    if (data.FindBone(bone.name)) Fail("the bone name " + Quoted(bone.name) + " is used twice");
    // Only bones already stored are searched, so a parent's index is always below the child's and
    // no cycle can form. With root at 0 and arm at 1, arm may name root, but not itself or a bone
    // listed later.
    if (item.contains("parent")) {
      const std::string parent = Text(item, "parent", what);
      bone.parent = data.FindBone(parent);
      if (!bone.parent) Fail(what + " has the unknown parent " + Quoted(parent) + " (parents come first)");
    }
    Number(item, "x", what, bone.x);
    Number(item, "y", what, bone.y);
    Number(item, "rotation", what, bone.rotation);
    Number(item, "scaleX", what, bone.scaleX);
    Number(item, "scaleY", what, bone.scaleY);
    data.bones_.push_back(std::move(bone));
  }

  void ReadSlot(SkeletonData& data, const json& item) {
    SlotData slot;
    slot.name = Name(item, "slot", data.slots_.size());
    const std::string what = "slot " + Quoted(slot.name);
    Keys(item, what, {"name", "bone", "attachment"});
    if (data.FindSlot(slot.name)) Fail("the slot name " + Quoted(slot.name) + " is used twice");
    // Text would give an empty name for a missing key, and the error would then speak of an
    // unknown bone.
    if (!item.contains("bone")) Fail(what + " has no bone");
    const std::string bone = Text(item, "bone", what);
    const auto index = data.FindBone(bone);
    if (!index) Fail(what + " is on the unknown bone " + Quoted(bone));
    slot.bone = *index;
    slot.attachment = Text(item, "attachment", what);
    data.slots_.push_back(std::move(slot));
  }

  void ReadSkin(SkeletonData& data, const std::string& name, const json& item) {
    const std::string what = "skin " + Quoted(name);
    if (!item.is_object()) Fail(what + " is not an object of slots by name");
    // Makes the skin's entry even when it has no slots, so FindSkin finds an empty skin as well.
    Skin& skin = data.skins_[name];
    for (const auto& [slotName, attachments] : item.items()) {
      const auto slot = data.FindSlot(slotName);
      if (!slot) Fail(what + " has the unknown slot " + Quoted(slotName));
      if (!attachments.is_object())
        Fail(what + ": slot " + Quoted(slotName) + " is not an object of attachments by name");
      for (const auto& [attachmentName, region] : attachments.items()) {
        const std::string where =
            what + ": attachment " + Quoted(attachmentName) + " of slot " + Quoted(slotName);
        if (!region.is_object()) Fail(where + " is not an object");
        Keys(region, where, {"image", "x", "y", "rotation", "width", "height"});
        Attachment a;
        a.name = attachmentName;
        // An image given as an empty string stays empty; just a missing key falls back to the
        // attachment's name.
        a.image = region.contains("image") ? Text(region, "image", where) : attachmentName;
        Number(region, "x", where, a.x);
        Number(region, "y", where, a.y);
        Number(region, "rotation", where, a.rotation);
        Number(region, "width", where, a.width);
        Number(region, "height", where, a.height);
        skin[*slot].emplace(attachmentName, std::move(a));
      }
    }
  }

  std::string file_;
};

std::shared_ptr<const SkeletonData> SkeletonData::Parse(std::string_view json, std::string_view file) {
  return SkeletonDataReader(file).Read(json);
}

std::optional<size_t> SkeletonData::FindBone(std::string_view name) const {
  for (size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i].name == name) return i;
  return std::nullopt;
}

std::optional<size_t> SkeletonData::FindSlot(std::string_view name) const {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].name == name) return i;
  return std::nullopt;
}

// The pointer is into skins_ and is good only as long as this SkeletonData lives.
const Skin* SkeletonData::FindSkin(std::string_view name) const {
  auto it = skins_.find(name);
  return it == skins_.end() ? nullptr : &it->second;
}

const Attachment* SkeletonData::FindAttachment(std::string_view skin, size_t slot,
                                               std::string_view name) const {
  // The default skin is tried when the named skin is missing, lacks the slot or lacks the name. If
  // a skin 'winter' covers only the hat slot, the body slot still gets its attachment from the
  // default skin.
  for (std::string_view skinName : {skin, kDefaultSkin}) {
    const Skin* s = FindSkin(skinName);
    if (!s) continue;
    auto bySlot = s->find(slot);
    if (bySlot == s->end()) continue;
    auto it = bySlot->second.find(name);
    if (it != bySlot->second.end()) return &it->second;
  }
  return nullptr;
}

// Ordered by skin name, slot index and attachment name, as the maps are. The pointers stay valid
// only while this object lives.
std::vector<const Attachment*> SkeletonData::Attachments() const {
  std::vector<const Attachment*> all;
  for (const auto& [name, skin] : skins_)
    for (const auto& [slot, attachments] : skin)
      for (const auto& [attachmentName, attachment] : attachments) all.push_back(&attachment);
  return all;
}

}  // namespace keelson::skeleton
