// The NTFS file-record check and update-sequence repair.
#pragma once

#include <cstddef>
#include <span>

namespace vellumar {

// Size of the file records this check takes: two 512-byte sectors.
inline constexpr std::size_t kFileRecordBytes = 1024;

// Checks a file record of two sectors read into the caller's buffer: "FILE", an update-sequence
// offset whose low byte is 0x30 or 0x2A, and the sequence number at the end of both sectors.
// On success the two sector-end words get their saved values back; on failure (or a buffer
// shorter than a record) nothing is changed.
bool CheckFileRecord(std::span<std::byte> record);

}  // namespace vellumar
