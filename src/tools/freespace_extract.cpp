#include "tools/freespace_extract.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/byte_view.h"
#include "tools/freespace_fat32.h"
#include "tools/freespace_ntfs.h"
#include "tools/imaging_target.h"

namespace vellumar {
namespace {

constexpr uint64_t kChunkBytes = 1 << 20;
constexpr uint64_t kProgressUnit = 1 << 20;

// Reads count clusters from first into out; clusters that do not read whole are read one by
// one. Returns the bytes that could not be read (zeros in out).
uint64_t ReadClusters(const VolumeView& volume, const FreeSpaceList& list, uint64_t first, uint64_t count,
                      std::span<std::byte> out) {
  const ReadOutcome whole = volume.Read(list.ClusterByte(first), out);
  if (whole.ok && whole.bytesRead == out.size() && whole.missingBytes == 0) return 0;
  uint64_t unreadable = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const std::span<std::byte> cluster = out.subspan(i * list.clusterBytes, list.clusterBytes);
    const ReadOutcome r = volume.Read(list.ClusterByte(first + i), cluster);
    if (!r.ok) {
      std::fill(cluster.begin(), cluster.end(), std::byte{0});
      unreadable += cluster.size();
    } else {
      unreadable += cluster.size() - r.bytesRead + r.missingBytes;
    }
  }
  return unreadable;
}

}  // namespace

std::optional<FreeSpaceList> BuildFreeSpaceList(const VolumeView& volume, std::string* error) {
  std::vector<std::byte> boot(512);
  if (const ReadOutcome r = volume.Read(0, boot); !r.ok || r.bytesRead != boot.size()) {
    if (error) *error = "the boot sector cannot be read";
    return std::nullopt;
  }
  // By the names the boot sector carries; the geometry parsers then check its fields. (The
  // hidden-sector count is not required: tools that format an image file leave it 0.)
  const ByteView sector(boot);
  if (sector.U16Le(510) == 0xAA55 && sector.Matches(82, "FAT32   ")) return BuildFat32FreeList(volume, error);
  if (sector.U16Le(510) == 0xAA55 && sector.Matches(3, "NTFS    ")) return BuildNtfsFreeList(volume, error);
  if (error) *error = "not a FAT32 or NTFS volume";
  return std::nullopt;
}

FreeSpaceResult ExtractFreeSpace(const VolumeView& volume, const FreeSpaceList& list, const std::string& path,
                                 FreeSpaceLayout layout, Progress& progress) {
  FreeSpaceResult result;
  ImageTargetOpen open = CreateImageFile(path);
  if (!open.target) {
    result.failed = true;
    result.error = open.error;
    return result;
  }
  const uint64_t clustersPerChunk = std::max<uint64_t>(1, kChunkBytes / list.clusterBytes);
  std::vector<std::byte> buffer(clustersPerChunk * list.clusterBytes);
  progress.BeginRange(list.FreeClusters() * list.clusterBytes / kProgressUnit + 1, 0);
  progress.SetStatus("正在提取空闲空间");
  for (const ClusterRun& run : list.runs) {
    for (uint64_t first = run.first; first < run.first + run.count && !result.failed;) {
      if (progress.StopRequested()) {
        result.stopped = true;
        break;
      }
      const uint64_t count = std::min(clustersPerChunk, run.first + run.count - first);
      const std::span<std::byte> bytes(buffer.data(), count * list.clusterBytes);
      result.unreadableBytes += ReadClusters(volume, list, first, count, bytes);
      const uint64_t at = layout == FreeSpaceLayout::kPacked ? result.bytes : list.ClusterByte(first);
      if (!open.target->WriteAt(at, bytes)) {
        result.failed = true;
        result.error = "writing " + path + " failed: " + std::strerror(errno);
        break;
      }
      result.clusters += count;
      result.bytes += bytes.size();
      progress.SetPosition(result.bytes / kProgressUnit);
      first += count;
    }
    if (result.stopped || result.failed) break;
  }
  // A full or failing destination may only say so when the written bytes reach it.
  if (!result.failed && !open.target->Sync()) {
    result.failed = true;
    result.error = "writing " + path + " failed: " + std::strerror(errno);
  }
  return result;
}

}  // namespace vellumar
