// A small NTFS volume in memory: the open through the MFT's runs and the sweep (selector bit),
// then every file of the tree read to a sink that drops the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/progress.h"
#include "ntfs/ntfs_engine.h"

namespace {

class Dropping : public vellumar::ByteSink {
 public:
  bool Write(uint64_t, std::span<const std::byte>) override { return true; }
  void Unreadable(uint64_t, uint64_t) override {}
};

void ReadAll(const vellumar::FsEngine& engine, const vellumar::FsNode& node) {
  Dropping sink;
  if (node.IsFile()) engine.ReadFile(node, sink);
  for (const auto& c : node.children) ReadAll(engine, c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 1) return 0;
  const auto* bytes = reinterpret_cast<const std::byte*>(data + 1);
  MemoryDevice device(std::vector<std::byte>(bytes, bytes + size - 1));
  auto view = OpenRangeView(device, 0, device.Size());
  NullMessages messages;
  NullProgress progress;
  auto engine = MakeNtfsEngine(*view, messages);
  if (engine->Build((data[0] & 1) ? ScanKind::kMft : ScanKind::kOpen, progress)) ReadAll(*engine, engine->Root());
  return 0;
}
