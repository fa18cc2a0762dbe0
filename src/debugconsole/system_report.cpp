/*
 * Builds two plain-text reports as vectors of finished lines, leaving the printing to the caller.
 * One describes the engine, the active scene, the device and the screen; the other lists loaded
 * textures and sound clips with their sizes, then process memory. Each call reads its figures
 * afresh and keeps nothing between calls. The two small text helpers serve the first report: one
 * turns the process locale into a language name, the other puts commas into the script heap total.
 */
#include "debugconsole/system_report.h"

#include <cstdlib>
#include <utility>

#include "debugconsole/counters.h"
#include "debugconsole/overlay.h"
#include "debugconsole/process_memory.h"
#include "platform/assets/content_system.h"
#include "platform/engine/application.h"
#include "platform/engine/device.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/scene.h"

namespace Bramble::Debuger {

namespace engine = keelson::engine;

std::string SystemLanguageName() {
  // The codes are compared with the start of the locale, case-sensitively, so "de_DE.UTF-8" gives
  // "German" whatever its region and encoding.
  static const std::pair<const char*, const char*> kLanguages[] = {
      {"en", "English"}, {"zh", "Chinese"}, {"ja", "Japanese"}, {"ko", "Korean"},     {"de", "German"},
      {"fr", "French"},  {"es", "Spanish"}, {"it", "Italian"},  {"pt", "Portuguese"}, {"ru", "Russian"}};
  std::string locale;
  // The order is the POSIX precedence, and the first variable that is set and not empty decides
  // alone. With LC_ALL=C and LANG=fr_FR the result is "Unknown", because LANG is not looked at.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) {
      locale = value;
      break;
    }
  for (const auto& [code, language] : kLanguages)
    if (locale.rfind(code, 0) == 0) return language;
  return "Unknown";
}

// The sign is written first and kept out of `digits`, so it never counts towards a group: -123456
// gives "-123,456".
std::string GroupedThousands(long long value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string grouped = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits still to come are a multiple of three. For 1234567 that is
    // at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567". The i > 0 test stops 123456 from
    // starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::vector<std::string> SystemReportLines() {
  const engine::SystemInfo info = engine::Device::Info();
  const engine::Scene& scene = engine::SceneManager::Active();
  // The number shown in brackets after the level name is the scene's position among the loaded
  // scenes, matched by address; it stays -1 when the active scene is not in that list.
  int buildIndex = -1;
  const auto loaded = engine::SceneManager::Loaded();
  for (size_t i = 0; i < loaded.size(); ++i)
    if (loaded[i] == &scene) buildIndex = static_cast<int>(i);
  const ScreenFacts screen = CurrentScreen();
  // The host has no graphics device yet and no sensors: those properties read as none.
  std::vector<std::string> lines = {
      "Engine Ver: " + engine::Application::Version(),
      "Platform: " + engine::Application::PlatformName(),
      "Language: " + SystemLanguageName(),
      "Level: " + scene.Name() + " [" + std::to_string(buildIndex) + "]",
      "Data Path: " + engine::Application::DataPath().string(),
      "Persistent Path: " + engine::Application::PersistentDataPath().string(),
      "deviceModel " + info.deviceModel,
      "deviceName " + info.deviceName,
      "deviceType Desktop",
      "deviceUniqueIdentifier " + engine::Device::UniqueIdentifier(),
      "graphicsDeviceID 0",
      "graphicsDeviceName ",
      "graphicsDeviceVendor ",
      "graphicsDeviceVendorID 0",
      "graphicsDeviceVersion ",
      "graphicsMemorySize 0",
      "graphicsShaderLevel 0",
      "operatingSystem " + info.operatingSystem,
      "processorCount " + std::to_string(info.processorCount),
      "processorType " + info.processorType,
      "supportedRenderTargetCount 0",
      "supports3DTextures False",
      "supportsAccelerometer False",
      "supportsComputeShaders False",
      "supportsGyroscope False",
      "supportsImageEffects False",
      "supportsInstancing False",
      "supportsLocationService False",
      "supportsShadows False",
      "supportsVibration False",
      "systemMemorySize " + std::to_string(info.systemMemorySizeMb),
      "CurrentResolution: " + std::to_string(screen.width) + " * " + std::to_string(screen.height),
      "Dpi: " + FloatText(screen.dpi),
      "Profiler.enabled = : False",
  };
  // Whole kilobytes, the remainder dropped: 2097152 bytes print as "2,048 kb".
  lines.push_back("Total memory: " + GroupedThousands(MemoryCounter::ScriptHeapBytes(true) / 1024) + " kb");
  return lines;
}

// The content system's textures (at most 100) and clips, largest first; then the process's own figures.
std::vector<std::string> MemoryReportLines() {
  // MEMORY_DIVIDER is multiplied by, so it acts as the factor from bytes to the printed unit. The
  // product is narrowed to float only for the text.
  auto mb = [](int64_t bytes) {
    return FloatText(static_cast<float>(bytes * MemoryCounter::MEMORY_DIVIDER));
  };
  keelson::assets::ContentSystem::MemoryCensus census;
  // Without a content system the census keeps its default state, and the report still goes on to
  // the process figures.
  if (keelson::assets::ContentSystem::Exists()) census = keelson::assets::ContentSystem::Current().Census();
  std::vector<std::string> lines = {"----------TEXTURE-----------",
                                    "Texture Count:" + std::to_string(census.textures.size())};
  // The count line above gives the full number, so 250 textures show a count of 250 and 100
  // entries. Nothing is sorted here: the order is the one the census delivers, and the cut keeps
  // its first entries.
  for (size_t i = 0; i < census.textures.size() && i < 100; ++i)
    lines.push_back(census.textures[i].name + " : " + mb(census.textures[i].bytes) + "mb");
  lines.push_back("----------Sound-----------");
  lines.push_back("Sound Count:" + std::to_string(census.clips.size()));
  for (const auto& clip : census.clips) lines.push_back(clip.name + " : " + mb(clip.bytes) + "mb");
  // Read once, so the resident and heap figures below come from the same reading.
  const ProcessMemory memory = ReadProcessMemory();
  lines.insert(lines.end(), {"----------PROCESS-----------", "Resident:" + mb(memory.resident) + "mb",
                             "Heap in use:" + mb(memory.heapInUse) + "mb",
                             "Script heap:" + mb(MemoryCounter::ScriptHeapBytes(false)) + "mb",
                             "Render targets:" + std::to_string(keelson::engine::RenderTexture::Live())});
  return lines;
}

}  // namespace Bramble::Debuger
