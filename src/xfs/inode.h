// Inode core decode: v1/v2 inodes (100-byte core, v4 volumes) and v3 inodes (176-byte core,
// v5 volumes), with bigtime timestamps and 64-bit extent counters where the inode says so.
#pragma once

#include <cstdint>
#include <optional>

#include "core/byte_view.h"
#include "xfs/superblock.h"
#include "xfs/xfs_format.h"

namespace vellumar {

struct XfsInode {
  uint16_t mode = 0;         //   2 di_mode
  uint8_t version = 0;       //   4 di_version
  uint8_t format = 0;        //   5 di_format (data fork)
  uint32_t linkCount = 0;    //  16 di_nlink (v1: di_onlink u16 at 6)
  uint64_t accessTime = 0;   //  32 di_atime, raw
  uint64_t modifyTime = 0;   //  40 di_mtime, raw
  uint64_t changeTime = 0;   //  48 di_ctime, raw
  uint64_t size = 0;         //  56 di_size
  uint64_t blocks = 0;       //  64 di_nblocks
  uint64_t dataExtents = 0;  //  76 di_nextents, or the u64 at 24 on NREXT64 inodes of NREXT64 volumes
  uint8_t forkOffset = 0;    //  82 di_forkoff (× 8 bytes from the data fork)
  uint8_t attrFormat = 0;    //  83 di_aformat
  uint64_t attrExtents = 0;  //  80 di_anextents, or the u32 at 76 on NREXT64 inodes of NREXT64 volumes
  uint16_t flags = 0;        //  90 di_flags (0x1: data on the realtime device)
  uint64_t flags2 = 0;       // 120 di_flags2 (v3)
  uint64_t ownNumber = 0;    // 152 di_ino (v3)
  bool bigTime = false;      // di_flags2 0x8 on a bigtime volume
  ByteView dataFork;         // the data fork's bytes inside the decoded buffer
  ByteView attrFork;         // the attribute fork's bytes (empty when di_forkoff is 0)

  uint16_t Type() const { return mode & xfs_mode::kTypeMask; }
};

// Seconds since 1970-01-01 UTC of a raw inode time (legacy: s32 seconds in the high half;
// bigtime: nanoseconds since 1901-12-13 20:45:52 UTC).
int64_t XfsTimeSeconds(uint64_t raw, bool bigTime);

// Decodes an inode of sb.inodeSize bytes; nullopt without the "IN" magic.
std::optional<XfsInode> DecodeInode(ByteView inode, const XfsSuperblock& sb);

}  // namespace vellumar
