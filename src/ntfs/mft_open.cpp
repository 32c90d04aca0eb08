#include "ntfs/mft_open.h"

#include <algorithm>
#include <vector>

#include "ntfs/file_record.h"
#include "ntfs/file_record_reader.h"
#include "ntfs/mft_tree.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

// Bytes of the MFT read at once.
constexpr uint64_t kBlockBytes = 4 << 20;

// The runs of record 0 at a cluster: decoded alone first, then again with the extension
// records its attribute list names, found through those first runs.
bool MftRunsAt(const VolumeView& view, const NtfsGeometry& g, uint64_t cluster, std::vector<DataRun>& runs,
               uint64_t& dataSize) {
  if (cluster > UINT64_MAX / g.clusterBytes) return false;
  const uint64_t offset = cluster * g.clusterBytes;
  NtfsFileRecord first;
  const RecordLocator none = [](uint64_t) { return std::optional<uint64_t>{}; };
  if (!ReadFileRecordAt(view, g, offset, ntfs::kMftRecord, none, first)) return false;
  if (!first.data.nonResident || first.data.runs.empty()) return false;
  NtfsFileRecord whole;
  if (!ReadFileRecordAt(view, g, offset, ntfs::kMftRecord, LocateByRuns(g, first.data.runs), whole)) return false;
  runs = whole.data.runs;
  dataSize = whole.data.dataSize;
  return !runs.empty();
}

}  // namespace

bool LoadMftRuns(const VolumeView& view, NtfsVolume& volume, std::string* error) {
  const NtfsGeometry& g = volume.geometry;
  uint64_t dataSize = 0;
  std::vector<DataRun> runs;
  if (!MftRunsAt(view, g, g.mftCluster, runs, dataSize) && !MftRunsAt(view, g, g.mftMirrorCluster, runs, dataSize)) {
    if (error != nullptr) *error = "the master file table's own record cannot be read";
    return false;
  }
  // A damaged record 0 may claim any size: no more than its runs cover and the volume holds.
  const DataRun& last = runs.back();
  volume.mftBytes = std::min({dataSize, (last.vcn + last.length) * uint64_t{g.clusterBytes}, view.Size()});
  volume.mftRuns = std::move(runs);
  volume.mftRunsKnown = true;
  return true;
}

bool OpenNtfsMft(const VolumeView& view, NtfsVolume& volume, FsNode& root, Progress& progress, std::string* error) {
  if (!LoadMftRuns(view, volume, error)) return false;
  const NtfsGeometry& g = volume.geometry;
  const uint64_t records = volume.mftBytes / g.recordBytes;
  ResetNtfsTree(volume, root, records);
  progress.BeginRange(records, 0);
  std::vector<std::byte> block;
  bool stopped = false;
  for (const DataRun& run : volume.mftRuns) {
    if (run.sparse) continue;
    const uint64_t runStart = run.vcn * g.clusterBytes;
    if (runStart >= volume.mftBytes) break;
    const uint64_t runBytes = std::min(run.length * uint64_t{g.clusterBytes}, volume.mftBytes - runStart);
    for (uint64_t done = 0; done < runBytes && !stopped; done += block.size()) {
      if (progress.StopRequested()) {
        stopped = true;
        break;
      }
      const uint64_t want = std::min(kBlockBytes, runBytes - done) / g.recordBytes * g.recordBytes;
      if (want == 0) break;
      block.assign(want, std::byte{0});
      const uint64_t at = run.lcn * g.clusterBytes + done;
      view.Read(at, block);  // what could not be read stays zero and fails the record check
      for (uint64_t r = 0; r < want; r += g.recordBytes) {
        const auto record = std::span(block).subspan(r, g.recordBytes);
        if (CheckFileRecord(record, g.recordBytes)) TakeFileRecord(volume, at + r, ByteView(record));
      }
      progress.SetPosition((runStart + done + want) / g.recordBytes);
    }
  }
  CompleteListedSizes(view, volume);
  RehomeParkedNodes(volume);
  if (stopped && error != nullptr) *error = "stopped";
  return !stopped;
}

}  // namespace vellumar
