// A partition-table backup file from anywhere: its trailer parsed, the restore checks made
// against a disk, and the sectors written onto an in-memory disk when they pass; and the
// rebuild's new sector 0 from the input's first sector.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "tools/partition_table_backup.h"
#include "tools/partition_table_rebuild.h"

namespace {

// A disk of 64 sectors held in memory that takes writes.
class MemoryDisk : public vellumar::WritableDevice {
 public:
  int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const override {
    if (offset >= bytes_.size()) return 0;
    const uint64_t n = std::min<uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return static_cast<int64_t>(n);
  }
  bool WriteAt(uint64_t offset, std::span<const std::byte> data) override {
    if (offset > bytes_.size() || bytes_.size() - offset < data.size()) return false;
    std::memcpy(bytes_.data() + offset, data.data(), data.size());
    return true;
  }
  uint64_t Size() const override { return bytes_.size(); }
  const std::string& Path() const override { return path_; }

 private:
  std::vector<std::byte> bytes_ = std::vector<std::byte>(64 * 512);
  std::string path_ = "fuzz.img";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  const std::vector<std::byte> input(bytes, bytes + size);
  DiskInfo disk;
  disk.devicePath = "fuzz.img";
  disk.vendorId = "fuzz.img";
  disk.sizeBytes = 64 * 512;
  std::string error;
  if (const auto backup = ParseBackup(input, &error); backup && RestoreRefusal(*backup, disk).empty()) {
    MemoryDisk target;
    WriteBackupSectors(target, *backup, &error);
  }
  // Partitions from the input's bytes: starts, counts and kinds of every sort.
  for (std::size_t at = 0; at + 10 <= size && disk.partitions.size() < 6; at += 10) {
    PartitionInfo p;
    std::memcpy(&p.startSector, data + at, 4);
    std::memcpy(&p.sectorCount, data + at + 4, 4);
    p.typeByte = data[at + 8];
    p.fsKind = static_cast<FsKind>(data[at + 9] % 8);
    p.foundBySearch = data[at + 9] >> 6;
    disk.partitions.push_back(p);
  }
  std::vector<std::size_t> ticked;
  for (std::size_t i = 0; i < disk.partitions.size(); ++i)
    if (size > i && (data[size - 1 - i] & 1)) ticked.push_back(i);
  RebuiltTableSector(ByteView(input), disk, ticked, &error);
  BackupSectors(disk);
  return 0;
}
