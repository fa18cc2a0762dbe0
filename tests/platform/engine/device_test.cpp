/*
 * Checks that the device identifier is 32 lowercase hexadecimal digits, stored on first use and
 * returned unchanged afterwards, and that basic system facts are filled in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/engine/application.h"
#include "platform/engine/device.h"
#include "support/temp_dir.h"

namespace keelson::engine {
namespace {

TEST(Device, IdentifierIsMadeOnceAndKept) {
  keelson::testing::TempDir home;
  // Set before the first call, so the identifier is written below the temporary directory and not
  // into the user's own data.
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  EXPECT_EQ(Application::PersistentDataPath(), home.Path() / "keelson");
  const std::string id = Device::UniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  std::string stored;
  // Reading the file directly shows that the value was stored, not just remembered in memory.
  std::ifstream(home.Path() / "keelson" / "device-id") >> stored;
  EXPECT_EQ(stored, id);
  EXPECT_EQ(Device::UniqueIdentifier(), id);
  unsetenv("XDG_DATA_HOME");
}

TEST(Device, SystemInformationIsFilledIn) {
  const SystemInfo info = Device::Info();
  EXPECT_GT(info.processorCount, 0);
  EXPECT_GT(info.systemMemorySizeMb, 0);
  EXPECT_FALSE(info.operatingSystem.empty());
  EXPECT_EQ(Application::PlatformName(), "Linux");
}

}  // namespace
}  // namespace keelson::engine
