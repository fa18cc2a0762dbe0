/*
 * Describes the machine from uname, sysconf and /proc/cpuinfo, and keeps one random identifier in
 * the data folder. The identifier is settled once per process, while Info asks the system again on
 * each call; text it cannot obtain stays empty.
 */
#include "platform/engine/device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/engine/application.h"
#include "platform/engine/atomic_file.h"
#include "platform/engine/engine_log.h"

namespace keelson::engine {

namespace {
bool IsIdentifier(const std::string& text) {
  // A missing or cut-short file gives fewer than 32 characters, so it counts as having no
  // identifier.
  if (text.size() != 32) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string NewIdentifier() {
  std::random_device source;
  std::ostringstream out;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the closing null. The padding keeps leading zeros, so four parts always
    // make 32 characters.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
    out << part;
  }
  return out.str();
}

std::string ReadFirstMatch(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        // From "model name : Foo 3" this keeps "Foo 3"; a value of blanks alone becomes empty.
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        return value;
      }
    }
  return {};
}
}  // namespace

std::string Device::UniqueIdentifier() {
  // The initializer runs once even when threads race to it. If the write fails, this run keeps its
  // identifier and the next run makes another.
  static const std::string identifier = [] {
    const auto path = Application::PersistentDataPath() / "device-id";
    std::string stored;
    std::ifstream(path) >> stored;
    if (IsIdentifier(stored)) return stored;
    std::string fresh = NewIdentifier();
    try {
      WriteFileAtomically(path, fresh);
    } catch (const std::exception& e) {
      EngineLog::Warning(std::string("The device identifier could not be kept: ") + e.what());
    }
    return fresh;
  }();
  return identifier;
}

SystemInfo Device::Info() {
  SystemInfo info;
  utsname u{};
  if (uname(&u) == 0) {
    info.operatingSystem = std::string(u.sysname) + " " + u.release + " " + u.machine;
    info.deviceModel = u.machine;
    info.deviceName = u.nodename;
  }
  info.processorType = ReadFirstMatch("/proc/cpuinfo", "model name");
  info.processorCount = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // Dividing before multiplying keeps the product small: 4194304 pages of 4096 bytes give 4096 *
  // 4096 / 1024 = 16384 MB.
  if (pages > 0 && pageSize > 0) info.systemMemorySizeMb = static_cast<int>((pages / 1024) * pageSize / 1024);
  return info;
}

}  // namespace keelson::engine
