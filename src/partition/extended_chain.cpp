#include "partition/extended_chain.h"

#include <set>

#include "core/byte_view.h"
#include "partition/lvm.h"
#include "partition/mbr.h"

namespace vellumar {

namespace {

struct ChainWalk {
  const BlockDevice& device;
  DiskInfo& disk;
  DiskList& list;
  uint64_t base;
  std::set<uint64_t> visited;  // absolute sectors of the EBRs read so far
};

// One EBR at base + relative and everything linked behind it. counter is this EBR's own:
// each logical entry takes it and increases it, each link passes it on.
void ReadExtendedChain(ChainWalk& walk, uint64_t relative, int counter, int depth) {
  const uint64_t sector = walk.base + relative;
  if (depth > kMaxExtendedChainDepth || !walk.visited.insert(sector).second) return;
  const auto ebr = ReadBytes(walk.device, sector * SECTOR_SIZE, SECTOR_SIZE);
  if (ByteView(ebr).U16Le(510) != 0xAA55) return;
  for (const MbrEntry& entry : ReadMbrEntries(ByteView(ebr))) {
    if (!entry.Used()) continue;
    if (entry.Extended()) {
      ReadExtendedChain(walk, entry.firstSector, counter, depth + 1);
    } else {
      AppendMbrPartition(walk.device, walk.disk, walk.list,
                         MakeMbrRecord(walk.device, entry, sector + entry.firstSector, counter, 2));
      ++counter;
    }
  }
}

}  // namespace

void ReadExtendedPartition(const BlockDevice& device, uint64_t base, DiskInfo& disk, DiskList& list, int counter) {
  ChainWalk walk{device, disk, list, base, {base}};
  const auto ebr = ReadBytes(device, base * SECTOR_SIZE, SECTOR_SIZE);
  for (const MbrEntry& entry : ReadMbrEntries(ByteView(ebr))) {
    if (!entry.Used()) continue;
    if (entry.Extended()) {
      ReadExtendedChain(walk, entry.firstSector, counter + 1, 1);
    } else {
      // The first EBR's entries all carry the extended partition's counter.
      AppendMbrPartition(device, disk, list, MakeMbrRecord(device, entry, base + entry.firstSector, counter, 2));
    }
  }
}

}  // namespace vellumar
