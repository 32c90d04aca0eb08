/*
 * Reduces a superblock sector to a few plain values through LoadSuperblock, whose failure becomes
 * nullopt; GeometryUsable is not applied, so agblocks or agcount may be zero. The other two
 * functions test only a magic.
 */
#include "fs/xfs_superblock_facts.h"

#include <algorithm>

#include "xfs/superblock.h"
#include "xfs/xfs_format.h"

namespace vellumar {

std::optional<XfsSuperblockFacts> ReadXfsSuperblockFacts(ByteView sector) {
  const auto sb = LoadSuperblock(sector);
  if (!sb) return std::nullopt;
  XfsSuperblockFacts facts;
  const auto* name = reinterpret_cast<const char*>(sb->fsName.data());
  // The label ends at the first NUL, or takes all 12 bytes when there is none.
  facts.label.assign(name, std::find(name, name + sb->fsName.size(), '\0'));
  facts.sectorSize = sb->sectorSize;
  facts.blockSize = sb->blockSize;
  facts.dataBlocks = sb->dataBlocks;
  facts.agblocks = sb->agblocks;
  facts.agcount = sb->agcount;
  facts.realtimeInodesNull = sb->rtBitmapInode == kNullInode && sb->rtSummaryInode == kNullInode;
  return facts;
}

bool HasXfsSuperblockMagic(ByteView sector) { return sector.Matches(0, xfs_magic::kSuperblock); }

std::optional<uint32_t> XfsAgfGroup(ByteView block) {
  if (!block.Matches(0, xfs_magic::kAgf)) return std::nullopt;
  return block.U32Be(8);  // agf_seqno
}

}  // namespace vellumar
