// The FAT16/FAT32 engine behind the neutral engine interface: the open (the directory tree
// from the root, deleted entries included), the deleted-files scan and the formatted-volume
// scan, and the reader of a node's bytes.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "core/messages.h"
#include "core/volume_view.h"
#include "fat/fat_scans.h"
#include "fs/fs_engine.h"
#include "fs/search_findings.h"

namespace vellumar::fat {

struct FatEngineOptions {
  std::string oemCodePage = std::string(kDefaultOemCodePage);  // of the short names
  bool useFat = true;  // live files follow their FAT chains ("是否以FAT做参考")
  // A volume found by the lost-partition search: its recorded geometry (sectorsPerCluster,
  // fatSectors and dataStartSector in 512-byte sectors) and the sectors of the volume where
  // the search saw a directory begin.
  bool foundBySearch = false;
  FatGeometry recorded;
  std::set<uint64_t> dirSectorCandidates;

  // The options of a volume the search inferred: cluster 2 lies two clusters after the
  // recorded cluster base; where the reserved area and the FATs lie is not known.
  static FatEngineOptions From(const SearchFindings& findings);
};

class FatEngine : public FsEngine {
 public:
  // The FAT engine reports nothing through messages: damaged entries end their buffer, a
  // missing geometry makes the build fail, as the volume window expects of it.
  FatEngine(FsKind kind, const VolumeView& view, Messages& messages, FatEngineOptions options = {});

  FsKind Kind() const override { return kind_; }
  std::vector<ScanKind> Scans() const override { return {ScanKind::kDeleted, ScanKind::kFormatted}; }
  bool Build(ScanKind kind, Progress& progress) override;
  FsNode& Root() override { return state_.tree.root(); }
  const FsNode& Root() const override { return state_.tree.root(); }
  // The root holds "根目录", "零散目录" and "扩展目录".
  bool ShowsRoot() const override { return false; }
  NodeReadResult ReadFile(const FsNode& node, ByteSink& sink) const override;
  bool NamesNeedFixing() const override { return true; }
  void WillRead(uint64_t volumeOffset, uint64_t length) const override { state_.view.WillRead(volumeOffset, length); }
  std::optional<std::string> ReadLinkTarget(const FsNode& node, std::string* reason) const override;

  // Live files are read along their FAT chains, or from consecutive clusters.
  bool SetUseAllocationTable(bool useFat) override {
    useFat_ = useFat;
    return true;
  }

  const FatTree& tree() const { return state_.tree; }
  const FatGeometry& geometry() const { return state_.geometry; }

 private:
  FsKind kind_;
  std::string oemCodePage_;
  bool useFat_;
  FatVolumeState state_;
};

// The engine for a FAT16 or FAT32 volume (kind kFat16 or kFat32).
std::unique_ptr<FsEngine> MakeFatEngine(FsKind kind, const VolumeView& view, Messages& messages,
                                        FatEngineOptions options = {});

}  // namespace vellumar::fat
