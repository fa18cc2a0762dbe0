#pragma once
// What the process can say about its own memory, in bytes: the resident set (from /proc/self/statm)
// and the heap in use by the allocator. Either reads 0 when the system does not say.
#include <cstdint>

namespace Bramble::Debuger {

struct ProcessMemory {
  int64_t resident = 0;
  int64_t heapInUse = 0;
};

ProcessMemory ReadProcessMemory();

}  // namespace Bramble::Debuger
