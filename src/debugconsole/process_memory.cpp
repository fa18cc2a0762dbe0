/*
 * Reads the resident set from the kernel and the heap use from the C library's allocator.
 */
#include "debugconsole/process_memory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace Bramble::Debuger {

ProcessMemory ReadProcessMemory() {
  ProcessMemory memory;
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  // statm counts in pages, and its second field is the resident set.
  if (statm >> size >> resident) memory.resident = resident * sysconf(_SC_PAGESIZE);
  const struct mallinfo2 info = mallinfo2();
  // Blocks the allocator mapped separately are counted in hblkhd, not in uordblks.
  memory.heapInUse = static_cast<int64_t>(info.uordblks + info.hblkhd);
  return memory;
}

}  // namespace Bramble::Debuger
