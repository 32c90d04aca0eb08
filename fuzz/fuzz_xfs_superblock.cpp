// Superblock decode and the engine's geometry test on one sector.
#include <cstddef>
#include <cstdint>

#include "xfs/superblock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vellumar::ByteView bytes(data, size);
  if (auto sb = vellumar::LoadSuperblock(bytes)) {
    vellumar::GeometryUsable(*sb);
    (void)sb->DirBlockSize();
  }
  return 0;
}
