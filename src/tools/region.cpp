/*
 * Turns a START:COUNT[:FS] text into a volume that is appended to a disk's partition list.
 * ParseRegion checks only the form of the text; AddRegion then tests the range against the disk,
 * gets the device, names the region and has AssignRegionFileSystem fill in its file system. The
 * list is changed as the last step, so a failure leaves the disk's record as it was.
 */
#include "tools/region.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/block_device.h"
#include "core/volume_view.h"
#include "fs/apply_recognition.h"
#include "fs/probe_table.h"

namespace vellumar {
namespace {

// Accepts plain decimal digits only: a sign, a space, trailing text or a number beyond 64 bits
// fails. value counts only when the result is true, since "12x" fails but has already stored 12.
bool ParseSectors(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The number of a region name "Region N on …"; nullopt for other names.
std::optional<uint64_t> RegionNumber(const std::string& name) {
  // In "Region 3 on …" the spaces are at 6 and 8, so the digits are the one character at 7. A name
  // that starts with "Region" but has no readable number counts as 0, so the next region becomes
  // 1.
  if (name.compare(0, 6, "Region") != 0) return std::nullopt;
  const auto space = name.find(' ');
  if (space == std::string::npos) return uint64_t{0};
  const auto end = name.find(' ', space + 1);
  uint64_t n = 0;
  const std::string_view digits =
      std::string_view(name).substr(space + 1, end == std::string::npos ? end : end - space - 1);
  return ParseSectors(digits, n) ? n : 0;
}

// The kinds an FS argument names; "ext" stands for the whole ext family.
std::vector<FsKind> NamedKinds(const std::string& fs) {
  if (fs == "xfs") return {FsKind::kXfs};
  if (fs == "ntfs") return {FsKind::kNtfs};
  if (fs == "fat32") return {FsKind::kFat32};
  if (fs == "fat16") return {FsKind::kFat16};
  if (fs == "ext") return {FsKind::kExt2, FsKind::kExt3, FsKind::kExt4};
  return {};
}

uint8_t TypeByteOf(FsKind kind) {
  switch (kind) {
    case FsKind::kNtfs: return type_byte::kNtfs;
    case FsKind::kFat32: return type_byte::kFat32;
    case FsKind::kFat16: return type_byte::kFat16;
    case FsKind::kXfs:
    case FsKind::kExt2:
    case FsKind::kExt3:
    case FsKind::kExt4: return type_byte::kLinux;
    default: return 0;
  }
}

}  // namespace

// Without FS the probe table decides. With FS the region is that file system: what the table
// recognised when it is of that kind (with its label), else the kind named (ext: EXT2).
void AssignRegionFileSystem(PartitionInfo& region, const std::string& fs, const BlockDevice& device) {
  // The products cannot overflow for a range inside the disk, which AddRegion ensures beforehand;
  // another caller must ensure it too.
  const auto view = OpenRangeView(device, region.startSector * SECTOR_SIZE, region.sectorCount * SECTOR_SIZE);
  Recognition found = Recognise(*view);
  const std::vector<FsKind> named = NamedKinds(fs);
  if (!named.empty() && std::find(named.begin(), named.end(), found.kind) == named.end()) {
    // The whole recognition is dropped, not just its kind, so that a label read from a different
    // file system does not end up on the region.
    found = Recognition{};
    found.kind = named.front();
  }
  ApplyRecognition(found, region);
  region.typeByte = TypeByteOf(found.kind);
}

std::optional<RegionSpec> ParseRegion(std::string_view text, std::string& error) {
  RegionSpec request;
  const auto first = text.find(':');
  // In "2048:4096:xfs" the colons are at 4 and 9, so the count is the four characters from 5.
  // Without a first colon, second is npos as well and count stays empty.
  const auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
  const std::string_view count =
      first == std::string_view::npos
          ? std::string_view{}
          : text.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
  if (first == std::string_view::npos || !ParseSectors(text.substr(0, first), request.startSector) ||
      !ParseSectors(count, request.sectorCount)) {
    error = "--region " + std::string(text) + ": expected START:COUNT[:FS] in sectors";
    return std::nullopt;
  }
  // A second colon makes FS mandatory: "0:100:" is refused because an empty name is not in the
  // list, and a third colon becomes part of the name and fails too.
  if (second != std::string_view::npos) {
    request.fs = text.substr(second + 1);
    if (request.fs != "xfs" && request.fs != "ntfs" && request.fs != "fat32" && request.fs != "fat16" &&
        request.fs != "ext") {
      error = "--region " + std::string(text) + ": FS must be one of xfs, ntfs, fat32, fat16, ext";
      return std::nullopt;
    }
  }
  return request;
}

bool AddRegion(const RegionSpec& request, DiskInfo& disk, DevicePool& pool, MessageText& error) {
  const uint64_t diskSectors = disk.sizeBytes / SECTOR_SIZE;
  // Start is tested first so that the subtraction cannot wrap, and start + count is never formed
  // because it could overflow. On a disk of 1000 sectors, 900:100 passes and 900:101 is refused.
  if (request.startSector > diskSectors || request.sectorCount > diskSectors - request.startSector) {
    error = MessageText::Format("%1 (region %2+%3 on a disk of %4 sectors)", MessageText("数值填写过大，请改写！"),
                                request.startSector, request.sectorCount, diskSectors);
    return false;
  }
  const BlockDevice* device = pool.Get(disk.devicePath);
  if (!device) {
    error = MessageText::Verbatim(disk.devicePath + ": " + pool.LastError());
    return false;
  }
  PartitionInfo region;
  std::optional<uint64_t> last;
  // Only the last partition is looked at: after "Region 4 on …" comes 5, while an empty list or
  // another kind of name starts at 0.
  if (!disk.partitions.empty()) last = RegionNumber(disk.partitions.back().name);
  region.name = "Region " + std::to_string(last ? *last + 1 : 0) + " on " + DiskIdentity(disk);
  region.startSector = request.startSector;
  region.sectorCount = request.sectorCount;
  AssignRegionFileSystem(region, request.fs, *device);
  disk.partitions.push_back(region);
  return true;
}

}  // namespace vellumar
