// The engine build a compiled form belongs to: this runtime's form, the engine's version and the GNU
// build id of the engine library itself. The version alone does not tell two builds of the same
// release apart, and the engine decodes its built-in code without checking anything.
#include <elf.h>
#include <jsapi.h>
#include <link.h>

#include <cstring>
#include <string>

#include "platform/jsrt/compiled_cache.h"
#include "platform/jsrt/engine_code.h"

namespace keelson::js {

namespace {

struct LibraryNote {
  const void* inside;   // an address in the library looked for
  std::string buildId;  // hex, empty when the library carries none
};

std::string Hex(const unsigned char* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xf];
  }
  return out;
}

bool Contains(const dl_phdr_info& info, const void* address) {
  const auto at = reinterpret_cast<ElfW(Addr)>(address);
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info.dlpi_phdr[i];
    const ElfW(Addr) start = info.dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && at >= start && at < start + segment.p_memsz) return true;
  }
  return false;
}

std::string GnuBuildId(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info.dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const unsigned char*>(info.dlpi_addr + segment.p_vaddr);
    const unsigned char* end = at + segment.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const unsigned char* name = at + sizeof note;
      const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
      if (desc + note.n_descsz > end) break;
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
        return Hex(desc, note.n_descsz);
      at = desc + ((note.n_descsz + 3) & ~3u);
    }
  }
  return {};
}

const std::string& EngineLibraryBuildId() {
  static const std::string id = [] {
    LibraryNote found{reinterpret_cast<const void*>(&JS_GetImplementationVersion), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          auto* note = static_cast<LibraryNote*>(data);
          if (!Contains(*info, note->inside)) return 0;
          note->buildId = GnuBuildId(*info);
          return 1;
        },
        &found);
    return found.buildId;
  }();
  return id;
}

}  // namespace

std::string_view EngineBuildId() {
  static const std::string id = std::string("keelson-module-body/1 ") + JS_GetImplementationVersion() +
                                (EngineLibraryBuildId().empty() ? "" : " " + EngineLibraryBuildId());
  return id;
}

namespace detail {

bool EngineLibraryIdentified() { return !EngineLibraryBuildId().empty(); }

}  // namespace detail

}  // namespace keelson::js
