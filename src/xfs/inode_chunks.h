// The inodes in use in one allocation group: from its inode btree (AGI root, "IABT"/"IAB3"
// blocks, 64-inode chunk records with free bits and, on sparse-inode volumes, hole masks),
// or, where that tree is damaged, from the group's blocks read as inode chunks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_view.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/ag_btree.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

// AGI (sector 2 of a group) and short-form inode btree block layout.
namespace xfs_agi {
inline constexpr const char* kMagic = "XAGI";
inline constexpr std::size_t kSeqno = 8;
inline constexpr std::size_t kRoot = 20;   // inobt root, agbno
inline constexpr std::size_t kLevel = 24;  // inobt height
inline constexpr std::size_t kUuid = 296;  // v5
inline constexpr std::size_t kCrc = 312;   // v5, over one sector
}  // namespace xfs_agi

namespace xfs_inobt {
inline constexpr const char* kMagicV4 = "IABT";
inline constexpr const char* kMagicV5 = "IAB3";
inline constexpr std::size_t kRecord = 16;  // startino u32, holemask u16 | freecount, free u64 at 8
inline constexpr unsigned kChunkInodes = 64;
inline constexpr unsigned kInodesPerHoleBit = 4;
inline constexpr uint32_t kIncompatSparseInodes = 0x02;  // sb_features_incompat
}  // namespace xfs_inobt

// Inode core offsets checked by the chunk reader.
namespace xfs_dinode {
inline constexpr std::size_t kMode = 2;
inline constexpr std::size_t kVersion = 4;
inline constexpr std::size_t kFormat = 5;
inline constexpr std::size_t kCrc = 100;        // v3
inline constexpr std::size_t kOwnNumber = 152;  // v3 di_ino
inline constexpr std::size_t kUuid = 160;       // v3
}  // namespace xfs_dinode

// One record of an inode btree: a chunk of 64 inodes from startino (agino).
struct XfsInodeChunk {
  uint32_t startino = 0;
  uint16_t holes = 0;     // sparse volumes: bit i = inodes 4i..4i+3 are not there
  uint64_t freeMask = 0;  // bit i = inode startino + i is free

  bool Present(unsigned i) const { return ((holes >> (i / xfs_inobt::kInodesPerHoleBit)) & 1) == 0; }
  bool Allocated(unsigned i) const { return Present(i) && ((freeMask >> i) & 1) == 0; }
};

// Inode number of an AG-relative inode number.
uint64_t InodeNumber(const XfsSuperblock& sb, uint32_t group, uint64_t agino);

// The chunk records of the group's inode btree. False when the AGI or a btree block fails its
// checks (magic, group, level, record count, a chunk outside the group, and on v5 uuid, owner,
// block number and CRC): the tree cannot be trusted, and out is left as it was.
bool InodeChunksFromBtree(const CXfsVolume& volume, const VolumeView& view, uint32_t group,
                          std::vector<XfsInodeChunk>& out, Progress& progress);

// True when bytes hold the in-use inode of this number: magic "IN", a nonzero mode and a
// known fork format; on v5 also version 3, its CRC, the volume's uuid and di_ino = number. A
// v4 inode carries nothing of its own number: its position is all that ties it.
bool InodeInUse(const CXfsVolume& volume, ByteView bytes, uint64_t number);

// The numbers of every in-use inode the group's inode btree lists that volume.inodeMap lacks,
// in-use checked as above (inodes of the tree are not read again). False when the AGI or a btree block fails its checks
// (magic, group, level, record count, and on v5 uuid, owner, block number and CRC): the tree cannot be trusted.
bool InodesFromBtree(const CXfsVolume& volume, const VolumeView& view, uint32_t group, std::vector<uint64_t>& out,
                     Progress& progress);

// The numbers of every in-use inode found by reading each inode slot of the group's blocks.
void InodesFromChunks(const CXfsVolume& volume, const VolumeView& view, uint32_t group, std::vector<uint64_t>& out,
                      Progress& progress);

}  // namespace vellumar
