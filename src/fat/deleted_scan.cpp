#include <algorithm>
#include <string>
#include <vector>

#include "carve/jpeg_end.h"
#include "fat/carving.h"
#include "fat/cluster_sweep.h"
#include "fat/directory_parser.h"
#include "fat/fat_format.h"
#include "fat/fat_scans.h"
#include "fat/used_clusters.h"

namespace vellumar::fat {

bool TestOrphan(ByteView b) {
  for (std::size_t i = 0; i < 3; ++i) {
    const ByteView e = b.Sub(i * entry::kSize, entry::kSize);
    if (e.U8(0) != entry::kDeletedMark) return false;
    if (e.U8(entry::kAttributes) != long_entry::kAttributes && e.U16Le(entry::kClusterHigh) != 0) return false;
  }
  return true;
}

Continuation TestContinuation(ByteView b, uint16_t upperDate, uint32_t highWordLimit) {
  if (b.U8(0) == '.' || b.U8(0) == 0 || b.U8(32) == 0 || b.U8(64) == 0) return Continuation::kNo;
  for (std::size_t i = 0; i < 3; ++i) {
    const ByteView e = b.Sub(i * entry::kSize, entry::kSize);
    const uint8_t caseFlags = e.U8(entry::kCaseFlags);
    if (e.U8(entry::kAttributes) > 0x3F) return Continuation::kNo;
    if (caseFlags != 0 && caseFlags != 8 && caseFlags != 16 && caseFlags != 24) return Continuation::kNo;
    // Dates from August 1990 up to the given day, an access date, a cluster from 0x300 on.
    if (e.U8(entry::kCreationDate + 1) <= 20 || e.U8(entry::kAccessDate + 1) <= 20) return Continuation::kNo;
    if (e.U8(entry::kAccessDate) == 0 || e.U8(entry::kClusterLow + 1) <= 2) return Continuation::kNo;
    if (e.U16Le(entry::kCreationDate) > upperDate || e.U16Le(entry::kAccessDate) > upperDate) return Continuation::kNo;
    if (e.U16Le(entry::kClusterHigh) > highWordLimit) return Continuation::kNo;
  }
  const uint8_t attributes = b.U8(entry::kAttributes);
  if (attributes == long_entry::kAttributes) {
    const std::size_t shortAt = (b.U8(0) & long_entry::kCountMask) * entry::kSize;
    if (ShortNameChecksum(b.Sub(shortAt, entry::kSize)) != b.U8(long_entry::kChecksum))
      return Continuation::kSkipCluster;
  } else if ((attributes & entry::kFolderBit) && b.U32Le(entry::kSize32) != 0) {
    return Continuation::kSkipCluster;
  }
  return Continuation::kYes;
}

namespace {

class DeletedScan {
 public:
  DeletedScan(FatVolumeState& state, const OemDecoder& names, Progress& progress, FsNode& orphans, FsNode& extra,
              bool realFat)
      : state_(state),
        names_(names),
        orphans_(orphans),
        extra_(extra),
        visited_(state.liveDirectories),
        context_{state.view, state.geometry, &state.table, state.tree, names, visited_, count_, progress, realFat},
        upperDate_(FatDateOf(state.now + 86400)) {}

  bool Visited(uint32_t cluster) const { return visited_.count(cluster) != 0; }

  // Examines one cluster; false when the operator asked to stop.
  bool Examine(uint32_t cluster, ByteView b) {
    Progress& progress = context_.progress;
    progress.Step();
    if (progress.StopRequested()) return false;
    const FatGeometry& g = state_.geometry;
    const std::span<const std::byte> span(b.data(), b.size());
    const uint64_t offset = g.ClusterOffset(cluster);
    if (TestOrphan(b)) {
      ShowCount();
      if (g.fat32)
        ParseFat32Directory(context_, span, offset, orphans_);
      else
        ParseFat16Directory(context_, span, offset, orphans_);
      return !progress.StopRequested();
    }
    const Continuation continuation = TestContinuation(b, upperDate_, g.HighWordLimit());
    if (continuation == Continuation::kSkipCluster) return true;
    if (continuation == Continuation::kYes) {
      ShowCount();
      if (g.fat32)
        ParseFat32LooseDirectory(context_, span, offset, orphans_);
      else
        ParseFat16LooseDirectory(context_, span, offset, orphans_);
      if (progress.StopRequested()) return false;
    }
    if (IsJpegStart(b)) {
      if (const auto size = JpegSizeAt(state_.view, offset, g.bytesPerSector))
        Carve(cluster, std::to_string(cluster) + ".jpg", *size);
    } else if (const auto document = OfficeDocumentAt(state_.view, g, cluster, b, names_)) {
      Carve(cluster, document->name, document->size);
    }
    return true;
  }

 private:
  void ShowCount() {
    ++count_;
    context_.progress.SetStatus(MessageText::Format("%1 项被找到", count_));
  }

  void Carve(uint32_t cluster, std::string name, uint64_t size) {
    FatNode record;
    record.flags = node_type::kDeletedFile;
    record.size = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    record.firstCluster = cluster;
    record.dataCluster = cluster;
    record.origin = FatOrigin::kCarved;
    state_.tree.Add(extra_, record, std::move(name));
  }

  FatVolumeState& state_;
  const OemDecoder& names_;
  FsNode& orphans_;
  FsNode& extra_;
  std::set<uint32_t> visited_;
  uint32_t count_ = 0;
  ParseContext context_;
  uint16_t upperDate_;
};

bool ScanDeleted(FatVolumeState& state, const OemDecoder& names, Progress& progress) {
  // The reachable tree first: its folders are not orphans.
  if (!state.opened && !OpenFatTree(state, names, progress)) return false;
  if (!LoadFatTable(state)) return false;
  const FatGeometry& g = state.geometry;
  FsNode& orphans = state.tree.ResetFixed(FixedFolder::kOrphan, 0, g.fat32);
  FsNode& extra = state.tree.ResetFixed(FixedFolder::kExtra, g.fat32 ? 1 : 0, g.fat32);
  DeletedScan scan(state, names, progress, orphans, extra, !state.foundBySearch);
  const uint32_t first = std::max<uint32_t>(kFirstDataCluster, g.fat32 ? g.rootCluster + 1 : kFirstDataCluster);
  if (first < g.clusterLimit) progress.BeginRange(g.clusterLimit - first, 1);
  SweepClusters(state.view, g, first, [&](uint32_t cluster, ByteView bytes) {
    if (!scan.Visited(cluster)) return scan.Examine(cluster, bytes);
    progress.Step();
    return true;
  });
  ResolveDeletedStarts(state.view, g, state.tree, {&orphans, &extra});
  return true;
}

}  // namespace

bool ScanDeletedFat16(FatVolumeState& state, const OemDecoder& names, Progress& progress) {
  state.fat32 = false;
  return ScanDeleted(state, names, progress);
}

bool ScanDeletedFat32(FatVolumeState& state, const OemDecoder& names, Progress& progress) {
  state.fat32 = true;
  return ScanDeleted(state, names, progress);
}

}  // namespace vellumar::fat
