// The launch page against a content server on loopback: its states, prompts, downloads and failures.
#include "shell/boot/launch_page.h"

#include <gtest/gtest.h>

#include <cstring>

#include "boot_fixture.h"
#include "fixtures/http_test_server.h"
#include "platform/assets/content_builder.h"
#include "shell/boot/game_launch.h"
#include "shell/boot/ui_notice_win.h"

namespace {

namespace fs = std::filesystem;
namespace ui = keelson::ui;
using keelson::assets::BuildContent;
using keelson::assets::SigningKey;
using keelson::testing::BootTest;
using keelson::testing::HttpTestServer;

// Two text assets A and B in bundles of their own, and the entry script.
void WriteSource(const fs::path& source, const std::string& b, const std::string& bAddress = "B") {
  // Every asset has a bundle to itself, so a new text for b.txt changes bundle b alone, and a new
  // address for it changes the catalog but no bundle. That lets a test choose between an update
  // with a download and one without.
  keelson::testing::WriteTestFile(source / "content.json",
                                  R"({"rules": [{"glob": "a.txt", "address": "A", "bundle": "a"},
                    {"glob": "b.txt", "address": ")" +
                                      bAddress + R"(", "bundle": "b"},
                    {"glob": "bundle.js", "labels": ["JS"], "type": "text", "bundle": "js"}]})");
  keelson::testing::WriteTestFile(source / "a.txt", "a1");
  keelson::testing::WriteTestFile(source / "b.txt", b);
  keelson::testing::WriteTestFile(source / "bundle.js", "native.Engine.Debug.Log('the game started');\n");
}

class LaunchPageTest : public BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    WriteSource(temp_ / "src", "b1");
    BuildContent(temp_ / "src", temp_ / "app", key_);
  }
  void TearDown() override {
    server_.reset();
    BootTest::TearDown();
  }

  // The server serves a build of the source as it is now (or the app's own content).
  void Serve(bool rebuild = true, keelson::assets::HttpSettings http = {}) {
    if (rebuild) BuildContent(temp_ / "src", temp_ / "served", key_);
    server_ = std::make_unique<HttpTestServer>(temp_ / (rebuild ? "served" : "app"));
    StartContent(temp_ / "app", server_->BaseUrl(), key_.PublicPem(), std::move(http));
  }

  // The launch scene's two objects; the page's state changes are recorded from the start.
  LaunchPage& Launch(bool withNotice = true) {
    if (withNotice) PanelObject<UINoticeWin>("UINoticeWin", UINoticeWin::URL);
    // Put together by hand instead of through PanelObject, because the state listener has to be
    // attached after the view exists and before the page component is added.
    auto& object = keelson::engine::SceneObject::Create("LaunchPage");
    auto& panel = object.AddComponent<ui::UiPanel>();
    panel.SetUrl(LaunchPage::URL);
    // Some failure cases have no view or no state controller; the launch then goes on unrecorded,
    // so that the page itself can report what is missing.
    if (panel.Ui())
      if (auto* state = panel.Ui()->GetController("state")) {
        state->SetSelectedPage("start");  // so that selecting "check" is a change too
        state->On(ui::kChanged, [this, state](const auto&) { states_.push_back(state->SelectedPage()); });
      }
    LaunchPage& page = object.AddComponent<LaunchPage>();
    Frames(1);  // its start
    return page;
  }

  // Also false when there is no dialog at all.
  bool Asked() const { return UINoticeWin::Inst() && UINoticeWin::Inst()->IsShowing(); }
  void WaitUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(keelson::testing::FramesUntil([&] { Frames(1); }, done));
  }
  // Call it only once Asked is true, since it uses the dialog without a check.
  void Confirm() { UINoticeWin::Inst()->OkButton()->DispatchEvent(ui::kClick); }
  size_t BundleRequests() const {
    size_t n = 0;
    // Each comparison adds 0 or 1. Requests for the catalog are not counted, so zero means that no
    // bundle was fetched even though the check did reach the server.
    for (const auto& request : server_->Requests()) n += request.path.rfind("/bundles/", 0) == 0;
    return n;
  }
  void FinishBoot(LaunchPage& page) {
    // The boot and the game start are separate tasks, so both are waited for. If the boot failed,
    // FAIL leaves the function and the second wait is skipped.
    WaitUntil([&] { return page.Boot().IsDone(); });
    try {
      page.Boot().Result();
    } catch (const std::exception& e) {
      FAIL() << "the boot failed: " << e.what();
    }
    WaitUntil([] { return GameLaunch::Instance()->LastStart().IsDone(); });
  }
  std::string LoadB() {
    auto load = Content().LoadAssetAsync<keelson::assets::TextAsset>("B");
    Await(load);
    // The text is copied out before the release, after which the asset may be gone.
    std::string text = load.Result() ? load.Result()->Text() : "(none)";
    Content().Release(load);
    return text;
  }

  SigningKey key_ = SigningKey::Generate();
  std::unique_ptr<HttpTestServer> server_;
  std::vector<std::string> states_;
};

