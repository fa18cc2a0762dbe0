#pragma once
// Ids for channels and scripts: the current second and a counter within it. More than 65535 ids in one
// second repeat earlier ids (only the counter's low 16 bits reach the id). Main thread only.
#include <cstdint>

namespace Keelson {

class IdGenerater {
 public:
  // The second of the most recent id; scripts may read and write it.
  static inline int64_t lastTime = 0;

  static int64_t GenerateId();

 private:
  static inline uint32_t value = 0;
};

}  // namespace Keelson
