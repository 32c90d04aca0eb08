// Backup and restore of a disk's partition table: the table sectors and the first sector of
// every listed partition, saved into a file with a text trailer that names their offsets,
// the disk's device path and its display name; restored only onto the disk of that name.
//
// File: n × 512 bytes of sectors, then the trailer (shorter than 512 bytes, no terminator):
// "offset^" per sector (its byte offset, decimal), devicePath, "^", the display name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/records.h"

namespace vellumar {

// The sectors a backup of disk takes, in order: for each partition in list order, with e
// starting at 0, sector e, then the partition's first sector; afterwards e is the sector after
// the partition. Sectors at or past the disk's end are left out.
std::vector<uint64_t> BackupSectors(const DiskInfo& disk);

struct BackupFile {
  std::vector<std::byte> bytes;  // the file's content
  std::string error;             // why there is none
};

// Reads the sectors of BackupSectors from device and lays out the file. Refused when a
// sector cannot be read whole, or when the trailer would reach 512 bytes (a restore could
// not find it).
BackupFile MakeBackup(const DiskInfo& disk, const BlockDevice& device);

struct ParsedBackup {
  std::vector<std::vector<std::byte>> sectors;  // 512 bytes each
  std::vector<uint64_t> offsets;                // byte offsets on the disk, one per sector
  std::string devicePath;                       // as stored: shown, never written to
  std::string displayName;
};

// Reads a backup file's content; nullopt with error when it is none (trailer without its
// fields, an offset that is no number, more offsets than sectors or fewer).
std::optional<ParsedBackup> ParseBackup(const std::vector<std::byte>& bytes, std::string* error);

// True when backup was made from a disk of disk's display name: the only disk it may go to.
bool MadeFrom(const ParsedBackup& backup, const DiskInfo& disk);

// Why backup may not be written onto disk ("" when it may): made from another disk, or an
// offset that is not sector-aligned or lies past the disk's end.
std::string RestoreRefusal(const ParsedBackup& backup, const DiskInfo& disk);

// Writes every sector of backup at its offset on device (the disk the operator chose, never
// the path stored in the file). False with error at the first write that failed.
bool WriteBackupSectors(WritableDevice& device, const ParsedBackup& backup, std::string* error);

}  // namespace vellumar