TEST_F(LaunchPageTest, WithoutAnUpdateTheGameStartsStraightFromTheCheck) {
  Serve(false);
  LaunchPage& page = Launch();
  FinishBoot(page);
  // "Updating" is never entered when the catalogs agree.
  EXPECT_EQ(states_, (std::vector<std::string>{"check", "start"}));
  EXPECT_FALSE(page.Progress()->Visible());
  EXPECT_FALSE(Asked());
  EXPECT_EQ(BundleRequests(), 0u);
  const auto lines = log_.Texts(keelson::engine::LogType::Log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "the game started"), 1);
}

TEST_F(LaunchPageTest, AnUpdateWithNothingToDownloadAsksNothingAndFillsTheBar) {
  WriteSource(temp_ / "src", "b1", "Bee");  // a new catalog over the same bundles
  Serve();
  LaunchPage& page = Launch();
  FinishBoot(page);
  EXPECT_EQ(states_, (std::vector<std::string>{"check", "Updating", "start"}));
  EXPECT_TRUE(page.Progress()->Visible());
  // No download moves the bar here, so the page has to fill it itself.
  EXPECT_EQ(page.Progress()->Value(), page.Progress()->Max());
  EXPECT_FALSE(Asked());
  EXPECT_EQ(BundleRequests(), 0u);
}

TEST_F(LaunchPageTest, ADownloadWaitsForTheAnswerAndFillsTheBarOnTheRange) {
  WriteSource(temp_ / "src", "b2");
  Serve();
  LaunchPage& page = Launch();
  WaitUntil([&] { return Asked(); });
  // Bundle b is the only one that changed, so its file size is the whole download.
  const int64_t size = static_cast<int64_t>(fs::file_size(temp_ / "served/bundles/b.zip"));
  EXPECT_EQ(UINoticeWin::Inst()->Message(),
            "A content update of " + MebibytesText(size) + " MiB is ready. Download it now?");
  EXPECT_EQ(UINoticeWin::Inst()->OkButton()->Title(), "Download");
  EXPECT_EQ(states_, (std::vector<std::string>{"check", "Updating"}));
  EXPECT_TRUE(page.Progress()->Visible());
  EXPECT_EQ(page.Progress()->Value(), page.Progress()->Min());
  // These frames give a download that did not wait for the click time to show itself.
  Frames(10);
  EXPECT_EQ(BundleRequests(), 0u) << "the download started without the player's answer";

  Confirm();
  // Checked before another frame runs: the click closes the dialog at once.
  EXPECT_FALSE(Asked());
  FinishBoot(page);
  EXPECT_GE(BundleRequests(), 1u);
  EXPECT_EQ(states_, (std::vector<std::string>{"check", "Updating", "start"}));
  EXPECT_EQ(page.Progress()->Value(), page.Progress()->Max());
  EXPECT_FALSE(page.CurrentDownload().running);
  // Loading the asset proves that the new bundle is in use, not merely fetched.
  EXPECT_EQ(LoadB(), "b2");
}

