// The VBLK records of a dynamic disk's configuration database: components, partitions,
// disks, disk groups and volumes, as far as the volume layout needs them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/byte_view.h"
#include "partition/dynamic_disk_header.h"

namespace vellumar {

struct LdmComponent {
  uint64_t id = 0;
  std::string name;
  std::string state;
  uint8_t layout = 0;  // 1 striped, 2 spanned, 3 RAID-5
  uint64_t childCount = 0;
  uint64_t parentId = 0;    // the volume
  uint64_t stripeSize = 0;  // sectors; 0 when the record has none
};

struct LdmPartition {
  uint64_t id = 0;
  std::string name;
  uint64_t start = 0;         // sectors inside the logical disk
  uint64_t volumeOffset = 0;  // sectors: where the partition lies in a spanned volume
  uint64_t size = 0;
  uint64_t parentId = 0;  // the component
  uint64_t diskId = 0;
  uint64_t column = 0;  // member of a striped or RAID-5 volume; 0 when the record has none
};

struct LdmDisk {
  uint64_t id = 0;
  std::string name;
  Guid guid{};
  uint32_t number = 0;  // the decimal value of the name after "Disk"
};

struct LdmDiskGroup {
  uint64_t id = 0;
  std::string name;
  std::string guidText;
};

struct LdmVolume {
  uint64_t id = 0;
  std::string name;
  std::string type;
  uint64_t childCount = 0;
  uint64_t size = 0;  // sectors
  uint8_t partitionType = 0;
  Guid guid{};
  std::string driveHint;
};

struct LdmDatabase {
  std::vector<LdmComponent> components;
  std::vector<LdmPartition> partitions;
  std::vector<LdmDiskGroup> groups;
  std::vector<LdmVolume> volumes;
  std::map<uint32_t, LdmDisk> disks;  // by disk number
};

// Parses the records packed in area: in every 512-byte sector, the last one too, the records
// at 0, recordSize, 2 × recordSize … below 512 (a record cut by the area's end is bounded by
// it). Records that fail the VBLK checks or whose fields run past their data are skipped.
// Returns the number of records taken.
std::size_t ParseVblkRecords(LdmDatabase& db, ByteView area, uint32_t recordSize);

// Reads the record area that follows the VMDB (recordSize × lastSequence bytes at its first
// record) and parses it. Fails when the area does not fit the configuration area, when the
// record size is unusable, or when no record passes.
bool ParseVblkArea(LdmDatabase& db, const LdmPrivhead& header, const BlockDevice& device, const LdmVmdb& vmdb);

}  // namespace vellumar
