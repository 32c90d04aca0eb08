/*
 * Runs the scans of one FAT volume and hands out the bytes of its files. The constructor prepares
 * state_ from the options, and Build passes that state to the scan that fits the requested kind
 * and FAT width. ReadFile looks its node up in the same state's tree, so a build has to come
 * first.
 */
#include "fat/fat_engine.h"

#include <ctime>

#include "fat/fat_reader.h"

namespace vellumar::fat {

FatEngineOptions FatEngineOptions::From(const SearchFindings& findings) {
  FatEngineOptions options;
  if (!findings.inferred) return options;
  options.foundBySearch = true;
  options.recorded.bytesPerSector = 512;
  options.recorded.sectorsPerCluster = findings.sectorsPerCluster;
  options.recorded.fatSectors = findings.fatSectors;
  // Cluster 2 is the first data cluster. With a cluster base of 100 and 8 sectors per cluster, the
  // data starts at sector 100 + 2 * 8 = 116.
  options.recorded.dataStartSector = findings.clusterBase + 2 * uint64_t{findings.sectorsPerCluster};
  options.dirSectorCandidates = findings.dirSectorCandidates;
  return options;
}

FatEngine::FatEngine(FsKind kind, const VolumeView& view, Messages&, FatEngineOptions options)
    : kind_(kind), oemCodePage_(options.oemCodePage), useFat_(options.useFat), state_(view) {
  state_.fat32 = kind == FsKind::kFat32;
  state_.foundBySearch = options.foundBySearch;
  state_.dirSectorCandidates = std::move(options.dirSectorCandidates);
  if (options.foundBySearch) {
    state_.geometry = options.recorded;
    // The recorded geometry replaces the whole struct and From leaves its fat32 unset, so the flag
    // has to be written after the copy.
    state_.geometry.fat32 = state_.fat32;
  }
}

bool FatEngine::Build(ScanKind kind, Progress& progress) {
  const OemDecoder names(oemCodePage_);
  state_.now = static_cast<int64_t>(std::time(nullptr));
  switch (kind) {
    case ScanKind::kOpen: return OpenFatTree(state_, names, progress);
    case ScanKind::kDeleted:
      return state_.fat32 ? ScanDeletedFat32(state_, names, progress) : ScanDeletedFat16(state_, names, progress);
    case ScanKind::kFormatted:
      return state_.fat32 ? ScanFormattedFat32(state_, names, progress) : ScanFormattedFat16(state_, names, progress);
    default: return false;
  }
}

NodeReadResult FatEngine::ReadFile(const FsNode& node, ByteSink& sink) const {
  NodeReadResult result;
  const FatNode* record = state_.tree.Record(node);
  if (!record || !node.IsFile()) {
    result.ok = false;
    result.reason = "not a file of this volume";
    return result;
  }
  // An empty file has no data to locate, so it must return before the dataFound test could report
  // it as unreadable.
  if (record->size == 0) return result;
  if (!record->dataFound) {
    sink.Unreadable(0, record->size);
    result.ok = false;
    result.unreadableBytes = record->size;
    result.reason = "no cluster the first cluster's low word reaches starts such a file";
    return result;
  }
  // The chain is used only if the record allows it, the user setting is on and the table was read
  // from the volume; otherwise the clusters are read consecutively.
  if (record->followChain && useFat_ && state_.table.fromVolume())
    return WriteFatChain(state_.view, state_.geometry, state_.table, *record, sink);
  return WriteFatContiguous(state_.view, state_.geometry, *record, sink);
}

std::optional<std::string> FatEngine::ReadLinkTarget(const FsNode&, std::string* reason) const {
  if (reason) *reason = "FAT volumes hold no links";
  return std::nullopt;
}

std::unique_ptr<FsEngine> MakeFatEngine(FsKind kind, const VolumeView& view, Messages& messages,
                                        FatEngineOptions options) {
  return std::make_unique<FatEngine>(kind, view, messages, std::move(options));
}

}  // namespace vellumar::fat
