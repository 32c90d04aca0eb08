/*
 * Recognises the first sector of a FAT and answers chain lookups from a copy of the first FAT in
 * memory. Load or LoadZeros sets the table and its geometry together, and Entry and Next then
 * depend on both. Next turns a value that is not a usable cluster into 0, so chain walkers need to
 * test for 0 alone.
 */
#include "fat/fat_table.h"

#include "core/byte_view.h"
#include "fat/fat_format.h"

namespace vellumar::fat {

namespace {

// A media descriptor: 0xF0 (removable media, as mformat writes it) or 0xF8 to 0xFF.
bool IsMediaByte(uint32_t byte) { return byte == 0xF0 || byte >= 0xF8; }

}  // namespace

bool StartsFat16(ByteView sector) {
  const uint32_t word = sector.U32Le(0);
  // The mask leaves out the media byte, tested separately, and bit 31, which is the top bit of
  // entry 1.
  return IsMediaByte(word & 0xFF) && (word & 0x7FFFFF00) == (kFat16Start & 0x7FFFFF00);
}

bool StartsFat32(ByteView sector) {
  const uint32_t first = sector.U32Le(0) & kFat32EntryMask;
  return IsMediaByte(first & 0xFF) && (first & 0x0FFFFF00) == (kFat32Start0 & 0x0FFFFF00) &&
         (sector.U32Le(4) & kFat32EntryMask) == kFat32EntryMask;
}

bool FatTable::Load(const VolumeView& view, const FatGeometry& geometry) {
  geometry_ = geometry;
  bytes_.assign(uint64_t{geometry.clusterLimit} * geometry.EntryWidth(), std::byte{0});
  const ReadOutcome outcome = view.Read(uint64_t{geometry.reservedSectors} * geometry.bytesPerSector, bytes_);
  // A partly read table counts as loaded too; one byte is enough.
  loaded_ = fromVolume_ = outcome.bytesRead > 0;
  return loaded_;
}

void FatTable::LoadZeros(const FatGeometry& geometry) {
  geometry_ = geometry;
  bytes_.assign(uint64_t{geometry.clusterLimit} * geometry.EntryWidth(), std::byte{0});
  loaded_ = true;
  fromVolume_ = false;
}

uint32_t FatTable::Entry(uint32_t c) const {
  const ByteView view(bytes_);
  // A FAT32 entry has 28 significant bits; the upper four are reserved and must not reach the
  // cluster number.
  if (geometry_.fat32) return view.U32Le(uint64_t{c} * 4) & 0x0FFFFFFF;
  return view.U16Le(uint64_t{c} * 2);
}

uint32_t FatTable::Next(uint32_t c) const {
  const uint32_t next = Entry(c);
  return geometry_.Usable(next) ? next : 0;
}

}  // namespace vellumar::fat
