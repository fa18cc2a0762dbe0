// Per-frame CPU of the UI: touch dispatch, layout and draw-list building, the work the UI does for a
// renderer every frame; the same with the screen pass's commands recorded ("Recorded"), and with
// them run by the renderer on llvmpipe ("Submitted", each frame finished so that no frame's work
// spills into the next; llvmpipe shades and bins vertices on the calling thread, as a GPU would not).
// Counters: objects drawn (visible), draw batches (runs of one texture and clip in the draw list) and,
// where submitted, the draws the renderer made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/gl_renderer.h"
#include "platform/render/headless_context.h"
#include "platform/render/screen_pass.h"
#include "platform/ui/list.h"
#include "platform/ui/root.h"
#include "platform/ui/scroll_pane.h"
#include "platform/ui/widgets.h"

namespace keelson::ui {
namespace {

constexpr int kScreenWidth = 1080, kScreenHeight = 2340;

class Atlas final : public engine::Texture {
 public:
  int Width() const override { return 512; }
  int Height() const override { return 512; }
  std::span<const uint8_t> Pixels() const override { return pixels_; }

 private:
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(512 * 512 * 4, 255);
};

// One atlas, one image region in it, and a row component of an icon and a label.
const char* kPackage = R"({"id": "bench001", "name": "Bench", "items": [
  {"id": "atl000", "type": "atlas", "name": "atlas0", "file": "atlas0.png"},
  {"id": "img001", "type": "image", "name": "icon", "atlas": "atl000", "rect": [0, 0, 32, 32]},
  {"id": "btn001", "type": "component", "name": "Button", "width": 120, "height": 40,
   "children": [{"name": "icon", "type": "image", "src": "img001", "width": 32, "height": 32},
                {"name": "title", "type": "text", "x": 40}]},
  {"id": "row001", "type": "component", "name": "Row", "width": 600, "height": 40,
   "children": [{"name": "icon", "type": "image", "src": "img001", "width": 32, "height": 32},
                {"name": "title", "type": "text", "x": 40, "width": 500, "height": 40}]}]})";

std::shared_ptr<Package> LoadPackage() {
  PackageRegistry::Main().RemoveAll();
  auto texture = std::make_shared<Atlas>();
  std::string_view text = kPackage;
  return PackageRegistry::Main().AddPackage(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, "",
      [texture](const std::string&, const std::string&, ResourceType, PackageItem& item) {
        item.AttachTexture(texture, DestroyMethod::Normal);
      });
}

size_t Visible(const DrawList& list) { return list.Commands().size(); }

// The distinct (texture, clip) pairs of a list, texts counted as one texture: the fewest draws it
// can cost.
size_t AtlasClipPairs(const DrawList& list) {
  std::vector<std::pair<const engine::Texture*, ClipRect>> seen;
  for (const auto& c : list.Commands())
    if (std::none_of(seen.begin(), seen.end(),
                     [&](const auto& s) { return s.first == c.texture.get() && SameClip(s.second, c.clip); }))
      seen.push_back({c.texture.get(), c.clip});
  return seen.size();
}

// The draw submission of a frame: the pass's commands recorded and, unless only recording, run on a
// headless screen of the bench's size and finished.
class Submission {
 public:
  explicit Submission(bool run = true) : run_(run) {}
  void Frame(const DrawList& list, float scale) {
    commands_.Clear();
    pass_.Record(list, scale, kScreenWidth, kScreenHeight, commands_);
    if (!run_) return;
    renderer_.DrawFrame({}, {});  // no camera: only the frame's start (its counts)
    renderer_.ExecuteOnScreen(commands_);
    context_.GetGl().Finish();
  }
  void Count(benchmark::State& state, const DrawList& list) {
    state.counters["draws"] =
        static_cast<double>(run_ ? renderer_.LastFrame().quadCommandDraws : pass_.Draws());
    state.counters["batches"] = static_cast<double>(list.Batches());
    state.counters["atlases_x_clips"] = static_cast<double>(AtlasClipPairs(list));
  }

 private:
  render::HeadlessContext context_;
  render::GlRenderer renderer_{context_.GetGl(), kScreenWidth, kScreenHeight};
  render::ScreenPass pass_{"UI"};
  engine::CommandBuffer commands_;
  bool run_;
};

// The driver's own cost of a frame that draws: one image, submitted and finished as the rows below are.
void BM_OneImageSubmitted(benchmark::State& state) {
  auto package = LoadPackage();
  auto root = std::make_shared<Root>();
  root->SetContentScale(640, 1386, kScreenWidth, kScreenHeight);
  auto image = std::make_shared<Image>();
  image->SetItem(package->Item("img001")->shared_from_this());
  image->SetSize(40, 40);
  root->AddChild(image);
  Submission submission;
  DrawList list;
  for (auto _ : state) {
    root->BuildDrawList(list);
    submission.Frame(list, root->ContentScale());
  }
  submission.Count(state, list);
  PackageRegistry::Main().RemoveAll();
}
BENCHMARK(BM_OneImageSubmitted)->Unit(benchmark::kMicrosecond);

