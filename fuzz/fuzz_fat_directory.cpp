// The four FAT directory parsers over one cluster of arbitrary entries, on a small volume
// (512-byte clusters from byte 0, cluster 2 first) made of the same bytes, so that descents
// and deleted-folder candidates read clusters of the input too.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "core/block_device.h"
#include "core/progress.h"
#include "fat/directory_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  using namespace vellumar::fat;
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  std::vector<std::byte> volume(bytes, bytes + size);
  volume.resize(std::max<std::size_t>(volume.size(), 64 * 512));
  const MemoryDevice device(volume);
  const auto view = OpenRangeView(device, 0, device.Size());
  for (const bool fat32 : {false, true}) {
    FatGeometry g;
    g.fat32 = fat32;
    g.bytesPerSector = 512;
    g.sectorsPerCluster = 1;
    g.reservedSectors = 1;
    g.fatCount = 1;
    g.fatSectors = 1;
    g.rootCluster = fat32 ? 2 : 0;
    if (!CompleteGeometry(g, view->Size())) return 0;
    g.dataStartSector = 0;
    FatTable table;
    table.Load(*view, g);
    const OemDecoder names;
    NullProgress progress;
    using Parser = std::size_t (*)(ParseContext&, std::span<const std::byte>, uint64_t, FsNode&);
    const Parser parsers[2] = {fat32 ? ParseFat32Directory : ParseFat16Directory,
                               fat32 ? ParseFat32LooseDirectory : ParseFat16LooseDirectory};
    for (const Parser parse : parsers) {
      FatTree tree;
      FsNode& parent = tree.ResetFixed(FixedFolder::kOrphan, 0, fat32);
      std::set<uint32_t> visited;
      uint32_t count = 0;
      ParseContext context{*view, g, &table, tree, names, visited, count, progress};
      parse(context, std::span<const std::byte>(volume).first(std::min<std::size_t>(size, 4096)), 0, parent);
    }
  }
  return 0;
}
