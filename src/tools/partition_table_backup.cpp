/*
 * Saves the sectors around a disk's partitions into one byte image and puts them back later. The
 * image is whole sectors followed by a text trailer of "^"-separated fields: one byte offset per
 * sector, in the same order, then the device path and the disk's identity. ParseBackup undoes what
 * MakeBackup builds; RestoreRefusal must then pass on the target disk before WriteBackupSectors,
 * which checks nothing itself.
 */
#include "tools/partition_table_backup.h"

#include <charconv>
#include <string_view>

namespace vellumar {

namespace {

constexpr char kSeparator = '^';

}  // namespace

// For each record, in list order, takes the sector where the previous one ended (0 at first) and
// its own start. Partitions at 2048 (1000 sectors) and 3048 give 0, 2048, 3048, 3048: repeats are
// kept. A disk without partitions gives an empty list.
std::vector<uint64_t> BackupSectors(const DiskInfo& disk) {
  const uint64_t diskSectors = disk.sizeBytes / SECTOR_SIZE;
  std::vector<uint64_t> sectors;
  const auto take = [&](uint64_t s) {
    if (s < diskSectors) sectors.push_back(s);
  };
  uint64_t e = 0;
  for (const PartitionInfo& p : disk.partitions) {
    take(e);
    take(p.startSector);
    e = p.startSector + p.sectorCount;
  }
  return sectors;
}

BackupFile MakeBackup(const DiskInfo& disk, const BlockDevice& device) {
  BackupFile file;
  std::string trailer;
  for (const uint64_t s : BackupSectors(disk)) {
    std::vector<std::byte> sector(SECTOR_SIZE);
    if (device.ReadAt(s * SECTOR_SIZE, sector) != static_cast<int64_t>(SECTOR_SIZE)) {
      file.error = "sector " + std::to_string(s) + " cannot be read";
      return file;
    }
    file.bytes.insert(file.bytes.end(), sector.begin(), sector.end());
    trailer += std::to_string(s * SECTOR_SIZE) + kSeparator;
  }
  trailer += disk.devicePath + kSeparator + DiskIdentity(disk);
  // The parser finds the trailer as the remainder of the file size by the sector size, so it must
  // stay shorter than one sector.
  if (trailer.size() >= SECTOR_SIZE) {
    file.bytes.clear();
    file.error = "the disk has too many partitions for a backup file (its trailer would reach 512 bytes)";
    return file;
  }
  const auto* text = reinterpret_cast<const std::byte*>(trailer.data());
  file.bytes.insert(file.bytes.end(), text, text + trailer.size());
  return file;
}

std::optional<ParsedBackup> ParseBackup(const std::vector<std::byte>& bytes, std::string* error) {
  const auto fail = [&](const char* why) -> std::optional<ParsedBackup> {
    if (error) *error = why;
    return std::nullopt;
  };
  // With three sectors and a 40-byte trailer, 1576 % 512 gives back 40.
  const std::size_t trailerLength = bytes.size() % SECTOR_SIZE;
  const std::size_t sectorBytes = bytes.size() - trailerLength;
  const std::string_view trailer(reinterpret_cast<const char*>(bytes.data()) + sectorBytes, trailerLength);
  const auto nameAt = trailer.rfind(kSeparator);
  if (nameAt == std::string_view::npos) return fail("no backup file: its trailer has no fields");
  ParsedBackup backup;
  backup.displayName = trailer.substr(nameAt + 1);
  std::string_view rest = trailer.substr(0, nameAt);
  const auto pathAt = rest.rfind(kSeparator);
  // Without a second separator the backup holds no sectors, and all that is left is the path.
  backup.devicePath = pathAt == std::string_view::npos ? rest : rest.substr(pathAt + 1);
  // Keeps the last separator, so every offset field ends in one and the find in the loop cannot
  // miss.
  rest = pathAt == std::string_view::npos ? std::string_view() : rest.substr(0, pathAt + 1);
  while (!rest.empty()) {
    const auto end = rest.find(kSeparator);
    const std::string_view field = rest.substr(0, end);
    uint64_t offset = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), offset);
    if (field.empty() || ec != std::errc() || ptr != field.data() + field.size())
      return fail("no backup file: an offset of its trailer is no number");
    backup.offsets.push_back(offset);
    rest.remove_prefix(end + 1);
  }
  if (backup.offsets.size() != sectorBytes / SECTOR_SIZE)
    return fail("no backup file: its trailer names another number of sectors than it holds");
  for (std::size_t i = 0; i < sectorBytes; i += SECTOR_SIZE)
    backup.sectors.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                bytes.begin() + static_cast<std::ptrdiff_t>(i + SECTOR_SIZE));
  return backup;
}

bool MadeFrom(const ParsedBackup& backup, const DiskInfo& disk) { return backup.displayName == DiskIdentity(disk); }

std::string RestoreRefusal(const ParsedBackup& backup, const DiskInfo& disk) {
  if (!MadeFrom(backup, disk)) return "the backup was made from another disk (" + backup.displayName + ")";
  for (const uint64_t offset : backup.offsets) {
    // The order matters: the subtraction is unsigned and would wrap if the offset were past the
    // disk's end.
    if (offset % SECTOR_SIZE != 0 || offset > disk.sizeBytes || disk.sizeBytes - offset < SECTOR_SIZE)
      return "the backup names byte " + std::to_string(offset) + ", which is no sector of this disk";
  }
  return {};
}

// Stops at the first failed write; sectors already written stay changed.
bool WriteBackupSectors(WritableDevice& device, const ParsedBackup& backup, std::string* error) {
  for (std::size_t i = 0; i < backup.sectors.size(); ++i) {
    if (!device.WriteAt(backup.offsets[i], backup.sectors[i])) {
      if (error) *error = "the sector at byte " + std::to_string(backup.offsets[i]) + " could not be written";
      return false;
    }
  }
  return true;
}

}  // namespace vellumar