// 500 objects in a 640 x 1386 scroll pane: rows of a text, an image and a button (a component of an
// image and a text), dragged up and down by one touch.
std::shared_ptr<Root> Screen500(Package& package) {
  auto root = std::make_shared<Root>();
  root->SetContentScale(640, 1386, kScreenWidth, kScreenHeight);
  auto pane = std::make_shared<Component>();
  pane->SetSize(root->Width(), root->Height());
  pane->EnableScrolling();
  root->AddChild(pane);
  PackageItem* icon = package.Item("img001");
  int objects = 1;
  for (int i = 0; objects < 500; ++i) {
    const float y = i * 44.0f;
    auto text = std::make_shared<TextField>();
    text->SetPosition(10, y);
    text->SetSize(200, 40);
    text->SetText("[color=#ffcc00]Item[/color] " + std::to_string(i));
    auto image = std::make_shared<Image>();
    image->SetItem(icon->shared_from_this());
    image->SetPosition(220, y);
    image->SetSize(40, 40);
    auto button = std::make_shared<Button>();
    button->SetPosition(280, y);
    button->SetSize(120, 40);
    auto bIcon = std::make_shared<Image>();
    bIcon->SetItem(icon->shared_from_this());
    bIcon->SetSize(32, 32);
    auto bTitle = std::make_shared<TextField>();
    bTitle->SetName("title");
    bTitle->SetPosition(40, 0);
    button->AddChild(bIcon);
    button->AddChild(bTitle);
    button->SetTitle("Go");
    pane->AddChild(text);
    pane->AddChild(image);
    pane->AddChild(button);
    objects += 5;
  }
  return root;
}

