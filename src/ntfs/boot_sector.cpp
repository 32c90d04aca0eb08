#include "ntfs/boot_sector.h"

#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

bool PowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

std::optional<NtfsGeometry> ReadNtfsBootSector(ByteView boot) {
  if (!boot.Matches(ntfs::kBootOemId, "NTFS    ")) return std::nullopt;
  NtfsGeometry g;
  g.bytesPerSector = boot.U16Le(ntfs::kBootBytesPerSector);
  if (!PowerOfTwo(g.bytesPerSector) || g.bytesPerSector < 256 || g.bytesPerSector > 4096) return std::nullopt;
  const uint8_t spc = boot.U8(ntfs::kBootSectorsPerCluster);
  if (spc == 0) return std::nullopt;
  if (spc <= 128) {
    g.sectorsPerCluster = spc;
  } else {
    const unsigned shift = 256u - spc;
    if (shift > 12) return std::nullopt;
    g.sectorsPerCluster = 1u << shift;
  }
  if (!PowerOfTwo(g.sectorsPerCluster)) return std::nullopt;
  const uint64_t clusterBytes = uint64_t{g.bytesPerSector} * g.sectorsPerCluster;
  if (clusterBytes > (uint64_t{1} << 21)) return std::nullopt;
  g.clusterBytes = static_cast<uint32_t>(clusterBytes);
  const int8_t perRecord = static_cast<int8_t>(boot.U8(ntfs::kBootClustersPerRecord));
  uint64_t recordBytes = 0;
  if (perRecord > 0) {
    recordBytes = clusterBytes * static_cast<uint64_t>(perRecord);
  } else if (perRecord < 0 && perRecord >= -31) {
    recordBytes = uint64_t{1} << (-perRecord);
  }
  if (recordBytes < ntfs::kMinRecordBytes || recordBytes > ntfs::kMaxRecordBytes || recordBytes % ntfs::kFixupStride) {
    return std::nullopt;
  }
  g.recordBytes = static_cast<uint32_t>(recordBytes);
  g.totalSectors = boot.U64Le(ntfs::kBootTotalSectors);
  g.mftCluster = boot.U64Le(ntfs::kBootMftCluster);
  g.mftMirrorCluster = boot.U64Le(ntfs::kBootMftMirrorCluster);
  return g;
}

}  // namespace vellumar
