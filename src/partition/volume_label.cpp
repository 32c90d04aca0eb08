#include "partition/volume_label.h"

#include <algorithm>
#include <vector>

#include "core/byte_view.h"
#include "core/records.h"
#include "core/text.h"
#include "partition/boot_sector_tests.h"
#include "partition/file_record.h"

namespace vellumar {

namespace {

constexpr std::size_t kDirEntry = 32;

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

// Up to length bytes at offset, no more than the device holds there.
std::vector<std::byte> ReadInsideDevice(const BlockDevice& device, uint64_t offset, std::size_t length) {
  const uint64_t size = device.Size();
  const uint64_t inside = offset < size ? std::min<uint64_t>(length, size - offset) : 0;
  return ReadBytes(device, offset, static_cast<std::size_t>(inside));
}

std::string Fat32Label(const BlockDevice& device, uint64_t start, ByteView boot) {
  const uint64_t bytesPerSector = boot.U16Le(11);
  const uint64_t sectorsPerCluster = boot.U8(13);
  const uint64_t firstRootSector = start + boot.U16Le(14) + uint64_t{boot.U8(16)} * boot.U32Le(36) +
                                   (uint64_t{boot.U32Le(44)} - 2) * sectorsPerCluster;
  const auto dir = ReadBytes(device, firstRootSector * bytesPerSector, SECTOR_SIZE);
  return FatLabelFromEntries(ByteView(dir));
}

std::string Fat16Label(const BlockDevice& device, uint64_t start, ByteView boot) {
  const uint64_t bytesPerSector = boot.U16Le(11);
  const uint64_t rootSector = start + boot.U16Le(14) + uint64_t{boot.U8(16)} * boot.U16Le(22);
  const std::size_t rootBytes = std::size_t{boot.U16Le(17)} * kDirEntry;
  const auto dir = ReadInsideDevice(device, rootSector * bytesPerSector, rootBytes);
  return FatLabelFromEntries(ByteView(dir));
}

// $Volume is file record 3; its $VOLUME_NAME attribute (0x60) holds the label in UTF-16.
std::string NtfsLabel(const BlockDevice& device, uint64_t start, ByteView boot) {
  const uint64_t bytesPerSector = boot.U16Le(11);
  const uint64_t recordSector = start + uint64_t{boot.U8(13)} * boot.U64Le(48) + 6;
  auto record = ReadBytes(device, recordSector * bytesPerSector, kFileRecordBytes);
  if (!CheckFileRecord(record)) return {};
  const ByteView view(record);
  std::size_t off = view.U16Le(20);
  while (view.Has(off, 8)) {
    const uint32_t type = view.U32Le(off);
    if (type == 0xFFFFFFFF) break;
    const uint32_t length = view.U32Le(off + 4);
    const uint32_t valueLength = view.U32Le(off + 16);
    if (type == 0x60 && valueLength != 0) {
      const ByteView value = view.Sub(off + view.U16Le(off + 20), valueLength);
      return Utf16LeToUtf8(value, valueLength / 2);
    }
    // A length that cannot hold an attribute header ends the walk instead of looping on it.
    if (length < 8 || !view.Has(off, length)) break;
    off += length;
  }
  return {};
}

std::string ExtVolumeLabel(const BlockDevice& device, uint64_t start) {
  const auto sb = ReadBytes(device, (start + 2) * SECTOR_SIZE, 1024);
  return CheckExtSuperblock(ByteView(sb)) ? ExtLabel(ByteView(sb)) : std::string{};
}

// The label is the root directory's volume-label entry (type 0x83): a character count at 1
// and up to 11 UTF-16 characters from byte 2.
std::string ExfatLabel(const BlockDevice& device, uint64_t start, ByteView boot) {
  const uint32_t sectorShift = boot.U8(108);
  const uint32_t clusterShift = boot.U8(109);
  // BytesPerSectorShift 9..12, SectorsPerClusterShift up to 25 - BytesPerSectorShift.
  if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return {};
  const uint64_t rootSector = (uint64_t{boot.U32Le(96)} - 2) * (uint64_t{1} << clusterShift) + start +
                              boot.U32Le(88);
  const auto dir = ReadBytes(device, rootSector << sectorShift, std::size_t{1} << sectorShift);
  const ByteView view(dir);
  for (std::size_t off = 0; off + kDirEntry <= view.size(); off += kDirEntry) {
    if (view.U8(off) == 0x83) return Utf16LeToUtf8(view.Sub(off + 2, kDirEntry - 2), view.U8(off + 1));
  }
  return {};
}

}  // namespace

std::string ReadVolumeLabel(const BlockDevice& device, uint64_t startSector, uint8_t typeByte) {
  const auto boot = ReadBytes(device, startSector * SECTOR_SIZE, SECTOR_SIZE);
  const ByteView view(boot);
  switch (typeByte) {
    case 11:
    case 12:
      return Fat32Label(device, startSector, view);
    case 4:
    case 6:
    case 14:
      return Fat16Label(device, startSector, view);
    case 7:
    case 13:
      return NtfsLabel(device, startSector, view);
    case type_byte::kLinux:
      return ExtVolumeLabel(device, startSector);
    case type_byte::kExfat:
      return ExfatLabel(device, startSector, view);
    default:
      return {};
  }
}

}  // namespace vellumar
