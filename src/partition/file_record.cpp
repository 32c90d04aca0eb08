#include "partition/file_record.h"

#include "core/byte_view.h"

namespace vellumar {

namespace {

void PutU16Le(std::span<std::byte> out, std::size_t off, uint16_t value) {
  out[off] = static_cast<std::byte>(value & 0xFF);
  out[off + 1] = static_cast<std::byte>(value >> 8);
}

}  // namespace

bool CheckFileRecord(std::span<std::byte> record) {
  if (record.size() < kFileRecordBytes) return false;
  const ByteView view(record.first(kFileRecordBytes));
  if (!view.Matches(0, "FILE")) return false;
  // The offset is a u16; only its low byte is tested (0x30 on NTFS 3.1, 0x2A before), so the
  // array may lie anywhere up to 0x2FF and must still fit in the record.
  const std::size_t usa = view.U16Le(4);
  const uint8_t low = static_cast<uint8_t>(usa & 0xFF);
  if ((low != 0x30 && low != 0x2A) || !view.Has(usa, 6)) return false;
  const uint16_t sequence = view.U16Le(usa);
  if (view.U16Le(510) != sequence || view.U16Le(1022) != sequence) return false;
  const uint16_t firstEnd = view.U16Le(usa + 2);
  const uint16_t secondEnd = view.U16Le(usa + 4);
  PutU16Le(record, 510, firstEnd);
  PutU16Le(record, 1022, secondEnd);
  return true;
}

}  // namespace vellumar
