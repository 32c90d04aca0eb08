// The attribute reader of an inode, over an in-memory volume: the input is the volume, its
// first inode the one read (a short-form fork, or leaf and node blocks with remote values
// anywhere in the input); and any bytes as a short-form fork. Every short-form attribute
// returned must lie inside the input.
#include <cstdlib>

#include "xfs/attribute_blocks.h"
#include "xfs/attributes.h"
#include "xfs/xfs_engine.h"
#include "xfs_fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const ByteView input(reinterpret_cast<const std::byte*>(data), size);
  std::size_t total = 0;
  for (const auto& [name, value] : DecodeShortformUserAttributes(input)) {
    if (name.empty()) std::abort();
    total += 3 + name.size() + value.size();
  }
  if (total > size) std::abort();
  if (size < 1) return 0;
  NullMessages messages;
  const fuzz::SmallXfsEngine volume(fuzz::Bytes(data + 1, size - 1), data[0] & 1, messages);
  const NodeAttributes read = volume.engine.UserAttributes(fuzz::SmallXfsEngine::File());
  for (const auto& [name, value] : read.values) {
    if (name.empty() || name.size() > 255 || value.size() > kMaxAttributeValue) std::abort();
  }
  return 0;
}
