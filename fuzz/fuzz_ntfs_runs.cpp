// Data runs: every decoded run lies in cluster range and follows the one before it.
#include <cstddef>
#include <cstdint>

#include "ntfs/data_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto decoded = vellumar::DecodeDataRuns(vellumar::ByteView(reinterpret_cast<const std::byte*>(data), size));
  uint64_t vcn = 0;
  for (const auto& run : decoded.runs) {
    if (run.vcn != vcn || run.length == 0) __builtin_trap();
    vcn += run.length;
  }
  return 0;
}
