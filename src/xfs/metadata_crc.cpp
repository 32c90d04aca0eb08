/*
 * Tests v5 metadata structures against the checksum stored at their own offsets, and turns a
 * failed inode or a doubtful name into a reason text for the volume. HasCrc is asked first, so a
 * volume without checksums passes with no byte examined.
 */
#include "xfs/metadata_crc.h"

#include "xfs/crc32c.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

bool SuperblockCrcSound(ByteView sector, const XfsSuperblock& sb) {
  return !sb.HasCrc() || XfsCrcMatches(sector.Sub(0, sb.sectorSize), xfs_crc_offset::kSuperblock);
}

bool InodeCrcSound(ByteView inode, const XfsSuperblock& sb) {
  return !sb.HasCrc() || XfsCrcMatches(inode.Sub(0, sb.inodeSize), xfs_crc_offset::kInode);
}

bool DirBlockCrcSound(ByteView block, const XfsSuperblock& sb) {
  return !sb.HasCrc() || XfsCrcMatches(block, xfs_crc_offset::kDirBlock);
}

bool BmbtCrcSound(ByteView block, const XfsSuperblock& sb) {
  return !sb.HasCrc() || XfsCrcMatches(block, xfs_crc_offset::kBmbt);
}

bool SymlinkCrcSound(ByteView block, const XfsSuperblock& sb) {
  return !sb.HasCrc() || XfsCrcMatches(block, xfs_crc_offset::kSymlink);
}

std::string CXfsVolume::Distrust(ByteView inode, uint64_t number) const {
  // The inode's own damage takes precedence over a doubtful name; an empty result means neither
  // was found.
  if (!InodeCrcSound(inode, superblock)) return "inode checksum mismatch";
  return DistrustName(number);
}

std::string CXfsVolume::DistrustName(uint64_t number) const {
  return untrustedNames.contains(number) ? "named by a directory block whose checksum failed" : std::string();
}

}  // namespace vellumar
