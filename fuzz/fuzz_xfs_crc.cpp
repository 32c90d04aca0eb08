// The CRC-32C of v5 metadata and the checks built on it: the instruction path and the table
// agree over any bytes split anywhere; every metadata check passes once its field holds the
// computed CRC, and fails again when a byte outside the field changes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "xfs/crc32c.h"
#include "xfs/metadata_crc.h"
#include "xfs_fuzz_volume.h"

namespace {

using namespace vellumar;

void Check(bool condition) {
  if (!condition) std::abort();
}

void PutCrc(std::vector<std::byte>& bytes, std::size_t at) {
  const uint32_t crc = XfsCrc(ByteView(bytes), at);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::byte>((crc >> (8 * i)) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data) + 2, size - 2);
  const std::size_t split = data[1] % (bytes.size() + 1);
  const uint32_t seed = 0xFFFFFFFFu ^ data[0];
  const uint32_t whole = Crc32cUpdate(seed, bytes);
  Check(whole == Crc32cUpdateByTable(seed, bytes));
  Check(whole == Crc32cUpdate(Crc32cUpdate(seed, bytes.first(split)), bytes.subspan(split)));

  CXfsVolume volume;
  fuzz::SmallGeometry(volume, true, true, 0);
  XfsSuperblock& sb = volume.superblock;
  sb.sectorSize = 512;
  using Verifier = bool (*)(ByteView, const XfsSuperblock&);
  const struct {
    Verifier verify;
    std::size_t crcAt;
    std::size_t covers;  // bytes the check covers; 0: all it is given
  } kChecks[] = {{SuperblockCrcSound, xfs_crc_offset::kSuperblock, sb.sectorSize},
                 {InodeCrcSound, xfs_crc_offset::kInode, sb.inodeSize},
                 {DirBlockCrcSound, xfs_crc_offset::kDirBlock, 0},
                 {BmbtCrcSound, xfs_crc_offset::kBmbt, 0},
                 {SymlinkCrcSound, xfs_crc_offset::kSymlink, 0}};
  for (const auto& c : kChecks) {
    const std::size_t length = std::min<std::size_t>(bytes.size(), c.covers != 0 ? c.covers : 65536);
    if (length < c.crcAt + 4) continue;
    std::vector<std::byte> block(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    PutCrc(block, c.crcAt);
    Check(c.verify(ByteView(block), sb));
    const std::size_t flip = split % length;
    if (flip >= c.crcAt && flip < c.crcAt + 4) continue;
    block[flip] ^= std::byte{0x01};
    Check(!c.verify(ByteView(block), sb));
  }
  return 0;
}
