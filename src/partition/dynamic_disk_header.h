// The private header (PRIVHEAD) of a Windows dynamic disk and the header (VMDB) of its
// configuration database. All numbers are big-endian; sectors are 512 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/block_device.h"

namespace vellumar {

using Guid = std::array<uint8_t, 16>;

struct LdmPrivhead {
  uint16_t versionMajor = 0;      //  12
  uint16_t versionMinor = 0;      //  14
  Guid diskGuid{};                //  48, as 36 characters of text
  Guid groupGuid{};               // 176, as text
  std::string groupName;          // 240, zero-terminated
  uint64_t logicalDiskStart = 0;  // 283, sectors
  uint64_t logicalDiskSize = 0;   // 291
  uint64_t configStart = 0;       // 299
  uint64_t configSize = 0;        // 307

  uint64_t ConfigEnd() const { return configStart + configSize; }
};

struct LdmVmdb {
  uint32_t lastSequence = 0;         //   4, sequence number of the last record
  uint32_t recordSize = 0;           //   8, bytes of each VBLK
  uint32_t firstRecordOffset = 0;    //  12, bytes from the start of the VMDB sector
  uint16_t versionMajor = 0;         //  18
  uint16_t versionMinor = 0;         //  20
  std::array<uint32_t, 4> counts{};  // 133: volumes, components, partitions, disks
};

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" to its 16 bytes in text order; nullopt when any
// character is out of place.
std::optional<Guid> ParseGuidText(std::string_view text);
// The 16 bytes back to "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower-case.
std::string FormatGuidText(const Guid& guid);
// The 16 bytes written one after the other as "%d": the key of groupId and memberId.
std::string GuidKey(const Guid& guid);

// One PRIVHEAD sector: magic, version 2.11 or 2.12, a non-empty logical disk that ends at or
// before the configuration area, both GUID texts valid.
std::optional<LdmPrivhead> ParsePrivhead(const std::byte* sector);

// The header at sector 6, confirmed by the copy in the last sector of the configuration
// area (whose fields are taken) and the one 192 sectors before the end, which must agree on
// version, the four extents and the disk GUID. Every area must lie inside the device.
std::optional<LdmPrivhead> ReadPrivhead(const BlockDevice& device);

// The VMDB at configuration start + 17: magic and version 4.10.
std::optional<LdmVmdb> ReadVmdb(const BlockDevice& device, const LdmPrivhead& header);

}  // namespace vellumar