// An answer must count for one prompt only. If the first click were remembered, the second
// download would start by itself.
TEST_F(LaunchPageTest, ASecondPromptWaitsForItsOwnClick) {
  WriteSource(temp_ / "src", "b2");
  Serve();
  LaunchPage& page = Launch();
  WaitUntil([&] { return Asked(); });
  Confirm();
  FinishBoot(page);
  const size_t firstRequests = BundleRequests();

  // A newer build while the game runs; the page checks again.
  WriteSource(temp_ / "src", "b3");
  // Built into the folder that the running server already serves, so the next check finds it
  // without a restart.
  BuildContent(temp_ / "src", temp_ / "served", key_);
  const auto again = page.CheckUpdate();
  WaitUntil([&] { return Asked(); });
  Frames(10);
  EXPECT_EQ(BundleRequests(), firstRequests) << "the second download started on the first answer";
  Confirm();
  WaitUntil([&] { return again.IsDone(); });
  EXPECT_FALSE(again.IsFaulted());
  EXPECT_GT(BundleRequests(), firstRequests);
  EXPECT_EQ(LoadB(), "b3");
}

TEST_F(LaunchPageTest, ADroppedBundleIsShownAsFailedAndTheGameStartsOnWhatItHad) {
  WriteSource(temp_ / "src", "b2");
  Serve();
  // Only the bundle this update needs is cut off; the catalog still arrives, so the prompt appears
  // as usual.
  server_->DropAfter("/bundles/b.zip", 10);
  LaunchPage& page = Launch();
  WaitUntil([&] { return Asked(); });
  Confirm();
  FinishBoot(page);
  // The states match those of a successful update, so the failure has to be told from the bar, the
  // text and the log.
  EXPECT_EQ(states_, (std::vector<std::string>{"check", "Updating", "start"}));
  EXPECT_LT(page.Progress()->Value(), page.Progress()->Max()) << "a failed download was shown as done";
  ui::Object* failure = page.MainView()->GetChild("updateTxt");
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->Visible());
  EXPECT_EQ(failure->Text().rfind("Update failed: ", 0), 0u) << failure->Text();
  bool reported = false;
  for (const auto& e : log_.Texts(keelson::engine::LogType::Error))
    reported |= e.find("the content update failed") != std::string::npos;
  EXPECT_TRUE(reported);
  // The unfinished update must not take effect: B still has the text of the installed build.
  EXPECT_EQ(LoadB(), "b1");
}

// The check's files share one deadline: a server that sends the hash just in time and then stalls on
// the catalog holds the start no longer than the deadline, not a deadline per file.
TEST_F(LaunchPageTest, ACatalogCheckThatStallsEndsByItsOneDeadlineAndTheGameStarts) {
  WriteSource(temp_ / "src", "b2");
  keelson::assets::HttpSettings http;
  http.catalogDeadlineSeconds = 4;
  Serve(true, http);
  server_->Trickle("/catalog.hash", std::chrono::milliseconds(30));  // its 65 bytes take about 2 s
  server_->HoldAfter("/catalog.json", 0);
  const auto started = std::chrono::steady_clock::now();
  LaunchPage& page = Launch();
  FinishBoot(page);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::milliseconds(5500)) << "the check took a deadline per file";
  EXPECT_EQ(states_, (std::vector<std::string>{"check", "start"}));
  const std::string late =
      "GET " + server_->BaseUrl() + "/catalog.json: no whole answer within the catalog check's 4 s";
  const auto errors = log_.Texts(keelson::engine::LogType::Error);
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "Keelson: the content update failed: the catalog update failed: " + late +
                          "; the game runs on the content it has"),
            errors.end())
      << ::testing::PrintToString(errors);
  const auto lines = log_.Texts(keelson::engine::LogType::Log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "the game started"), 1);
  EXPECT_EQ(LoadB(), "b1");
}

