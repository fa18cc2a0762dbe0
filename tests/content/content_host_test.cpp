/*
 * Checks that the host's options become the settings of the installed content system. A key file
 * it cannot use stops the start with an error that names the file. Both tests go through
 * StartContentSystem and then ask ContentSystem, whose current system TearDown removes.
 */
#include "content/content_host.h"

#include <gtest/gtest.h>

#include "content/resource_manager.h"
#include "fixtures/content_fixture.h"
#include "platform/assets/ed25519.h"

namespace Keelson {
namespace {

using keelson::assets::ContentError;
using keelson::assets::ContentSystem;

class ContentHostTest : public keelson::testing::ContentTest {
 protected:
  void TearDown() override { ContentSystem::Uninstall(); }
};

TEST_F(ContentHostTest, StartsTheContentSystemFromTheHostOptions) {
  Write("demo/bundle.js", "1");
  auto key = keelson::assets::SigningKey::Generate();
  Write("key.pub", key.PublicPem());
  // The last option is a path, while the settings hold the file's text, which is why the PEM
  // itself is compared.
  StartContentSystem({temp_ / "demo", "http://127.0.0.1:1/", temp_ / "key.pub"});
  EXPECT_EQ(ContentSystem::Current().Settings().serverUrl, "http://127.0.0.1:1/");
  EXPECT_EQ(ContentSystem::Current().Settings().trustedPublicKeyPem, key.PublicPem());
  SetContentServerUrl("http://127.0.0.1:2/");
  EXPECT_EQ(ContentSystem::Current().Settings().serverUrl, "http://127.0.0.1:2/");
  auto text = ResourceManager::LoadTextAsset("bundle.js");
  AwaitTask(text);
  ASSERT_NE(text.Result(), nullptr);
  EXPECT_EQ(text.Result()->Text(), "1");
}

TEST_F(ContentHostTest, UnusableKeyFilesAreNamed) {
  // A readable file with the wrong kind of key, so the second case fails on the content and not on
  // the reading.
  Write("private.key", keelson::assets::SigningKey::Generate().PrivatePem());
  struct Case {
    std::filesystem::path file;
    std::string error;
  };
  const Case cases[] = {
      {temp_ / "missing.pub",
       "cannot read " + (temp_ / "missing.pub").string() + ": No such file or directory"},
      {temp_ / "private.key", "no Ed25519 public key in " + (temp_ / "private.key").string()},
  };
  for (const auto& c : cases) {
    try {
      StartContentSystem({temp_.Path(), "", c.file});
      ADD_FAILURE() << c.file;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    // A refused key must leave nothing installed.
    EXPECT_FALSE(ContentSystem::Exists());
  }
}

}  // namespace
}  // namespace Keelson
