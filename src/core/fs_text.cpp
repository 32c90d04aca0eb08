#include "core/fs_text.h"

namespace vellumar {

std::string FileSystemText(const PartitionInfo& partition) {
  switch (partition.typeByte) {
    case 0x04:
    case 0x06:
    case 0x0E: return "FAT16";
    case 0x05: return "exFAT";
    case 0x07:
    case 0x0D: return "NTFS";
    case 0x0B:
    case 0x0C: return "FAT32";
    case 25: return partition.fsName;
    case 0x83: return partition.fsMarker;
    default: return {};
  }
}

std::string DiskFileSystemText(const DiskInfo& disk) { return disk.kind == disk_kind::kLvmGroup ? "LVM" : ""; }

}  // namespace vellumar
