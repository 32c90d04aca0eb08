// Which engine opens a volume: the file system recognised on it; where nothing was recognised
// (a damaged boot sector or superblock), the kind the partition's type byte announces; else
// XFS, whose open searches the whole volume for a superblock copy.
#pragma once

#include "core/records.h"
#include "fs/fs_kind.h"

namespace vellumar {

FsKind EngineKindOf(const PartitionInfo& partition);
FsKind EngineKindOf(const LvmLogicalVolume& volume);

}  // namespace vellumar
