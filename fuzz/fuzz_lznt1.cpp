// LZNT1 decompression of one compression unit of 16 × 4 KiB clusters at most.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ntfs/lznt1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<std::byte> out(std::size_t{4096} << (data[0] & 3));
  const auto r =
      vellumar::DecompressLznt1(vellumar::ByteView(reinterpret_cast<const std::byte*>(data + 1), size - 1), out);
  if (r.produced > out.size()) __builtin_trap();
  return 0;
}
