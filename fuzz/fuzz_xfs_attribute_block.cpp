// The parsers of attribute-fork blocks: any bytes as a leaf or node block, and as the blocks of
// a remote value. The input: v4 or v5 rules (bit 0 of byte 0) and the block size (bits 1-3:
// 512 << n bytes), the value length ÷ 3 (be16), the owner (be64) and uuid a v5 block must
// show, then the blocks. Every entry must lie inside the block, and a remote value decoded
// must have the length asked for.
#include <cstdlib>
#include <cstring>

#include "xfs/attribute_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  constexpr std::size_t kPrefix = 3 + 8 + 16;
  if (size < kPrefix) return 0;
  const ByteView prefix(data, kPrefix);
  XfsAttributeBlockCheck check;
  check.v5 = (data[0] & 1) != 0;
  const uint32_t blockSize = 512u << ((data[0] >> 1) & 7);
  const uint32_t length = prefix.U16Be(1) * 3u;
  check.owner = prefix.U64Be(3);
  std::memcpy(check.uuid.data(), data + 11, check.uuid.size());
  const ByteView input(reinterpret_cast<const std::byte*>(data + kPrefix), size - kPrefix);

  const XfsAttributeBlock block = DecodeAttributeBlock(input.Sub(0, blockSize), check);
  std::size_t bytes = 0;
  for (const XfsAttributeEntry& e : block.entries) {
    if (e.name.empty() || e.name.size() > 255 || e.valueLength > kMaxAttributeValue) std::abort();
    if (!e.remote) bytes += e.name.size() + e.value.size();
  }
  if (bytes > input.size() || block.children.size() > input.size() / 8) std::abort();
  if (block.kind == XfsAttributeBlock::Kind::kNode && (block.level < 1 || block.level > 5)) std::abort();

  std::string value, why;
  if (DecodeRemoteValue(input, blockSize, length, check, value, why)) {
    if (value.size() != length) std::abort();
  } else if (why.empty()) {
    std::abort();
  }
  return 0;
}
