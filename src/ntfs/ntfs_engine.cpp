#include "ntfs/ntfs_engine.h"

#include <string>
#include <vector>

#include "ntfs/boot_sector.h"
#include "ntfs/mft_open.h"
#include "ntfs/mft_scan.h"
#include "ntfs/ntfs_reader.h"
#include "ntfs/ntfs_volume.h"

namespace vellumar {

namespace {

constexpr uint64_t kBootBytes = 512;

class NtfsEngine : public FsEngine {
 public:
  NtfsEngine(const VolumeView& view, Messages& messages) : view_(view), messages_(messages) {
    root_.name = ".";
    root_.SetNodeType(node_type::kFolder);
  }

  FsKind Kind() const override { return FsKind::kNtfs; }
  std::vector<ScanKind> Scans() const override { return {ScanKind::kMft}; }

  bool Build(ScanKind kind, Progress& progress) override {
    root_.children.clear();
    volume_ = NtfsVolume{};
    volume_.geometryFromBoot = ReadGeometry();
    if (kind == ScanKind::kOpen) {
      if (!volume_.geometryFromBoot) {
        messages_.Show(MessageKind::kError, "NTFS", "the boot sector and its copy are not NTFS");
        return false;
      }
      std::string error;
      if (!OpenNtfsMft(view_, volume_, root_, progress, &error) && !progress.StopRequested()) {
        messages_.Show(MessageKind::kError, "NTFS", error);
        return false;
      }
      return true;
    }
    if (kind != ScanKind::kMft) return false;
    // The sweep finds records without the MFT's runs; with them, extension records are
    // located exactly.
    if (volume_.geometryFromBoot) LoadMftRuns(view_, volume_, nullptr);
    ScanNtfsVolume(view_, volume_, root_, progress);
    return true;
  }

  FsNode& Root() override { return root_; }
  const FsNode& Root() const override { return root_; }

  NodeReadResult ReadFile(const FsNode& node, ByteSink& sink) const override {
    return ReadNtfsFile(view_, volume_, node, sink);
  }

  void WillRead(uint64_t volumeOffset, uint64_t length) const override { view_.WillRead(volumeOffset, length); }

  std::optional<std::string> ReadLinkTarget(const FsNode&, std::string* reason) const override {
    if (reason != nullptr) *reason = "NTFS nodes are never links here";
    return std::nullopt;
  }

 private:
  // The boot sector, else its copy in the volume's last sector (of 512 or 4096 bytes). False:
  // defaults stand in.
  bool ReadGeometry() {
    std::vector<std::byte> boot(kBootBytes);
    const uint64_t size = view_.Size();
    for (const uint64_t at : {uint64_t{0}, size >= 512 ? size - 512 : 0, size >= 4096 ? size - 4096 : 0}) {
      if (!view_.Read(at, boot).ok) continue;
      if (const auto g = ReadNtfsBootSector(ByteView(boot))) {
        volume_.geometry = *g;
        return true;
      }
    }
    return false;
  }

  const VolumeView& view_;
  Messages& messages_;
  NtfsVolume volume_;
  FsNode root_;
};

}  // namespace

std::unique_ptr<FsEngine> MakeNtfsEngine(const VolumeView& view, Messages& messages) {
  return std::make_unique<NtfsEngine>(view, messages);
}

}  // namespace vellumar