// Each case takes away one thing the launch relies on and expects the boot to fault with a message
// that names it. The dialog is needed only to ask about a download, so only that case serves an
// update.
TEST_F(LaunchPageTest, ALaunchWithoutWhatItNeedsFailsNamingIt) {
  const char* kNoState = R"({"id": "ynb47g4j", "name": "Launch", "items": [
    {"id": "pyg64t", "type": "component", "name": "LaunchPage",
     "controllers": [{"name": "lang", "pages": [""]}]}]})";
  const char* kNoChildren = R"({"id": "ynb47g4j", "name": "Launch", "items": [
    {"id": "pyg64t", "type": "component", "name": "LaunchPage",
     "controllers": [{"name": "lang", "pages": [""]}, {"name": "state", "pages": ["check"]}]}]})";
  const struct {
    const char* what;
    const char* package;  // in place of the host's launch package ("": none); null: the host's
    bool notice;
    bool update;
    const char* error;
  } cases[] = {
      {"no view", "", true, false, "no launch UI: nothing shows ui://ynb47g4jpyg64t"},
      {"no state controller", kNoState, true, false, "has no controller \"state\""},
      {"no children", kNoChildren, true, false, "has no child \"updateTxt\""},
      {"no dialog", nullptr, false, true, "there is no notice dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The old engine has to go first; a plain assignment would build the new one while the old one
    // was still alive.
    engine_.reset();
    engine_ = std::make_unique<keelson::engine::Engine>();
    stage_ = &ui::UiStage::AddTo(*engine_);
    // Null keeps the host's package, an empty text only removes it, and any other text is loaded
    // in its place.
    if (c.package) {
      ui::PackageRegistry::Main().RemovePackage("Launch");
      if (*c.package)
        ui::PackageRegistry::Main().AddPackage(
            {reinterpret_cast<const uint8_t*>(c.package), std::strlen(c.package)}, "", nullptr);
    }
    WriteSource(temp_ / "src", c.update ? "b-" + std::string(c.what) : "b1");
    Serve(c.update);
    LaunchPage& page = Launch(c.notice);
    // FinishBoot would count the expected fault as a test failure, so the boot is awaited
    // directly.
    WaitUntil([&] { return page.Boot().IsDone(); });
    ASSERT_TRUE(page.Boot().IsFaulted());
    try {
      page.Boot().Result();
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    // The next case needs the host's packages whole again, whatever this one put in their place.
    ui::PackageRegistry::Main().RemoveAll();
    Keelson::RegisterLaunchPackages(KEELSON_LAUNCH_UI_DIR);
  }
}

TEST(LaunchPageText, SizesAndTemplates) {
  const struct {
    int64_t bytes;
    const char* text;
  } sizes[] = {
      {1572864, "1.5"}, {1048576, "1"}, {524288, "0.5"}, {1, "9.536743e-07"}, {10485760000, "10000"}};
  // Bytes are divided by 1048576 and shown without trailing zeros: 1572864 gives 1.5, and a single
  // byte gives seven significant digits with an exponent.
  for (const auto& s : sizes) EXPECT_EQ(MebibytesText(s.bytes), s.text) << s.bytes;
  const struct {
    const char* templateText;
    const char* message;
  } templates[] = {
      {"Download {0} MiB?", "Download 1.5 MiB?"},
      {"{0} of {0}", "1.5 of 1.5"},
      {"Download now?", "Download now? 1.5"},  // no placeholder: the start goes on
      {"{1} {", "{1} { 1.5"},
      {"", "1.5"},
  };
  // Every {0} is replaced by the size. A text without one gets the size appended after a space,
  // and an empty text becomes the size alone; other braces stay as they are.
  for (const auto& t : templates)
    EXPECT_EQ(FormatUpdateSize(t.templateText, "1.5"), t.message) << t.templateText;
}

}  // namespace
