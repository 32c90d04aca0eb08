/*
 * Finds a group's in-use inodes by two routes. One checks the AGI, gathers the btree's chunk
 * records and reads just the chunks with an allocated inode that the volume has no node for; the
 * other ignores the tree and tests each inode slot from block 1 on. Both pass their candidates
 * through InodeInUse before a number goes out. The tree route reports damage by returning false,
 * while the scan returns nothing.
 */
#include "xfs/inode_chunks.h"

#include <algorithm>

#include "core/aligned_buffer.h"
#include "xfs/crc32c.h"

namespace vellumar {

namespace {

constexpr AgBtreeShape kInobtShape{xfs_inobt::kMagicV4, xfs_inobt::kMagicV5, xfs_inobt::kRecord, 4};

}  // namespace

uint64_t InodeNumber(const XfsSuperblock& sb, uint32_t group, uint64_t agino) {
  // The group is widened before the shift so its high bits survive. With agblklog 16 and inopblog
  // 3, group 2 and agino 128 give 2 × 2^19 + 128 = 1048704; agino must stay below 2^19 there, or
  // the or would mix it into the group bits.
  return (uint64_t{group} << (sb.agblklog + sb.inopblog)) | agino;
}

bool InodeChunksFromBtree(const CXfsVolume& volume, const VolumeView& view, uint32_t group,
                          std::vector<XfsInodeChunk>& out, Progress& progress) {
  const XfsSuperblock& sb = volume.superblock;
  const uint64_t groupBlocks = GroupBlocks(sb, group);
  const uint64_t groupStart = GroupStart(sb, group);
  if (groupBlocks == 0 || sb.sectorSize < 512 || 3u * sb.sectorSize > sb.blockSize * groupBlocks) return false;
  std::vector<std::byte> agiBytes(sb.sectorSize);
  if (!view.Read(groupStart + 2u * sb.sectorSize, agiBytes).ok) return false;
  const ByteView agi(agiBytes);
  if (!agi.Matches(0, xfs_agi::kMagic) || agi.U32Be(xfs_agi::kSeqno) != group) return false;
  if (sb.HasCrc() && (!UuidMatches(agi, xfs_agi::kUuid, sb) || !XfsCrcMatches(agi, xfs_agi::kCrc))) return false;
  const bool sparse = sb.HasCrc() && (sb.featuresIncompat & xfs_inobt::kIncompatSparseInodes) != 0;
  const std::size_t before = out.size();
  const bool sound = WalkAgBtree(
      volume, view, group, agi.U32Be(xfs_agi::kRoot), agi.U32Be(xfs_agi::kLevel), kInobtShape, progress,
      [&](ByteView record) {
        // startino u32, then holemask u16 (sparse) or freecount, free u64 at 8.
        XfsInodeChunk chunk;
        chunk.startino = record.U32Be(0);
        // With inopblog 3, startino 128 covers inodes 128 to 191, so its last block is 191 >> 3 =
        // 23. The 64-bit sum keeps a startino near 2^32 from wrapping to a low block.
        const uint64_t lastBlock = (uint64_t{chunk.startino} + xfs_inobt::kChunkInodes - 1) >> sb.inopblog;
        if ((chunk.startino >> sb.inopblog) == 0 || lastBlock >= groupBlocks) return false;
        // Without the sparse feature these bytes are a free count; taken as hole bits they would
        // hide inodes that exist.
        chunk.holes = sparse ? record.U16Be(4) : 0;
        chunk.freeMask = record.U64Be(8);
        out.push_back(chunk);
        return true;
      });
  if (!sound) out.resize(before);
  return sound;
}

namespace {

// Bytes read at once by the chunk reader.
constexpr uint64_t kChunkReadBytes = 4u << 20;

}  // namespace

bool InodeInUse(const CXfsVolume& volume, ByteView b, uint64_t number) {
  const XfsSuperblock& sb = volume.superblock;
  if (b.size() < sb.inodeSize || !b.Matches(0, xfs_magic::kInode) || b.U16Be(xfs_dinode::kMode) == 0 ||
      b.U8(xfs_dinode::kFormat) > xfs_format::kBtree) {
    return false;
  }
  const uint8_t version = b.U8(xfs_dinode::kVersion);
  if (!sb.HasCrc()) return version == 1 || version == 2;
  // A copy of another inode can have a correct CRC, so di_ino must match too. The CRC covers the
  // whole inode and runs last, after the cheap field tests.
  return version == 3 && b.U64Be(xfs_dinode::kOwnNumber) == number && UuidMatches(b, xfs_dinode::kUuid, sb) &&
         XfsCrcMatches(b.Sub(0, sb.inodeSize), xfs_dinode::kCrc);
}

bool InodesFromBtree(const CXfsVolume& volume, const VolumeView& view, uint32_t group, std::vector<uint64_t>& out,
                     Progress& progress) {
  const XfsSuperblock& sb = volume.superblock;
  std::vector<XfsInodeChunk> chunks;
  if (!InodeChunksFromBtree(volume, view, group, chunks, progress)) return false;
  // Selects an inode's index inside its block: with inopblog 3 the mask is 7, so agino 132 is slot
  // 4 of block 16.
  const uint64_t indexMask = (uint64_t{1} << sb.inopblog) - 1;
  const uint64_t groupStart = GroupStart(sb, group);
  std::vector<std::byte> bytes;
  for (const XfsInodeChunk& chunk : chunks) {
    // Only the inodes the tree lacks are read: most chunks of a sound volume need no read.
    uint64_t wanted = 0;
    // Bit i stands for inode startino + i. Holes and free inodes get no bit, so their slots are
    // passed over below although the read spans the whole chunk.
    for (unsigned i = 0; i < xfs_inobt::kChunkInodes; ++i) {
      if (chunk.Allocated(i) && volume.FindNode(InodeNumber(sb, group, chunk.startino + i)) == nullptr) {
        wanted |= uint64_t{1} << i;
      }
    }
    if (wanted == 0) continue;
    bytes.resize(std::size_t{xfs_inobt::kChunkInodes} * sb.inodeSize);
    view.Read(groupStart + (chunk.startino >> sb.inopblog) * sb.blockSize + (chunk.startino & indexMask) * sb.inodeSize,
              bytes);
    for (unsigned i = 0; i < xfs_inobt::kChunkInodes; ++i) {
      if (((wanted >> i) & 1) == 0) continue;
      const uint64_t number = InodeNumber(sb, group, chunk.startino + i);
      if (InodeInUse(volume, ByteView(bytes).Sub(std::size_t{i} * sb.inodeSize, sb.inodeSize), number)) {
        out.push_back(number);
      }
    }
  }
  // True says the tree was sound; listed inodes that fail InodeInUse are simply left out.
  return true;
}

// Unlike the tree route, this does not leave out numbers the volume already has a node for. A stop
// request ends the scan with the numbers found so far in out.
void InodesFromChunks(const CXfsVolume& volume, const VolumeView& view, uint32_t group, std::vector<uint64_t>& out,
                      Progress& progress) {
  const XfsSuperblock& sb = volume.superblock;
  const uint64_t volumeBlocks = view.Size() / sb.blockSize;
  const uint64_t firstBlock = uint64_t{group} * sb.agblocks;
  // The volume may end inside the group: with 1000 blocks per group and 2500 in the volume, group
  // 2 is scanned for 500. The comparison comes first so the subtraction cannot wrap.
  const uint64_t groupBlocks =
      firstBlock >= volumeBlocks ? 0 : std::min(GroupBlocks(sb, group), volumeBlocks - firstBlock);
  const uint64_t groupStart = GroupStart(sb, group);
  // Block 0 holds the group's headers, never inodes; a group past the volume's end costs nothing.
  if (groupBlocks <= 1) return;
  // At least one block, at most the group without block 0; 4096-byte blocks give 1024.
  const uint64_t step = std::min(std::max<uint64_t>(1, kChunkReadBytes / sb.blockSize), groupBlocks - 1);
  AlignedBuffer buffer(step * sb.blockSize);
  for (uint64_t first = 1; first < groupBlocks && !progress.StopRequested(); first += step) {
    const uint64_t count = std::min(step, groupBlocks - first);
    const std::span<std::byte> bytes = buffer.Span().first(count * sb.blockSize);
    view.Read(groupStart + first * sb.blockSize, bytes);
    const ByteView all(bytes);
    for (uint64_t slot = 0; slot < count * sb.inodesPerBlock; ++slot) {
      const ByteView inode = all.Sub(slot * sb.inodeSize, sb.inodeSize);
      if (!inode.Matches(0, xfs_magic::kInode)) continue;
      // The slot runs across the whole buffer and carries into the block bits: first 1025, slot 9
      // and inopblog 3 give agino 8209.
      const uint64_t number = InodeNumber(sb, group, (first << sb.inopblog) + slot);
      if (InodeInUse(volume, inode, number)) out.push_back(number);
    }
  }
}

}  // namespace vellumar
