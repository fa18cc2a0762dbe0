// Peak memory and time of the host's content readers on hostile input, one case per run, from the
// process's own figures (VmHWM once the input is made and the high-water mark reset). Built against a
// build folder's libraries by bench/content_hostile_memory, so that an older tree can be measured beside
// this one.
//   content_hostile_memory deep-description   a scene of 5 000 levels of nested children
//   content_hostile_memory declared-2g        a 165-byte bundle whose entry declares 2^31 - 1 bytes
//   content_hostile_memory bomb-1g            a 1 MB bundle whose entry inflates to 1 GiB, read as text
//   content_hostile_memory catalog-99999      a catalog of 99 999 bundles (within the limit)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/assets/asset_reader.h"
#include "platform/assets/bundle.h"
#include "platform/assets/catalog.h"
#include "platform/assets/content_limits.h"
#include "platform/assets/scene_description.h"
#include "platform/assets/sha256.h"

using namespace keelson::assets;
namespace fs = std::filesystem;

namespace {

unsigned long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

// The measured stretch starts here: the peak is reset and the clock started.
std::chrono::steady_clock::time_point measuredFrom;
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  measuredFrom = std::chrono::steady_clock::now();
}

std::string Repeat(const std::string& part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

// A zip of one entry whose empty deflate stream claims 2^31 - 1 bytes.
std::string DeclaredZip() {
  auto le = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  std::string local, central, zip;
  for (std::string* out : {&local, &central}) {
    bool isCentral = out == &central;
    le(*out, isCentral ? 0x02014b50 : 0x04034b50, 4);
    if (isCentral) le(*out, 20, 2);
    le(*out, 20, 2), le(*out, 0, 2), le(*out, 8, 2), le(*out, 0, 4), le(*out, 0, 4);
    le(*out, 2, 4), le(*out, 0x7fffffff, 4), le(*out, 7, 2), le(*out, 0, 2);
    if (isCentral) le(*out, 0, 2), le(*out, 0, 2), le(*out, 0, 2), le(*out, 0, 4), le(*out, 0, 4);
    *out += "big.txt";
    if (!isCentral) *out += std::string("\x03\x00", 2);
  }
  zip = local + central;
  le(zip, 0x06054b50, 4), le(zip, 0, 4), le(zip, 1, 2), le(zip, 1, 2);
  le(zip, static_cast<uint32_t>(central.size()), 4), le(zip, static_cast<uint32_t>(local.size()), 4),
      le(zip, 0, 2);
  return zip;
}

// Reads the bundle's one entry as text, the way a script module is loaded.
void ReadEntry(const fs::path& bundleFile, const std::string& entry) {
  ResolvedAsset resolved;
  resolved.entry.address = resolved.entry.path = entry;
  resolved.entry.name = "bomb";
  resolved.requestedType = AssetType::Text;
  resolved.source.bundleFile = bundleFile;
  resolved.source.bundle = {"bomb.zip", fs::file_size(bundleFile), Sha256FileHex(bundleFile)};
  BundleShelf shelf;
  const ContentLimits limits;
  const auto images = std::make_shared<ImageBudget>(limits.maxImageSide, limits.maxDecodedImageBytes);
  ResetPeak();
  ReadAsset(resolved, shelf, *images);
}

}  // namespace

int main(int argc, char** argv) {
  std::string which = argc > 1 ? argv[1] : "";
  fs::path temp = fs::temp_directory_path() / ("keelson-hostile-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  std::string outcome = "accepted";
  unsigned long peak = 0;
  try {
    if (which == "deep-description") {
      std::string json = R"({"objects": [)" + Repeat(R"({"name": "n", "children": [)", 4999) +
                         R"({"name": "leaf"})" + Repeat("]}", 4999) + "]}";
      ResetPeak();
      SceneDescription::Parse(json, "deep", false);
    } else if (which == "declared-2g") {
      fs::path file = temp / "declared.zip";
      std::ofstream(file, std::ios::binary) << DeclaredZip();
      ReadEntry(file, "big.txt");
    } else if (which == "bomb-1g") {
      fs::path source = temp / "zeros.txt";
      int fd = ::open(source.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
      if (fd < 0 || ::ftruncate(fd, off_t{1} << 30) != 0) return 2;
      ::close(fd);
      WriteBundle(temp / "bomb.zip", {{"zeros.txt", source}});
      fs::remove(source);
      ReadEntry(temp / "bomb.zip", "zeros.txt");
    } else if (which == "catalog-99999") {
      Catalog catalog;
      catalog.id = "main";
      for (int i = 0; i < 99'999; ++i)
        catalog.bundles.push_back({"b" + std::to_string(i) + ".zip", 1, std::string(64, 'a')});
      std::string json = catalog.ToJson();
      ResetPeak();
      Catalog::Parse(json, "catalog");
    } else {
      std::fprintf(stderr,
                   "usage: content_hostile_memory deep-description|declared-2g|bomb-1g|catalog-99999\n");
      return 2;
    }
  } catch (const std::exception& e) {
    outcome = std::string("refused: ") + e.what();
  }
  peak = PeakKiB();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - measuredFrom).count();
  fs::remove_all(temp);
  if (outcome.size() > 160) outcome = outcome.substr(0, 160) + "...";
  std::printf("%-17s peak %7.1f MiB  %6.2f s  %s\n", which.c_str(), peak / 1024.0, seconds, outcome.c_str());
  return 0;
}
