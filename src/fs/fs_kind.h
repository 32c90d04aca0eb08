// The file systems Vellumar recognises. The display texts, the probes and the engines that
// open each kind are in the probe table (fs/probe_table.h); this header has no dependencies so
// that the disk and volume records can carry the kind.
#pragma once

#include <cstdint>

namespace vellumar {

enum class FsKind : uint8_t {
  kNone = 0,  // nothing recognised
  kXfs,
  kFat16,
  kFat32,
  kExfat,
  kNtfs,
  kExt2,
  kExt3,
  kExt4,
  kHfs,
  kHfsPlus,
};

}  // namespace vellumar
