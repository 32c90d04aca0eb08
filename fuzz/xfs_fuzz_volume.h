// A small XFS geometry for fuzzing engine parts over in-memory bytes: 1 KiB blocks, 256-byte
// inodes, 2 groups of 64 blocks. The first input byte picks v4 (even) or v5 (odd) rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/volume_view.h"
#include "xfs/xfs_volume.h"

namespace vellumar::fuzz {

inline void SmallGeometry(CXfsVolume& volume, bool v5, bool ftype, uint8_t dirblklog) {
  XfsSuperblock& sb = volume.superblock;
  sb.blockSize = 1024;
  sb.blockLog = 10;
  sb.inodeSize = 256;
  sb.inodeLog = 8;
  sb.inodesPerBlock = 4;
  sb.inopblog = 2;
  sb.agblocks = 64;
  sb.agblklog = 6;
  sb.agcount = 2;
  sb.dataBlocks = 128;
  sb.dirblklog = dirblklog;
  sb.versionNum = v5 ? 0xB4B5 : 0xB4A4;
  sb.featuresIncompat = v5 && ftype ? 0x1 : 0;
  sb.features2 = !v5 && ftype ? 0x200 : 0;
  sb.rootInode = 4 << 2;  // block 4 of group 0, index 0
}

inline std::vector<std::byte> Bytes(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  return std::vector<std::byte>(bytes, bytes + size);
}

}  // namespace vellumar::fuzz
