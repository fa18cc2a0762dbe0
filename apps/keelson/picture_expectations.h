#pragma once
// keelson test's pictures: native.KeelsonTest.Screen.ExpectPicture(golden, tolerance) compares the
// next frame drawn with a golden PNG (a path from the test file's folder). On a mismatch the test
// fails naming the golden, the differing pixels and the largest channel difference, and the frame
// and a difference image are written beside the golden (<name>.actual.png, <name>.diff.png). With
// --update-pictures a missing or differing golden is written from the frame instead.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/engine/task.h"
#include "platform/jsrt/type_registry.h"
#include "platform/render/gl_renderer.h"

namespace keelson::host {

class Pictures {
 public:
  // For the whole run: the screen the frames are drawn on, and whether goldens are written.
  static void Start(render::GlRenderer& renderer, bool updateGoldens);
  // Goldens are found from this test file's folder until EndFile, which drops unanswered checks.
  static void BeginFile(std::filesystem::path folder);
  static void EndFile();
  // After a frame is drawn: answers every check asked before it.
  static void AfterFrame();

  static engine::Task<> ExpectPicture(std::string golden, std::optional<std::map<std::string, double>> tolerance);
};

void RegisterPictureTypes(js::TypeRegistry& registry);

}  // namespace keelson::host
