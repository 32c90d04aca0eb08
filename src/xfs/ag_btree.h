// The short-form btrees of an allocation group (inode btree, free-space btrees): 32-bit
// AG-relative block pointers, a header of 16 bytes (v4) or 56 (v5: blkno, uuid, owner = AG
// number, CRC), records in the leaves, keys and pointers in the nodes.
#pragma once

#include <cstdint>
#include <functional>

#include "core/byte_view.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

namespace xfs_ag_btree {
inline constexpr std::size_t kLevel = 4;    // u16
inline constexpr std::size_t kNumrecs = 6;  // u16
inline constexpr std::size_t kBlkno = 16;   // v5: daddr of the block
inline constexpr std::size_t kUuid = 32;    // v5
inline constexpr std::size_t kOwner = 48;   // v5: AG number
inline constexpr std::size_t kCrc = 52;     // v5
inline constexpr std::size_t kHeaderV4 = 16;
inline constexpr std::size_t kHeaderV5 = 56;
inline constexpr unsigned kMaxLevel = 8;  // more than 2^32 records need no deeper tree
}  // namespace xfs_ag_btree

// What tells one kind of AG btree from another.
struct AgBtreeShape {
  const char* magicV4;
  const char* magicV5;
  std::size_t recordSize;  // leaf record
  std::size_t keySize;     // node key; the u32 pointers follow the maxrecs keys
};

// Blocks of a group: agblocks, the last group to the end of the data section.
uint64_t GroupBlocks(const XfsSuperblock& sb, uint32_t group);
// Byte offset of a group in the volume.
uint64_t GroupStart(const XfsSuperblock& sb, uint32_t group);
// True when the 16 bytes at offset are the volume's metadata uuid.
bool UuidMatches(ByteView b, std::size_t offset, const XfsSuperblock& sb);

// Called with each leaf record in key order; false: the record is damage, the tree is refused.
using AgRecordVisitor = std::function<bool(ByteView record)>;

// Walks the btree of group from root (levels high). False when a block fails its checks
// (range, magic, level, record count, and on v5 block number, uuid, owner and CRC) or is met
// twice (a loop, or two parents of one child): the tree cannot be trusted. A stop ends the
// walk with true.
bool WalkAgBtree(const CXfsVolume& volume, const VolumeView& view, uint32_t group, uint32_t root, uint32_t levels,
                 const AgBtreeShape& shape, Progress& progress, const AgRecordVisitor& visit);

}  // namespace vellumar
