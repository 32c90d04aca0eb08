// The LVM2 physical-volume label, its PV header and the metadata areas it lists, and the
// committed metadata text inside each area's ring buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/block_device.h"

namespace vellumar {

// The checksum of the label, the metadata-area header and the metadata text: reflected
// CRC-32 (polynomial 0xEDB88320) started at 0xF597A6CF, without a final inversion.
uint32_t LvmCrc(const void* data, std::size_t size, uint32_t crc = 0xF597A6CF);

struct LvmArea {
  uint64_t offset = 0;  // bytes from the start of the physical volume
  uint64_t size = 0;    // bytes; 0 for a data area means "up to the end of the device"
};

struct LvmLabel {
  uint64_t labelSector = 0;  // 0 … 3, the 512-byte sector of the PV that holds the label
  bool crcOk = false;
  std::string pvUuid;       // 32 characters, no dashes
  uint64_t deviceSize = 0;  // bytes, as the PV header says
  std::vector<LvmArea> dataAreas;
  std::vector<LvmArea> metadataAreas;
};

// Looks for "LABELONE" … "LVM2 001" in the first four 512-byte sectors of the physical volume
// that starts at byte pvStart and is pvLength bytes long. A label whose sector field does
// not say where it lies is not taken. Area entries outside the PV are dropped.
std::optional<LvmLabel> ReadLvmLabel(const BlockDevice& device, uint64_t pvStart, uint64_t pvLength);

struct LvmMetadataText {
  std::string text;         // without the final NUL
  bool crcOk = false;       // the area header's and the raw_locn's checksums both held
  bool wrapped = false;     // the text ran past the end of the area and went on after its header
  uint64_t areaOffset = 0;  // the metadata area's offset on the PV
};

// The committed text of every metadata area of the label (slot 0 of each area header whose
// magic holds); an area without the magic gives nothing. Sizes and offsets are bounded by the
// area, and the area by the PV.
std::vector<LvmMetadataText> ReadLvmMetadata(const BlockDevice& device, uint64_t pvStart, uint64_t pvLength,
                                             const LvmLabel& label);

}  // namespace vellumar
