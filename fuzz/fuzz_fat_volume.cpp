// A whole FAT volume from arbitrary bytes: the boot sector (or the geometry search), the FAT,
// the directory walk of the open, both scans with their carving, and the reader of every
// file found. The first byte picks FAT16 (even) or FAT32 (odd); with its bit 1 set the volume
// is also opened as one the lost-partition search inferred, its cluster size (bits 2-4) and
// cluster base (bits 5-7) taken from that byte, every sector beginning with '.' a directory
// sector the search saw.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/messages.h"
#include "core/progress.h"
#include "fat/fat_engine.h"

namespace {

class DiscardSink : public vellumar::ByteSink {
 public:
  bool Write(uint64_t, std::span<const std::byte>) override { return true; }
  void Unreadable(uint64_t, uint64_t) override {}
};

void ReadAll(const vellumar::FsEngine& engine, const vellumar::FsNode& node) {
  for (const vellumar::FsNode& child : node.children) {
    if (child.IsFile()) {
      DiscardSink sink;
      engine.ReadFile(child, sink);
    }
    ReadAll(engine, child);
  }
}

void BuildAll(vellumar::FsEngine& engine) {
  vellumar::NullProgress progress;
  for (const vellumar::ScanKind kind :
       {vellumar::ScanKind::kOpen, vellumar::ScanKind::kDeleted, vellumar::ScanKind::kFormatted}) {
    engine.Build(kind, progress);
    ReadAll(engine, engine.Root());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 2) return 0;
  const bool fat32 = data[0] & 1;
  const auto* bytes = reinterpret_cast<const std::byte*>(data + 1);
  const MemoryDevice device(std::vector<std::byte>(bytes, bytes + size - 1));
  const auto view = OpenRangeView(device, 0, device.Size());
  const FsKind kind = fat32 ? FsKind::kFat32 : FsKind::kFat16;
  NullMessages messages;
  fat::FatEngine engine(kind, *view, messages);
  BuildAll(engine);
  if (data[0] & 2) {
    SearchFindings findings;
    findings.inferred = true;
    findings.sectorsPerCluster = 1u << ((data[0] >> 2) & 7);
    findings.clusterBase = data[0] >> 5;
    findings.fatSectors = static_cast<uint32_t>(size / 512 + 1);
    for (uint64_t s = 0; s * 512 < size - 1; ++s)
      if (bytes[s * 512] == std::byte{'.'}) findings.dirSectorCandidates.insert(s);
    fat::FatEngine inferred(kind, *view, messages, fat::FatEngineOptions::From(findings));
    BuildAll(inferred);
  }
  return 0;
}
