// The engine table: one row per file system this build opens.
#include <memory>

#include "fat/fat_engine.h"
#include "fs/fs_engine.h"
#include "ntfs/ntfs_engine.h"
#include "xfs/xfs_engine.h"

namespace vellumar {

namespace {

using EngineMaker = std::unique_ptr<FsEngine> (*)(const VolumeView& view, Messages& messages,
                                                  const SearchFindings& findings);

// XFS volumes open from their own structures.
template <typename Engine>
std::unique_ptr<FsEngine> Make(const VolumeView& view, Messages& messages, const SearchFindings&) {
  return std::make_unique<Engine>(view, messages);
}

// An NTFS volume the search inferred from its master file table opens through that table when
// its boot sectors are gone.
std::unique_ptr<FsEngine> MakeNtfs(const VolumeView& view, Messages& messages, const SearchFindings& findings) {
  if (!findings.inferred) return MakeNtfsEngine(view, messages);
  return MakeNtfsEngine(view, messages, {findings.mftStartSector, findings.sectorsPerCluster});
}

template <FsKind kKind>
std::unique_ptr<FsEngine> MakeFat(const VolumeView& view, Messages& messages, const SearchFindings& findings) {
  return fat::MakeFatEngine(kKind, view, messages, fat::FatEngineOptions::From(findings));
}

struct EngineRow {
  FsKind kind;
  EngineMaker make;
  bool readsOnOpen;  // a volume window builds the tree when it opens; else it waits for a scan
};

constexpr EngineRow kEngines[] = {
    {FsKind::kXfs, &Make<XfsEngine>, true},
    {FsKind::kFat16, &MakeFat<FsKind::kFat16>, false},
    {FsKind::kFat32, &MakeFat<FsKind::kFat32>, false},
    {FsKind::kNtfs, &MakeNtfs, true},
};

const EngineRow* RowOf(FsKind kind) {
  for (const EngineRow& row : kEngines) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<FsEngine> MakeEngine(FsKind kind, const VolumeView& view, Messages& messages,
                                     const SearchFindings& findings) {
  const EngineRow* row = RowOf(kind);
  return row ? row->make(view, messages, findings) : nullptr;
}

bool HasEngine(FsKind kind) { return RowOf(kind) != nullptr; }

bool ReadsOnOpen(FsKind kind) {
  const EngineRow* row = RowOf(kind);
  return row && row->readsOnOpen;
}

}  // namespace vellumar
