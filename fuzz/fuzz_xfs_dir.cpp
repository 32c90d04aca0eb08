// Short-form directories and directory blocks parsed from the input.
#include "xfs/directory.h"
#include "xfs_fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 1) return 0;
  CXfsVolume volume;
  // Bit 0 of the first byte picks v5 rules and bit 1 ftype, so 3 sets both; dirblklog 0 keeps a
  // directory block at one 1 KiB block.
  fuzz::SmallGeometry(volume, data[0] & 1, data[0] & 2, 0);
  const ByteView bytes(data + 1, size - 1);
  XfsShortformDir shortform;
  ParseShortformDir(bytes, volume.superblock.HasFtype(), shortform);
  XfsDirBlock block;
  ParseDirBlock(bytes, volume.superblock, block);
  return 0;
}