void Screen500Frames(benchmark::State& state, Submission* submission) {
  auto package = LoadPackage();
  auto root = Screen500(*package);
  DrawList list;
  int frame = 0;
  root->Touch(TouchPhase::Began, 1, {300, 1200});
  for (auto _ : state) {
    // A drag that goes up for 60 frames and down for 60, 10 screen pixels a frame.
    const int phase = frame % 120;
    const float y = 1200 - 10.0f * (phase < 60 ? phase : 120 - phase);
    root->Touch(TouchPhase::Moved, 1, {300, y});
    root->Layout(1.0f / 60);
    root->BuildDrawList(list);
    if (submission) submission->Frame(list, root->ContentScale());
    benchmark::DoNotOptimize(list.Commands().data());
    ++frame;
  }
  root->Touch(TouchPhase::Ended, 1, {300, 1200});
  state.counters["objects"] = static_cast<double>(root->CountObjects());
  state.counters["drawn"] = static_cast<double>(Visible(list));
  state.counters["batches"] = static_cast<double>(list.Batches());
  if (submission) submission->Count(state, list);
  state.counters["ns_per_drawn"] =
      benchmark::Counter(static_cast<double>(Visible(list)) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  PackageRegistry::Main().RemoveAll();
}

void BM_Screen500Objects(benchmark::State& state) { Screen500Frames(state, nullptr); }
BENCHMARK(BM_Screen500Objects)->Unit(benchmark::kMicrosecond);

void BM_Screen500ObjectsRecorded(benchmark::State& state) {
  Submission submission(false);
  Screen500Frames(state, &submission);
}
BENCHMARK(BM_Screen500ObjectsRecorded)->Unit(benchmark::kMicrosecond);

void BM_Screen500ObjectsSubmitted(benchmark::State& state) {
  Submission submission;
  Screen500Frames(state, &submission);
}
BENCHMARK(BM_Screen500ObjectsSubmitted)->Unit(benchmark::kMicrosecond);

// A touch that begins and is cancelled on the first row's button of the 500 objects: the bottom of
// the draw order, so every object above it is tried first.
void BM_TouchBegin500Objects(benchmark::State& state) {
  auto package = LoadPackage();
  auto root = Screen500(*package);
  const engine::Vector2 firstButton = root->RootToScreen({320, 22});
  for (auto _ : state) {
    root->Touch(TouchPhase::Began, 1, firstButton);
    root->Touch(TouchPhase::Canceled, 1, firstButton);
  }
  state.counters["objects"] = static_cast<double>(root->CountObjects());
  PackageRegistry::Main().RemoveAll();
}
BENCHMARK(BM_TouchBegin500Objects)->Unit(benchmark::kMicrosecond);

// The same touch with an image added to the scroll pane and taken out again before each: the pane's
// part of the touch order is put in order anew for every touch.
void BM_TouchBegin500ObjectsAfterAnAdd(benchmark::State& state) {
  auto package = LoadPackage();
  auto root = Screen500(*package);
  auto& pane = static_cast<Component&>(*root->ChildAt(0));
  auto image = std::make_shared<Image>();
  image->SetSize(40, 40);
  const engine::Vector2 firstButton = root->RootToScreen({320, 22});
  for (auto _ : state) {
    pane.AddChild(image);
    root->Touch(TouchPhase::Began, 1, firstButton);
    root->Touch(TouchPhase::Canceled, 1, firstButton);
    pane.RemoveChild(*image);
  }
  PackageRegistry::Main().RemoveAll();
}
BENCHMARK(BM_TouchBegin500ObjectsAfterAnAdd)->Unit(benchmark::kMicrosecond);

// The hit alone of the touch above: from the root's touch order, and by the tree's own walk (what a
// component's HitTest does for its subtree) over the same objects.
void BM_HitFromTouchOrder500Objects(benchmark::State& state) {
  auto package = LoadPackage();
  auto root = Screen500(*package);
  for (auto _ : state) benchmark::DoNotOptimize(root->HitAt({320, 22}));
  PackageRegistry::Main().RemoveAll();
}
BENCHMARK(BM_HitFromTouchOrder500Objects)->Unit(benchmark::kMicrosecond);

void BM_HitByTreeWalk500Objects(benchmark::State& state) {
  auto package = LoadPackage();
  auto root = Screen500(*package);
  for (auto _ : state) benchmark::DoNotOptimize(root->Component::HitTest({320, 22}));
  PackageRegistry::Main().RemoveAll();
}
BENCHMARK(BM_HitByTreeWalk500Objects)->Unit(benchmark::kMicrosecond);

// A virtual list of 10 000 rows in a full-screen view, scrolled by 7 units a frame, 60 frames a
// second, renderer setting each new row's label.
void VirtualListFrames(benchmark::State& state, Submission* submission) {
  auto package = LoadPackage();
  auto root = std::make_shared<Root>();
  root->SetContentScale(640, 1386, kScreenWidth, kScreenHeight);
  auto list = std::make_shared<List>();
  list->SetSize(root->Width(), root->Height());
  auto row = package->Item("row001")->shared_from_this();
  list->SetRowFactory([row] {
    auto c = std::make_shared<Component>();
    c->SetSize(600, 40);
    auto icon = std::make_shared<Image>();
    icon->SetItem(row->Owner()->Item("img001")->shared_from_this());
    icon->SetSize(32, 32);
    auto title = std::make_shared<TextField>();
    title->SetName("title");
    title->SetPosition(40, 0);
    title->SetSize(500, 40);
    c->AddChild(icon);
    c->AddChild(title);
    return c;
  });
  list->SetRenderer([](int index, Object& r) {
    static_cast<Component&>(r).GetChild("title")->SetText("row " + std::to_string(index));
  });
  list->SetVirtual(true);
  list->SetNumItems(10'000);
  root->AddChild(list);
  DrawList list_;
  float pos = 0;
  const float end = list->GetScrollPane()->ContentSize().y - list->Height();
  for (auto _ : state) {
    pos += 7;
    if (pos > end) pos = 0;
    list->GetScrollPane()->SetPos(0, pos);
    root->Layout(1.0f / 60);
    root->BuildDrawList(list_);
    if (submission) submission->Frame(list_, root->ContentScale());
    benchmark::DoNotOptimize(list_.Commands().data());
  }
  state.counters["rows_built"] = static_cast<double>(list->NumChildren());
  state.counters["drawn"] = static_cast<double>(Visible(list_));
  state.counters["batches"] = static_cast<double>(list_.Batches());
  if (submission) submission->Count(state, list_);
  state.counters["ns_per_drawn"] =
      benchmark::Counter(static_cast<double>(Visible(list_)) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  PackageRegistry::Main().RemoveAll();
}

void BM_VirtualList10000Scrolled(benchmark::State& state) { VirtualListFrames(state, nullptr); }
BENCHMARK(BM_VirtualList10000Scrolled)->Unit(benchmark::kMicrosecond);

void BM_VirtualList10000ScrolledRecorded(benchmark::State& state) {
  Submission submission(false);
  VirtualListFrames(state, &submission);
}
BENCHMARK(BM_VirtualList10000ScrolledRecorded)->Unit(benchmark::kMicrosecond);

void BM_VirtualList10000ScrolledSubmitted(benchmark::State& state) {
  Submission submission;
  VirtualListFrames(state, &submission);
}
BENCHMARK(BM_VirtualList10000ScrolledSubmitted)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keelson::ui
