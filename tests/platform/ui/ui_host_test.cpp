// keelson run headless with the UI: replayed touches, text and keys reach an input field, and the
// field is drawn over the camera in the screenshot; a package a script registers itself draws its
// images from the content.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/render/png_file.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

TEST(UiHost, ReplayedTapTextAndKeysEditAnInputFieldThatIsDrawn) {
  TempDir dir;
  // Screen pixels from the bottom left: y 80 is 16 from the top, inside the field.
  std::ofstream(dir / "typing.txt") << "2 touch began 0 10 80\n"
                                       "2 touch ended 0 10 80\n"
                                       "3 text h\xc3\xa9llo\n"
                                       "4 key down Backspace\n"
                                       "4 key up Backspace\n"
                                       "5 key down Return\n";
  const Outcome run =
      RunProgram(std::string(KEELSON_HOST) + " run --content " + Quoted(KEELSON_UI_HOST_CONTENT) +
                 " --fps 0 --size 64x96 --frames 7 --input " + Quoted((dir / "typing.txt").string()) +
                 " --screenshot 6:" + Quoted((dir / "shot.png").string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ExpectInOrder(run.output, {"changed h\xc3\xa9llo", "changed h\xc3\xa9ll", "submitted h\xc3\xa9ll"});
  const render::Image shot = render::ReadPng(dir / "shot.png");
  ASSERT_EQ(shot.width, 64);
  int inField = 0, below = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool lit = shot.rgba[(size_t(y) * 64 + x) * 4] > 128;
      (y < 30 ? inField : below) += lit;
    }
  EXPECT_GT(inField, 20) << "the field's text is not drawn";
  EXPECT_EQ(below, 0);
}

// Red pixels in a column band of the picture's top 32 rows.
int RedIn(const render::Image& shot, int fromX, int toX) {
  int red = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = fromX; x < toX; ++x) {
      const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
      red += p[0] > 200 && p[1] < 60 && p[2] < 60;
    }
  return red;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A finger held on the game from frame 10 to 20 is listed in every one of those frames, and the
// game is told which touches the UI took: a tap on the button at 12 clicks it and is marked.
TEST(UiHost, AHeldTouchIsListedEveryFrameAndATouchOnTheUiIsMarked) {
  TempDir dir;
  std::ofstream(dir / "touches.txt") << "10 touch began 0 50 10\n"   // below the button: the game's
                                        "12 touch began 1 10 90\n"   // on the button
                                        "13 touch ended 1 10 90\n"
                                        "15 touch moved 0 52 10\n"
                                        "20 touch ended 0 52 10\n";
  const Outcome run = RunProgram(std::string(KEELSON_HOST) + " run --content " +
                                 Quoted(KEELSON_UI_TOUCHES_CONTENT) + " --fps 0 --size 64x96 --frames 22" +
                                 " --input " + Quoted((dir / "touches.txt").string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The frames' lines from the one the first touch began in.
  std::vector<std::string> lines;
  std::istringstream output(run.output);
  for (std::string line; std::getline(output, line);) {
    const size_t at = line.find("frame ");
    if (at == std::string::npos) continue;
    const size_t touches = line.find(' ', at + 6);
    const std::string listed = touches == std::string::npos ? "" : line.substr(touches + 1);
    if (lines.empty() && listed != "0:Began") continue;
    lines.push_back(listed);
  }
  ASSERT_GE(lines.size(), 12u) << run.output;
  lines.resize(12);
  EXPECT_EQ(lines, (std::vector<std::string>{"0:Began", "0:Stationary", "1:Began(ui) 0:Stationary",
                                             "1:Ended(ui) 0:Stationary", "0:Stationary", "0:Moved",
                                             "0:Stationary", "0:Stationary", "0:Stationary", "0:Stationary",
                                             "0:Ended", ""}))
      << run.output;
  EXPECT_EQ(Occurrences(run.output, "clicked at"), 1u) << run.output;
}

TEST(UiHost, APackageAScriptAddsDrawsItsImagesAndAMissingOneWarnsOnce) {
  TempDir dir;
  std::vector<uint8_t> pixels(8 * 8 * 4, 0);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 255, pixels[i + 3] = 255;
  std::filesystem::create_directories(dir / "game/ui");
  render::WritePng(dir / "game/ui/red.png", 8, 8, pixels);
  std::ofstream(dir / "game/ui/game.json") << R"({"id": "gam00001", "name": "Game", "items": [
    {"id": "red001", "type": "image", "name": "red", "file": "red.png"},
    {"id": "gon001", "type": "image", "name": "gone", "file": "gone.png"}]})";
  // As the README shows it: the description's bytes and the prefix of its files.
  std::ofstream(dir / "game/bundle.js") << R"(
    const { SceneObject, Camera, Color, Vector3 } = native.Engine;
    const UI = native.UI;
    const root = UI.Root.Inst;
    const launch = root.GetChild('LaunchPage');
    if (launch) launch.visible = false;
    root.SetContentScale(64, 96, 64, 96);
    const camera = Camera.AddTo(SceneObject.Create('camera'));
    camera.sceneObject.transform.position = new Vector3(0, 0, -10);
    camera.backgroundColor = new Color(0, 0, 0, 1);
    native.Keelson.ResourceManager.LoadTextBytes('ui/game.json').then((bytes) => {
      const pkg = UI.Packages.AddPackage(bytes, 'ui/');
      for (const [name, x] of [['red', 0], ['gone', 32]]) {
        const image = UI.Packages.CreateObjectFromURL(pkg.GetItemURL(name));
        image.SetSize(32, 32);
        image.x = x;
        root.AddChild(image);
      }
      console.log('images added');
    });
  )";
  // Images are read and decoded off the main thread: the picture is taken a second and a half in.
  const Outcome run = RunProgram(std::string(KEELSON_HOST) + " run --content " +
                                 Quoted((dir / "game").string()) + " --fps 30 --size 64x96 --frames 46" +
                                 " --screenshot 45:" + Quoted((dir / "shot.png").string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_NE(run.output.find("images added"), std::string::npos) << run.output;
  const render::Image shot = render::ReadPng(dir / "shot.png");
  ASSERT_EQ(shot.width, 64);
  EXPECT_GT(RedIn(shot, 0, 32), 32 * 32 * 3 / 4) << "the package's image is not drawn\n" << run.output;
  EXPECT_EQ(RedIn(shot, 32, 64), 0);
  EXPECT_EQ(Occurrences(run.output,
                        "UI package Game: the image gone (item gon001) cannot be loaded from "
                        "'ui/gone.png'; it is not drawn"),
            1u)
      << run.output;
}

}  // namespace
}  // namespace keelson::testing
