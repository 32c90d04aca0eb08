/*
 * Lists a group's free extents by checking its AGF sector and then walking the btree rooted there,
 * with a callback that vets each record against the one before and appends it to out; a failed
 * walk cuts out back to its old length.
 */
#include "xfs/free_space.h"

#include "xfs/ag_btree.h"
#include "xfs/crc32c.h"

namespace vellumar {

namespace {

constexpr AgBtreeShape kBnobtShape{"ABTB", "AB3B", 8, 8};

}  // namespace

bool FreeExtentsOfGroup(const CXfsVolume& volume, const VolumeView& view, uint32_t group,
                        std::vector<std::pair<uint32_t, uint32_t>>& out, Progress& progress) {
  const XfsSuperblock& sb = volume.superblock;
  const uint64_t groupBlocks = GroupBlocks(sb, group);
  // The AGF is the group's second sector, so two whole sectors must fit in the group.
  if (groupBlocks == 0 || sb.sectorSize < 512 || 2u * sb.sectorSize > sb.blockSize * groupBlocks) return false;
  std::vector<std::byte> agfBytes(sb.sectorSize);
  if (!view.Read(GroupStart(sb, group) + sb.sectorSize, agfBytes).ok) return false;
  const ByteView agf(agfBytes);
  if (!agf.Matches(0, xfs_magic::kAgf) || agf.U32Be(xfs_agf::kSeqno) != group) return false;
  if (sb.HasCrc() && (!UuidMatches(agf, xfs_agf::kUuid, sb) || !XfsCrcMatches(agf, xfs_agf::kCrc))) return false;
  const std::size_t before = out.size();
  uint64_t end = 0;  // of the record before
  const bool sound = WalkAgBtree(volume, view, group, agf.U32Be(xfs_agf::kBnoRoot), agf.U32Be(xfs_agf::kBnoLevel),
                                 kBnobtShape, progress, [&](ByteView record) {
                                   const uint32_t start = record.U32Be(0);
                                   const uint32_t count = record.U32Be(4);
                                   // Since end is exclusive, touching extents pass: after {10, 5}
                                   // end is 15, so a start of 15 is taken and 14 is refused. The
                                   // 64-bit sum cannot wrap past the bound.
                                   if (count == 0 || start < end || uint64_t{start} + count > groupBlocks) return false;
                                   end = uint64_t{start} + count;
                                   out.emplace_back(start, count);
                                   return true;
                                 });
  if (!sound) out.resize(before);
  return sound;
}

}  // namespace vellumar
