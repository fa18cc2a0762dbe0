#include "core/build_settings.h"

#include <gtest/gtest.h>

#include <string>

TEST(BuildSettings, InitialValues) {
  EXPECT_EQ(GlobalConfig::PaneDesignResolutionX, 640);
  EXPECT_EQ(GlobalConfig::PaneDesignResolutionY, 1386);
  EXPECT_EQ(static_cast<int>(GlobalConfig::Branch), 0);
  EXPECT_EQ(static_cast<int>(BranchEnum::PC_BRANCH), 3);
  EXPECT_STREQ(Keelson::AddressableConfig::JSLable, "JS");
  EXPECT_STREQ(Keelson::AddressableConfig::ConfigLabel, "Config");
  EXPECT_STREQ(Keelson::AddressableConfig::VariantMapParttren, "Variant");
}

TEST(BuildSettings, UrlsAreNullUntilSetAndTheStartUpUrlIsFixed) {
  EXPECT_FALSE(URLSetting::LOGIN_URL.has_value());
  EXPECT_FALSE(URLSetting::NOTICE_URL.has_value());
  const std::string startUp = URLSetting::START_UP_URL();
  EXPECT_EQ(startUp.rfind("https://", 0), 0u);
  EXPECT_EQ(startUp.substr(startUp.size() - 8), "/startup");
  URLSetting::LOGIN_URL = "https://login.example/";
  EXPECT_EQ(URLSetting::LOGIN_URL, "https://login.example/");
  URLSetting::LOGIN_URL.reset();
}
