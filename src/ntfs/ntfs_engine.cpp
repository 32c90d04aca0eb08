/*
 * Builds a node tree for one NTFS volume and reads file contents back through it. Build drops the
 * old tree and volume state, settles the geometry from a boot sector, its copy or the search's
 * hint, then hands both to the MFT open or to the sweep. ReadFile depends on the state the last
 * Build left, so a node may be read only until the next Build.
 */
#include "ntfs/ntfs_engine.h"

#include <string>
#include <vector>

#include "ntfs/boot_sector.h"
#include "ntfs/file_record.h"
#include "ntfs/mft_open.h"
#include "ntfs/mft_scan.h"
#include "ntfs/mft_summary.h"
#include "ntfs/ntfs_reader.h"
#include "ntfs/ntfs_volume.h"

namespace vellumar {

namespace {

constexpr uint64_t kBootBytes = 512;
constexpr uint32_t kSectorBytes = 512;

class NtfsEngine : public FsEngine {
 public:
  NtfsEngine(const VolumeView& view, Messages& messages, NtfsMftHint hint)
      : view_(view), messages_(messages), hint_(hint) {
    // Set once here: Build empties only the children, so the root keeps its name and type.
    root_.name = ".";
    root_.SetNodeType(node_type::kFolder);
  }

  FsKind Kind() const override { return FsKind::kNtfs; }
  std::vector<ScanKind> Scans() const override { return {ScanKind::kMft}; }

  bool Build(ScanKind kind, Progress& progress) override {
    // Tree and volume state go together, since volume_ holds raw pointers to nodes and node
    // handles index its nodeInfo.
    root_.children.clear();
    volume_ = NtfsVolume{};
    // The hint is tried only after the boot sector and its copies fail; when both fail, the
    // default geometry stays.
    volume_.geometryKnown = ReadGeometry() || GeometryFromHint();
    if (kind == ScanKind::kOpen) {
      if (!volume_.geometryKnown) {
        messages_.Show(MessageKind::kError, "NTFS", "the boot sector and its copy are not NTFS");
        return false;
      }
      std::string error;
      // A stop by the user is no error: Build shows no message and returns true with what was read
      // so far.
      if (!OpenNtfsMft(view_, volume_, root_, progress, &error) && !progress.StopRequested()) {
        messages_.Show(MessageKind::kError, "NTFS", error);
        return false;
      }
      return true;
    }
    if (kind != ScanKind::kMft) return false;
    // The sweep finds records without the MFT's runs; with them, extension records are
    // located exactly.
    if (volume_.geometryKnown) LoadMftRuns(view_, volume_, nullptr);
    // Unlike the open, the sweep also runs on default geometry.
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
    // A volume of 1048576 bytes is tried at 0, 1048064 and 1044480; one too small for a copy tries
    // offset 0 again.
    for (const uint64_t at : {uint64_t{0}, size >= 512 ? size - 512 : 0, size >= 4096 ? size - 4096 : 0}) {
      if (!view_.Read(at, boot).ok) continue;
      if (const auto g = ReadNtfsBootSector(ByteView(boot))) {
        volume_.geometry = *g;
        return true;
      }
    }
    return false;
  }

  // The geometry the search's hint gives: its cluster size, 512-byte sectors, 1024-byte
  // records, the MFT at the hinted sector and its mirror where record 1 ($MFTMirr) says.
  // False without a hint, or when the sector is not a cluster's first.
  bool GeometryFromHint() {
    const uint64_t perCluster = hint_.sectorsPerCluster;
    // The zero test must come first, as it guards the remainder. Sector 6291456 with 8 sectors per
    // cluster passes and gives cluster 786432.
    if (perCluster == 0 || hint_.mftSector % perCluster != 0) return false;
    NtfsGeometry& g = volume_.geometry;
    g = NtfsGeometry{};
    g.bytesPerSector = kSectorBytes;
    g.sectorsPerCluster = hint_.sectorsPerCluster;
    g.clusterBytes = kSectorBytes * hint_.sectorsPerCluster;
    g.recordBytes = kFileRecordBytes;
    g.totalSectors = view_.Size() / kSectorBytes;
    g.mftCluster = hint_.mftSector / perCluster;
    // Stands unless record 1 can be read, passes its check and is named $MFTMirr.
    g.mftMirrorCluster = g.mftCluster;
    std::vector<std::byte> record(kFileRecordBytes);
    const uint64_t recordOne = hint_.mftSector * kSectorBytes + kFileRecordBytes;
    if (view_.Read(recordOne, record).ok && CheckFileRecord(record)) {
      if (const auto mirror = SummarizeMftRecord(ByteView(record)); mirror && mirror->name == "$MFTMirr")
        g.mftMirrorCluster = mirror->firstCluster;
    }
    return true;
  }

  const VolumeView& view_;
  Messages& messages_;
  const NtfsMftHint hint_;
  NtfsVolume volume_;
  FsNode root_;
};

}  // namespace

std::unique_ptr<FsEngine> MakeNtfsEngine(const VolumeView& view, Messages& messages, NtfsMftHint hint) {
  return std::make_unique<NtfsEngine>(view, messages, hint);
}

}  // namespace vellumar
