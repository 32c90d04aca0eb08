// The XFS superblock: sector 0 of the file system and of every allocation group.
// All fields are big-endian on disk; XfsSuperblock is the host-order copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/byte_view.h"
#include "xfs/xfs_format.h"

namespace vellumar {

struct XfsSuperblock {
  std::array<uint8_t, 4> magic{};    //   0 "XFSB"
  uint32_t blockSize = 0;            //   4 sb_blocksize
  uint64_t dataBlocks = 0;           //   8 sb_dblocks
  uint64_t rtBlocks = 0;             //  16 sb_rblocks
  uint64_t rtExtents = 0;            //  24 sb_rextents
  std::array<uint8_t, 16> uuid{};    //  32 sb_uuid
  uint64_t logStart = 0;             //  48 sb_logstart
  uint64_t rootInode = 0;            //  56 sb_rootino
  uint64_t rtBitmapInode = 0;        //  64 sb_rbmino
  uint64_t rtSummaryInode = 0;       //  72 sb_rsumino
  uint32_t rtExtentSize = 0;         //  80 sb_rextsize
  uint32_t agblocks = 0;             //  84 sb_agblocks
  uint32_t agcount = 0;              //  88 sb_agcount
  uint32_t rtBitmapBlocks = 0;       //  92 sb_rbmblocks
  uint32_t logBlocks = 0;            //  96 sb_logblocks
  uint16_t versionNum = 0;           // 100 sb_versionnum
  uint16_t sectorSize = 0;           // 102 sb_sectsize
  uint16_t inodeSize = 0;            // 104 sb_inodesize
  uint16_t inodesPerBlock = 0;       // 106 sb_inopblock
  std::array<uint8_t, 12> fsName{};  // 108 sb_fname
  uint8_t blockLog = 0;              // 120 sb_blocklog
  uint8_t sectorLog = 0;             // 121 sb_sectlog
  uint8_t inodeLog = 0;              // 122 sb_inodelog
  uint8_t inopblog = 0;              // 123 sb_inopblog
  uint8_t agblklog = 0;              // 124 sb_agblklog
  uint8_t rtExtentsLog = 0;          // 125 sb_rextslog
  uint8_t inProgress = 0;            // 126 sb_inprogress
  uint8_t imaxPct = 0;               // 127 sb_imax_pct
  uint64_t icount = 0;               // 128 sb_icount
  uint64_t ifree = 0;                // 136 sb_ifree
  uint64_t freeDataBlocks = 0;       // 144 sb_fdblocks
  uint64_t freeRtExtents = 0;        // 152 sb_frextents
  uint64_t userQuotaInode = 0;       // 160 sb_uquotino
  uint64_t groupQuotaInode = 0;      // 168 sb_gquotino
  uint16_t quotaFlags = 0;           // 176 sb_qflags
  uint8_t flags = 0;                 // 178 sb_flags
  uint8_t sharedVersion = 0;         // 179 sb_shared_vn
  uint32_t inodeAlignment = 0;       // 180 sb_inoalignmt
  uint32_t stripeUnit = 0;           // 184 sb_unit
  uint32_t stripeWidth = 0;          // 188 sb_width
  uint8_t dirblklog = 0;             // 192 sb_dirblklog
  uint8_t logSectorLog = 0;          // 193 sb_logsectlog
  uint16_t logSectorSize = 0;        // 194 sb_logsectsize
  uint32_t logStripeUnit = 0;        // 196 sb_logsunit
  uint32_t features2 = 0;            // 200 sb_features2, ORed with sb_bad_features2 (204)
  // Version 5 only.
  uint32_t featuresCompat = 0;         // 208
  uint32_t featuresRoCompat = 0;       // 212
  uint32_t featuresIncompat = 0;       // 216
  uint32_t featuresLogIncompat = 0;    // 220
  uint32_t crc = 0;                    // 224 (little-endian CRC-32C)
  std::array<uint8_t, 16> metaUuid{};  // 248 sb_meta_uuid (meaningful with META_UUID)

  uint32_t Version() const { return versionNum & xfs_feature::kVersionMask; }
  bool HasCrc() const { return Version() == 5; }
  // Directory entries carry a file-type byte after the name.
  bool HasFtype() const {
    return HasCrc() ? (featuresIncompat & xfs_feature::kIncompatFtype) != 0
                    : (features2 & xfs_feature::kFeatures2Ftype) != 0;
  }
  bool HasBigTime() const { return HasCrc() && (featuresIncompat & xfs_feature::kIncompatBigTime) != 0; }
  bool HasLargeExtentCounts() const { return HasCrc() && (featuresIncompat & xfs_feature::kIncompatNrext64) != 0; }
  uint32_t DirBlockSize() const { return dirblklog < 32 ? blockSize << dirblklog : 0; }
  // The uuid that v5 metadata blocks carry.
  const std::array<uint8_t, 16>& MetadataUuid() const {
    return (featuresIncompat & xfs_feature::kIncompatMetaUuid) != 0 ? metaUuid : uuid;
  }
};

// 2 raised to a signed exponent; negative exponents give the reciprocal.
double PowerOfTwo(int exponent);

// True when a 512-byte buffer holds a usable superblock: magic "XFSB", sector size, inode
// size and inodes per block equal to 2 to the power of their logs, and dirblklog ≤ 4 or a
// directory block of at most 64 KiB.
bool CheckSuperblock(ByteView buffer);

// True when the geometry can address the volume safely: block size a power of two from 512
// to 65536, inode size from 256 to the block size, inodes per block and the logs agreeing,
// allocation groups present and their logs small enough to shift by, directory blocks of at
// most 1 MiB. The engine opens only such superblocks; CheckSuperblock stays the probe.
bool GeometryUsable(const XfsSuperblock& sb);

// The allocation groups that begin inside a volume of volumeBytes: the ones a sweep can read.
// A damaged agcount may claim millions of groups past the end. Needs a usable geometry.
uint32_t GroupsWithin(const XfsSuperblock& sb, uint64_t volumeBytes);

// CheckSuperblock, then every field into the host-order copy; nullopt when the check fails.
std::optional<XfsSuperblock> LoadSuperblock(ByteView buffer);

}  // namespace vellumar
