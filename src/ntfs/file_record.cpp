#include "ntfs/file_record.h"

#include <array>

#include "core/byte_view.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

constexpr std::size_t kMaxBytes = 65536;

void PutU16Le(std::span<std::byte> out, std::size_t off, uint16_t value) {
  out[off] = static_cast<std::byte>(value & 0xFF);
  out[off + 1] = static_cast<std::byte>(value >> 8);
}

}  // namespace

bool CheckFileRecord(std::span<std::byte> record) { return CheckFileRecord(record, kFileRecordBytes); }

bool CheckFileRecord(std::span<std::byte> record, std::size_t recordBytes) {
  if (recordBytes < ntfs::kFixupStride || recordBytes % ntfs::kFixupStride != 0 || recordBytes > kMaxBytes) {
    return false;
  }
  if (record.size() < recordBytes) return false;
  const ByteView view(record.first(recordBytes));
  if (!view.Matches(0, "FILE")) return false;
  // The offset is a u16; only its low byte is tested (0x30 on NTFS 3.1, 0x2A before), so the
  // array may lie anywhere up to 0x2FF and must still fit in the record.
  const std::size_t usa = view.U16Le(ntfs::kRecordUsaOffset);
  const uint8_t low = static_cast<uint8_t>(usa & 0xFF);
  const std::size_t strides = recordBytes / ntfs::kFixupStride;
  if ((low != ntfs::kUsaOffsetCurrent && low != ntfs::kUsaOffsetOld) || !view.Has(usa, 2 * (strides + 1))) {
    return false;
  }
  const uint16_t sequence = view.U16Le(usa);
  for (std::size_t i = 1; i <= strides; ++i) {
    if (view.U16Le(i * ntfs::kFixupStride - 2) != sequence) return false;
  }
  // The saved words are taken before any is put back: the array may cover a stride end.
  std::array<uint16_t, kMaxBytes / ntfs::kFixupStride> saved{};
  for (std::size_t i = 1; i <= strides; ++i) saved[i - 1] = view.U16Le(usa + 2 * i);
  for (std::size_t i = 1; i <= strides; ++i) PutU16Le(record, i * ntfs::kFixupStride - 2, saved[i - 1]);
  return true;
}

}  // namespace vellumar
