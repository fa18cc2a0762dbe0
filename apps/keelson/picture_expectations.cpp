/*
 * Lets a script test compare the next drawn frame with a golden PNG. ExpectPicture checks its
 * arguments, queues a Check in the shared gState and returns a task; AfterFrame reads the screen
 * once, judges each queued check against that frame and settles its task. Start has to come before
 * either of them, since both use the renderer it stores, and BeginFile sets the folder that golden
 * paths are resolved against. When goldens are being updated, a missing, wrongly sized or
 * differing golden is overwritten with the frame instead of failing the check.
 */
#include "picture_expectations.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "picture_compare.h"
#include "platform/jsrt/binding.h"
#include "platform/render/png_file.h"

namespace keelson::host {
namespace {

namespace fs = std::filesystem;

struct Check {
  std::string golden;  // as the test named it
  fs::path path;
  PictureTolerance tolerance;
  engine::TaskSource<> done;
};

// One state for the whole process. The renderer is borrowed, so it must outlive every check.
struct State {
  render::GlRenderer* renderer = nullptr;
  bool updateGoldens = false;
  fs::path folder;
  std::vector<Check> pending;
};
State gState;

std::string Formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Starts from the defaults, so a key the test leaves out keeps its default; an unknown key is
// refused, so a misspelt one cannot silently leave the default in force.
PictureTolerance ToleranceOf(const std::optional<std::map<std::string, double>>& given) {
  PictureTolerance tolerance;
  if (!given) return tolerance;
  for (const auto& [key, value] : *given) {
    if (key == "maxChannelDiff") {
      // The negated range test also catches NaN, and it runs before the cast, which is only
      // defined for values an int can hold. 3.5 is refused because it casts to 3.
      if (!(value >= 0 && value <= 255) || value != static_cast<int>(value))
        js::ThrowRangeError("maxChannelDiff is a whole number from 0 to 255, not " + Formatted("%g", value));
      tolerance.maxChannelDiff = static_cast<int>(value);
    } else if (key == "maxDifferentShare") {
      if (!(value >= 0 && value <= 1))
        js::ThrowRangeError("maxDifferentShare is a share from 0 to 1, not " + Formatted("%g", value));
      tolerance.maxDifferentShare = value;
    } else {
      js::ThrowTypeError("a picture's tolerance has maxChannelDiff and maxDifferentShare, not " + key);
    }
  }
  return tolerance;
}

std::string SizeOf(const render::Image& image) {
  return std::to_string(image.width) + "x" + std::to_string(image.height);
}

// golden/boat.png -> golden/boat<suffix>
fs::path Beside(const fs::path& golden, const char* suffix) {
  // The suffix brings its own extension, because stem() has dropped the golden's.
  return golden.parent_path() / (golden.stem().string() + suffix);
}

void Write(const fs::path& path, const render::Image& image) {
  fs::create_directories(path.parent_path());
  render::WritePng(path, image.width, image.height, image.rgba);
}

// A failed check reaches the test as a plain Error with this text.
std::exception_ptr Failure(std::string message) {
  return std::make_exception_ptr(js::detail::BindingError(js::detail::ErrorKind::Error, std::move(message), false));
}

// Null when the frame passes (or its golden was written), else the test's failure.
std::exception_ptr Judge(const Check& check, const render::Image& frame) {
  // Failures leave the frame here, next to the golden, so that the two can be looked at together.
  const fs::path actualPath = Beside(check.path, ".actual.png");
  // Returns null, so a check whose golden has just been written passes.
  const auto writeGolden = [&](const std::string& why) {
    Write(check.path, frame);
    std::printf("     wrote the golden %s (%s)\n", check.path.c_str(), why.c_str());
    return nullptr;
  };
  if (!fs::exists(check.path)) {
    if (gState.updateGoldens) return writeGolden("there was none");
    Write(actualPath, frame);
    return Failure("the golden '" + check.golden + "' does not exist: run keelson test with --update-pictures " +
                   "to write it from the frame\nactual: " + actualPath.string());
  }
  const render::Image golden = render::ReadPng(check.path);
  // Must come before ComparePictures, which indexes both pictures with the golden's offsets.
  if (golden.width != frame.width || golden.height != frame.height) {
    if (gState.updateGoldens) return writeGolden("it was " + SizeOf(golden) + ", the frame is " + SizeOf(frame));
    Write(actualPath, frame);
    return Failure("the golden '" + check.golden + "' is " + SizeOf(golden) + " and the frame " + SizeOf(frame) +
                   ": run keelson test with --size " + SizeOf(golden) +
                   ", or with --update-pictures to write it again\nactual: " + actualPath.string());
  }
  const PictureDifference difference = ComparePictures(frame, golden, check.tolerance);
  // Comes before the update branch, so a golden that still matches within tolerance is not
  // rewritten.
  if (difference.Within(check.tolerance)) return nullptr;
  // For example, 5 of 1000 pixels reads "5 of 1000 pixels (0.5 %)".
  const std::string counted = std::to_string(difference.differingPixels) + " of " +
                              std::to_string(difference.pixels) + " pixels (" +
                              Formatted("%.4g", difference.Share() * 100) + " %)";
  if (gState.updateGoldens) return writeGolden(counted + " differed");
  const fs::path diffPath = Beside(check.path, ".diff.png");
  Write(actualPath, frame);
  Write(diffPath, difference.image);
  return Failure("the frame differs from the golden '" + check.golden + "': " + counted + " differ by more than " +
                 std::to_string(check.tolerance.maxChannelDiff) + " in a channel, where " +
                 Formatted("%.4g", check.tolerance.maxDifferentShare * 100) +
                 " % may; the largest channel difference is " + std::to_string(difference.largestChannelDiff) +
                 "\nactual: " + actualPath.string() + "\ndifference: " + diffPath.string());
}

}  // namespace

void Pictures::Start(render::GlRenderer& renderer, bool updateGoldens) {
  gState.renderer = &renderer;
  gState.updateGoldens = updateGoldens;
}

void Pictures::BeginFile(fs::path folder) { gState.folder = std::move(folder); }

// Drops checks that no frame has settled, so they are not judged against a frame of the next test
// file.
void Pictures::EndFile() { gState.pending.clear(); }

void Pictures::AfterFrame() {
  // Without a waiting check the screen is not read back.
  if (gState.pending.empty()) return;
  render::GlRenderer& renderer = *gState.renderer;
  const render::Image frame{renderer.ScreenWidth(), renderer.ScreenHeight(), renderer.ReadScreen()};
  // The queue is emptied before any task settles: a check added while this loop runs lands in the
  // new list, waits for the next frame and cannot invalidate the references held here.
  for (Check& check : std::exchange(gState.pending, {})) {
    std::exception_ptr failure;
    try {
      failure = Judge(check, frame);
    } catch (const std::exception& e) {
      // A file or PNG error fails only its own check; the remaining ones are still judged and
      // settled.
      failure = Failure(e.what());
    }
    if (failure) {
      check.done.SetException(failure);
    } else {
      check.done.SetResult();
    }
  }
}

engine::Task<> Pictures::ExpectPicture(std::string golden, std::optional<std::map<std::string, double>> tolerance) {
  if (!fs::path(golden).has_stem() || fs::path(golden).extension() != ".png")
    js::ThrowRangeError("a golden picture is a .png file, not '" + golden + "'");
  // The path is resolved now, so a later BeginFile does not move a check that is already queued.
  Check check{golden, gState.folder / golden, ToleranceOf(tolerance), {}};
  // Refused at the call, before anything is queued, as there would be no pixels to read back.
  if (!gState.renderer->DrawsPixels())
    js::ThrowError("the picture '" + golden +
                   "' needs the GPU, and this run draws no pixels (--renderer none): put '// @renderer gpu' in the "
                   "comments at the top of the test file, or run keelson test with --renderer gpu");
  // The task is taken before the check, and the source inside it, is moved into the queue.
  engine::Task<> task = check.done.GetTask();
  gState.pending.push_back(std::move(check));
  return task;
}

void RegisterPictureTypes(js::TypeRegistry& registry) {
  js::AddType<Pictures>(registry, "KeelsonTest.Screen", [](js::ClassBuilder<Pictures>& c) {
    c.method<&Pictures::ExpectPicture>(
         "ExpectPicture", {"golden", {"tolerance", std::optional<std::map<std::string, double>>()}},
         "Settles once the next frame is drawn: resolves when it matches the golden PNG (a path from the "
         "test file's folder) within the tolerance, { maxChannelDiff (3), maxDifferentShare (0) }, and "
         "rejects naming what differs otherwise")
        .doc("The screen as keelson test draws it");
  });
}

}  // namespace keelson::host
