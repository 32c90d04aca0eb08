#include "fs/volume_label.h"

#include <vector>

#include "core/text.h"
#include "ntfs/file_record.h"

namespace vellumar {

namespace {

constexpr std::size_t kDirEntry = 32;

std::vector<std::byte> ReadAt(const VolumeView& view, uint64_t offset, std::size_t length) {
  std::vector<std::byte> bytes(length);
  view.Read(offset, bytes);
  return bytes;
}

// FAT directory entries up to the first all-zero one: the volume-label entry (attribute 0x08,
// or 0x28 with the archive bit) gives its 11 name bytes, blank padding removed. Free entries
// (0xE5) are passed over: they may hold a label that was replaced.
std::string FatLabelFromEntries(ByteView dir) {
  for (std::size_t off = 0; off + kDirEntry <= dir.size(); off += kDirEntry) {
    bool empty = true;
    for (std::size_t i = 0; i < 16 && empty; ++i) empty = dir.U8(off + i) == 0;
    if (empty) break;
    const uint8_t attr = dir.U8(off + 11);
    if (dir.U8(off) != 0xE5 && (attr == 0x08 || attr == 0x28)) return Trim(dir.Text(off, 11));
  }
  return {};
}

}  // namespace

// The first sector of the root directory's first cluster (BPB_RootClus at 44).
std::string Fat32Label(const VolumeView& view, ByteView boot) {
  const uint64_t bytesPerSector = boot.U16Le(11);
  const uint64_t sectorsPerCluster = boot.U8(13);
  const uint64_t rootCluster = boot.U32Le(44);
  if (rootCluster < 2) return {};
  const uint64_t rootSector =
      boot.U16Le(14) + uint64_t{boot.U8(16)} * boot.U32Le(36) + (rootCluster - 2) * sectorsPerCluster;
  const auto dir = ReadAt(view, rootSector * bytesPerSector, SECTOR_SIZE);
  return FatLabelFromEntries(ByteView(dir));
}

// The fixed root directory behind the reserved sectors and the FATs.
std::string Fat16Label(const VolumeView& view, ByteView boot) {
  const uint64_t bytesPerSector = boot.U16Le(11);
  const uint64_t rootSector = boot.U16Le(14) + uint64_t{boot.U8(16)} * boot.U16Le(22);
  const std::size_t rootBytes = std::size_t{boot.U16Le(17)} * kDirEntry;
  const auto dir = ReadAt(view, rootSector * bytesPerSector, rootBytes);
  return FatLabelFromEntries(ByteView(dir));
}

// $Volume is file record 3; its $VOLUME_NAME attribute (0x60) holds the label in UTF-16.
std::string NtfsLabel(const VolumeView& view, ByteView boot) {
  const uint64_t bytesPerSector = boot.U16Le(11);
  const uint64_t recordSector = uint64_t{boot.U8(13)} * boot.U64Le(48) + 6;
  auto record = ReadAt(view, recordSector * bytesPerSector, kFileRecordBytes);
  if (!CheckFileRecord(record)) return {};
  const ByteView rec(record);
  std::size_t off = rec.U16Le(20);
  while (rec.Has(off, 8)) {
    const uint32_t type = rec.U32Le(off);
    if (type == 0xFFFFFFFF) break;
    const uint32_t length = rec.U32Le(off + 4);
    const uint32_t valueLength = rec.U32Le(off + 16);
    if (type == 0x60 && valueLength != 0) {
      const ByteView value = rec.Sub(off + rec.U16Le(off + 20), valueLength);
      return Utf16LeToUtf8(value, valueLength / 2);
    }
    // A length that cannot hold an attribute header ends the walk instead of looping on it.
    if (length < 8 || !rec.Has(off, length)) break;
    off += length;
  }
  return {};
}

// The root directory's volume-label entry (type 0x83): a character count at 1 and up to 11
// UTF-16 characters from byte 2.
std::string ExfatLabel(const VolumeView& view, ByteView boot) {
  const uint32_t sectorShift = boot.U8(108);
  const uint32_t clusterShift = boot.U8(109);
  // BytesPerSectorShift 9..12, SectorsPerClusterShift up to 25 - BytesPerSectorShift.
  if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return {};
  const uint64_t rootCluster = boot.U32Le(96);
  if (rootCluster < 2) return {};
  const uint64_t rootSector = (rootCluster - 2) * (uint64_t{1} << clusterShift) + boot.U32Le(88);
  const auto dir = ReadAt(view, rootSector << sectorShift, std::size_t{1} << sectorShift);
  const ByteView entries(dir);
  for (std::size_t off = 0; off + kDirEntry <= entries.size(); off += kDirEntry) {
    if (entries.U8(off) == 0x83) return Utf16LeToUtf8(entries.Sub(off + 2, kDirEntry - 2), entries.U8(off + 1));
  }
  return {};
}

}  // namespace vellumar
