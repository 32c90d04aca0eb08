// Disk, group and volume records. Plain structs, copied by value into their lists.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/image_info.h"
#include "fs/fs_kind.h"

namespace vellumar {

inline constexpr uint32_t SECTOR_SIZE = 512;

// typeByte values the engines act on (otherwise the MBR system id as read).
namespace type_byte {
inline constexpr uint8_t kExfat = 5;
inline constexpr uint8_t kFat16 = 6;
inline constexpr uint8_t kNtfs = 7;
inline constexpr uint8_t kFat32 = 11;
inline constexpr uint8_t kFat32Lba = 12;
inline constexpr uint8_t kHfs = 25;
inline constexpr uint8_t kDynamic = 0x42;
inline constexpr uint8_t kLinux = 0x83;
inline constexpr uint8_t kLinuxLvmOld = 0x88;
inline constexpr uint8_t kLinuxLvm = 0x8E;
}  // namespace type_byte

// memberLayout values.
namespace member_layout {
inline constexpr uint8_t kSingle = 0;
inline constexpr uint8_t kStriped = 1;
inline constexpr uint8_t kSpanned = 2;
inline constexpr uint8_t kRaid5 = 3;
}  // namespace member_layout

// DiskInfo::kind values.
namespace disk_kind {
inline constexpr uint32_t kDisk = 0;
inline constexpr uint32_t kLvmGroup = 1;
inline constexpr uint32_t kLdmGroup = 2;
}  // namespace disk_kind

// One extent of a multi-disk volume.
struct StripeMember {
  std::array<uint8_t, 16> diskGuid{};
  std::string path;  // devicePath of the holding disk; empty while that disk is missing
  uint64_t startSector = 0;
  uint64_t sectorCount = 0;
};

struct LvmSegment {
  uint32_t startExtent = 0;
  uint32_t extentCount = 0;
  uint32_t stripeCount = 0;
  std::string pvId;  // physical volume of the first stripe
  uint64_t pvStartExtent = 0;
  // Striped segments: every stripe's physical volume and first extent, and the stripe size.
  struct Stripe {
    std::string pvId;
    uint64_t pvStartExtent = 0;
  };
  std::vector<Stripe> stripes;
  uint32_t stripeSizeSectors = 0;
};

struct LvmLogicalVolume {
  std::string name;
  uint64_t sizeSectors = 0;
  uint32_t segmentCount = 0;
  std::string fsMarker;             // the display text of fsKind
  FsKind fsKind = FsKind::kNone;    // the file system recognised on the volume
  std::string label;                // the label of that file system
  uint64_t claimedSectors = 0;      // what the file system claims, when more than sizeSectors
  std::vector<FsKind> alsoMatched;  // further file systems whose probes matched too
  std::vector<LvmSegment> segments;
};

struct PartitionInfo {
  std::string pvUuid;
  uint64_t pvPeStart = 0;
  uint32_t pvPeCount = 0;
  std::string diskPath;
  std::string fsName;
  uint32_t hfsKind = 0;
  std::string label;
  std::string driveLetter;  // on Linux: the mount point of the volume
  std::string name;
  std::string volumeName;           // dynamic volume: the volume's own name ("Volume1"; name is its component's)
  std::string fsMarker;             // the display text of fsKind
  FsKind fsKind = FsKind::kNone;    // the file system recognised on the volume
  std::vector<FsKind> alsoMatched;  // further file systems whose probes matched too
  uint64_t sectorCount = 0;
  // When more than sectorCount: what the partition table or the file system claims, the
  // record having been cut to what its device holds (or the file system reaching past it).
  uint64_t claimedSectors = 0;
  uint64_t startSector = 0;
  uint8_t entryKind = 1;
  uint32_t sectorsPerCluster = 0;
  uint64_t clusterBase = 0;
  uint64_t mftStartSector = 0;  // NTFS found by its master file table: the disk sector of record 0
  uint8_t typeByte = 0;
  uint32_t bytesPerSector = 512;
  uint32_t foundBySearch = 0;
  uint32_t fatSectors = 0;
  uint8_t memberLayout = member_layout::kSingle;
  uint16_t stripeSectors = 128;
  std::map<uint8_t, StripeMember> members;
};

// A member that a group's metadata lists: an LVM2 physical volume or a dynamic disk.
struct GroupMember {
  std::string name;        // as the metadata names it: "pv1", "Disk2"
  std::string id;          // the key its holder is found by: LvmUuidKey of the PV UUID, GuidKey of the disk GUID
  std::string idText;      // the PV UUID or disk GUID as the metadata writes it
  std::string deviceHint;  // LVM2: the device the PV was last seen on, as the metadata says
};

struct DiskInfo {
  std::string serialNumber;
  std::string devicePath;
  std::string diskNumber;
  std::string productId;
  std::string vendorId;
  std::string productRevision;
  uint64_t sizeBytes = 0;
  uint32_t cylinders = 0;
  uint32_t tracksPerCylinder = 0;
  uint32_t sectorsPerTrack = 0;
  uint32_t fixedMedia = 0;
  // deque: appending keeps references to earlier records valid.
  std::deque<PartitionInfo> partitions;
  std::set<uint64_t> dirSectorCandidates;
  uint32_t mapEntryCount = 0;
  uint32_t sectorSize = 512;
  uint32_t kind = disk_kind::kDisk;
  std::string memberId;
  std::string groupId;
  std::deque<LvmLogicalVolume> logicalVolumes;
  uint64_t peStart = 0;
  uint32_t peCount = 0;
  uint32_t extentSize = 0;
  uint64_t pvDeviceSize = 0;
  uint64_t pvStartSector = 0;
  uint64_t lvmSeqno = 0;                  // LVM group: seqno of the metadata copy its volumes were read from
  uint64_t ldmDataStart = 0;              // dynamic disk: first sector of its logical disk (PRIVHEAD)
  std::vector<GroupMember> groupMembers;  // groups: every member their metadata lists
  ImageInfo image;                        // an image file: its format and what the acquisition stored
};

// The text of a disk's item and the key by which it is found again.
std::string DiskIdentity(const DiskInfo& disk);

}  // namespace vellumar
