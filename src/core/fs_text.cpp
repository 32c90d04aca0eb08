/*
 * Turns fields already filled in on the records into display text, reading no device itself.
 */
#include "core/fs_text.h"

namespace vellumar {

std::string FileSystemText(const PartitionInfo& partition) {
  return partition.fsName.empty() ? partition.fsMarker : partition.fsName;
}

std::string DiskFileSystemText(const DiskInfo& disk) { return disk.kind == disk_kind::kLvmGroup ? "LVM" : ""; }

}  // namespace vellumar
