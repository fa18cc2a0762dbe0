// Skeleton data read from JSON: what a good file gives, and the message each kind of bad file gets.
#include "platform/skeleton/skeleton_data.h"

#include <gtest/gtest.h>

#include "platform/assets/content_error.h"

namespace keelson::skeleton {
namespace {

// Parsing turns JSON text into bones, slots and skins, or throws a ContentError that opens with
// the file name passed in. Once read, bones and slots are referred to by their index in the file,
// while skins and attachments are still found by name. One test follows a good file through these
// lookups; the other feeds in a table of files with one fault each.
TEST(SkeletonData, ReadsBonesSlotsAndSkinsWithTheirDefaults) {
  const auto data = SkeletonData::Parse(R"({
    "bones": [{"name": "root"}, {"name": "head", "parent": "root", "x": 1, "y": 2.5, "rotation": 30,
              "scaleX": 2, "scaleY": 0.5}],
    "slots": [{"name": "face", "bone": "head", "attachment": "face"}, {"name": "eyes", "bone": "head"}],
    "skins": {"default": {"face": {"face": {"x": 0.25, "width": 2, "height": 3}},
                          "eyes": {"open": {"image": "eyes", "rotation": 90}}},
              "sleepy": {"eyes": {"open": {"image": "sleepy_eyes"}}}}})",
                                        "hero.json");
  // Asserted, not expected, because the lines below index into the list.
  ASSERT_EQ(data->Bones().size(), 2u);
  // No parent is an empty value, not index 0: the head's parent below is 0, which is the root.
  EXPECT_FALSE(data->Bones()[0].parent);
  EXPECT_FLOAT_EQ(data->Bones()[0].scaleX, 1);
  const BoneData& head = data->Bones()[1];
  EXPECT_EQ(head.parent, 0u);
  EXPECT_FLOAT_EQ(head.x, 1);
  EXPECT_FLOAT_EQ(head.y, 2.5f);
  EXPECT_FLOAT_EQ(head.rotation, 30);
  EXPECT_FLOAT_EQ(head.scaleX, 2);
  EXPECT_FLOAT_EQ(head.scaleY, 0.5f);
  ASSERT_EQ(data->Slots().size(), 2u);
  // The slot names its bone "head", which is stored as that bone's index, 1.
  EXPECT_EQ(data->Slots()[0].bone, 1u);
  EXPECT_EQ(data->Slots()[0].attachment, "face");
  EXPECT_EQ(data->Slots()[1].attachment, "");

  // The 0 is the slot's index, here "face"; 1 below is "eyes".
  const Attachment* face = data->FindAttachment("default", 0, "face");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->image, "face");  // the attachment's own name when none is given
  EXPECT_FLOAT_EQ(face->x, 0.25f);
  EXPECT_FLOAT_EQ(face->y, 0);
  EXPECT_FLOAT_EQ(face->width, 2);
  EXPECT_FLOAT_EQ(face->height, 3);
  // Both skins have an "open" for slot 1, and each gives its own image, so a skin's own entry
  // comes before the default one.
  EXPECT_EQ(data->FindAttachment("default", 1, "open")->image, "eyes");
  EXPECT_EQ(data->FindAttachment("sleepy", 1, "open")->image, "sleepy_eyes");
  // "sleepy" has nothing for slot 0, so the search goes on to the default skin and returns the
  // very same object, not a copy.
  EXPECT_EQ(data->FindAttachment("sleepy", 0, "face"), face);  // the default skin fills in
  // Names count only within their slot: "face" exists for slot 0, but slot 1 has none, and a miss
  // gives null.
  EXPECT_EQ(data->FindAttachment("default", 1, "face"), nullptr);
  // "face", the default "open" and the sleepy "open": the two of the same name count apart, and
  // filling in from the default skin adds none.
  EXPECT_EQ(data->Attachments().size(), 3u);
}

TEST(SkeletonData, RefusesBadFilesNamingTheFileAndTheFault) {
  // Some rows differ from a good file by little. In one, the parent "root" exists but stands after
  // "arm", so it is still unknown when "arm" is read. In another, 1e39 is a valid JSON number but
  // lies above the largest float, about 3.4e38.
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"bones": [{"name": "root"})", "hero.json: is not valid JSON"},
      {R"([1, 2])", "hero.json: the skeleton is not a JSON object"},
      {R"({"slots": []})", "hero.json: the skeleton has no bones"},
      {R"({"bones": {"name": "root"}})", "hero.json: \"bones\" is not an array"},
      {R"({"bones": [{"name": "root"}], "animations": {}})",
       "hero.json: the skeleton has the unknown key 'animations'"},
      {R"({"bones": [{"x": 1}]})", "hero.json: bone 0 has no name"},
      {R"({"bones": [{"name": ""}]})", "hero.json: bone 0 has no name"},
      {R"({"bones": [{"name": "root"}, {"name": "root"}]})", "hero.json: the bone name 'root' is used twice"},
      {R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "torso"}]})",
       "hero.json: bone 'arm' has the unknown parent 'torso' (parents come first)"},
      {R"({"bones": [{"name": "arm", "parent": "root"}, {"name": "root"}]})",
       "hero.json: bone 'arm' has the unknown parent 'root' (parents come first)"},
      {R"({"bones": [{"name": "root", "rotaton": 5}]})",
       "hero.json: bone 'root' has the unknown key 'rotaton'"},
      {R"({"bones": [{"name": "root", "x": "1"}]})",
       "hero.json: bone 'root': \"x\" is not a number within float range: \"1\""},
      {R"({"bones": [{"name": "root", "scaleY": 1e39}]})",
       "hero.json: bone 'root': \"scaleY\" is not a number within float range: 1e+39"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "eyes"}]})", "hero.json: slot 'eyes' has no bone"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "eyes", "bone": "head"}]})",
       "hero.json: slot 'eyes' is on the unknown bone 'head'"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "eyes", "bone": "root"}, {"name": "eyes", "bone": "root"}]})",
       "hero.json: the slot name 'eyes' is used twice"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "eyes", "bone": "root", "attachment": "open"}]})",
       "hero.json: slot 'eyes' shows the attachment 'open', which the default skin lacks for it"},
      {R"({"bones": [{"name": "root"}], "skins": {"default": {"eyes": {}}}})",
       "hero.json: skin 'default' has the unknown slot 'eyes'"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "eyes", "bone": "root"}],
           "skins": {"default": {"eyes": {"open": {"width": true}}}}})",
       "hero.json: skin 'default': attachment 'open' of slot 'eyes': \"width\" is not a number within float "
       "range: true"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "eyes", "bone": "root"}],
           "skins": {"default": {"eyes": {"open": {"path": "x"}}}}})",
       "hero.json: skin 'default': attachment 'open' of slot 'eyes' has the unknown key 'path'"},
  };
  // The trace prints the row's JSON, since many rows share one loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      SkeletonData::Parse(c.json, "hero.json");
      ADD_FAILURE() << "accepted";
    } catch (const assets::ContentError& e) {
      // Only the start is compared, so a row may leave out further detail that follows, such as
      // where the JSON broke off.
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
  }
}

}  // namespace
}  // namespace keelson::skeleton
