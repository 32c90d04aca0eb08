// The NTFS file-record check and update-sequence repair.
#pragma once

#include <cstddef>
#include <span>

namespace vellumar {

// Size of the file records the one-argument check takes: two 512-byte sectors.
inline constexpr std::size_t kFileRecordBytes = 1024;

// Checks a file record of two sectors read into the caller's buffer: "FILE", an update-sequence
// offset whose low byte is 0x30 or 0x2A, and the sequence number at the end of both sectors.
// On success the two sector-end words get their saved values back; on failure (or a buffer
// shorter than a record) nothing is changed.
bool CheckFileRecord(std::span<std::byte> record);

// The same check for a record of recordBytes (a multiple of 512: 1024 on most volumes, 4096
// on 4K-sector volumes): every 512-byte stride of the record ends in the sequence number.
bool CheckFileRecord(std::span<std::byte> record, std::size_t recordBytes);

}  // namespace vellumar
