#pragma once
// Values the build fixes. Deployment addresses come from the build's configuration (CMake cache
// variables KEELSON_START_UP_HOST and KEELSON_CONTENT_SERVER_*), with development defaults.
#include <cstdint>
#include <optional>
#include <string>

enum class BranchEnum : int32_t { NONE = 0, ANDROID_BRANCH = 1, GOOGLE_BRANCH = 2, PC_BRANCH = 3 };

struct GlobalConfig {
  static inline int32_t PaneDesignResolutionX = 640;
  static inline int32_t PaneDesignResolutionY = 1386;
  static inline BranchEnum Branch = BranchEnum::NONE;
};

namespace Keelson {

struct AddressableConfig {
  static constexpr const char* AssetsFolderName = "AssetsPackage";
  static constexpr const char* VariantMapParttren = "Variant";
  static constexpr const char* CommonMapPattren = ",";
  static constexpr const char* FlatBufferLable = "FB";
  static constexpr const char* JSLable = "JS";
  static constexpr const char* ConfigLabel = "Config";
  static constexpr const char* LanguageConfigKey = "language";

  static std::string server_local_url;
  static std::string server_android_url;
  static std::string server_ios_url;
};

}  // namespace Keelson

// Addresses of the game's web services. Not visible to scripts.
class URLSetting {
 public:
  static const std::string& START_UP_URL();

  static inline std::optional<std::string> SERVER_RESOURCE_URL;
  static inline std::optional<std::string> APP_DOWNLOAD_URL;
  static inline std::optional<std::string> LOGIN_URL;
  static inline std::optional<std::string> REPORT_ERROR_URL;
  static inline std::optional<std::string> SERVER_LIST_URL;
  static inline std::optional<std::string> NOTICE_URL;
};
