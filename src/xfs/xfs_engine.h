// The XFS engine behind the neutral interface: the open and the lost-file scan build the tree
// of CXfsVolume; files are delivered extent by extent, links by their targets.
#pragma once

#include "fs/fs_engine.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

class XfsEngine : public FsEngine {
 public:
  // view and messages must outlive the engine.
  XfsEngine(const VolumeView& view, Messages& messages) : view_(view), volume_(messages) {}

  FsKind Kind() const override { return FsKind::kXfs; }
  std::vector<ScanKind> Scans() const override { return {ScanKind::kLost, ScanKind::kDeleted}; }
  // kOpen: superblock (or a copy), root inode, the whole tree. kLost: the lost-file scan over
  // the superblock of the open (which runs first when it has not yet). kDeleted: the open's
  // tree with the deleted files and folders added.
  bool Build(ScanKind kind, Progress& progress) override;
  FsNode& Root() override { return volume_.rootNode; }
  const FsNode& Root() const override { return volume_.rootNode; }
  // Extents at their file offsets below node.size; holes and unwritten extents are not
  // delivered; a range whose read failed, came back short or missing, or whose extent lies
  // outside the volume is reported unreadable. A deleted file delivers the extents the scan
  // found free; its blocks in use by another are reported unreadable.
  NodeReadResult ReadFile(const FsNode& node, ByteSink& sink) const override;
  // The first extent in file order of an extent-list map (or of a deleted file's kept map);
  // nullopt for a block-map btree, whose walk may report damage.
  std::optional<uint64_t> DataStart(const FsNode& node) const override;
  void WillRead(uint64_t volumeOffset, uint64_t length) const override { view_.WillRead(volumeOffset, length); }
  std::optional<std::string> ReadLinkTarget(const FsNode& node, std::string* reason) const override;
  // The user attributes of the attribute fork, in whatever form (src/xfs/attributes.cpp).
  NodeAttributes UserAttributes(const FsNode& node) const override;
  void EndOperation() const override { volume_.FlushMessages(); }

  CXfsVolume& Volume() { return volume_; }
  const CXfsVolume& Volume() const { return volume_; }

 private:
  const VolumeView& view_;
  CXfsVolume volume_;
  bool openTried_ = false;
};

}  // namespace vellumar
