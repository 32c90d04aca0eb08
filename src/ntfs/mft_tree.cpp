#include "ntfs/mft_tree.h"

#include <algorithm>
#include <utility>

#include "ntfs/node_placement.h"
#include "ntfs/ntfs_format.h"
#include "ntfs/ntfs_time.h"

namespace vellumar {

namespace {

FsNode NodeOfName(NtfsVolume& volume, const NtfsFileRecord& decoded, const NtfsFileName& name, uint64_t offset) {
  FsNode node;
  node.name = name.name;
  node.SetNodeType(decoded.nodeType);
  node.number = decoded.recordNumber;
  node.size = node.IsFile() ? decoded.realSize : 0;
  NtfsNodeInfo info;
  info.parentNumber = static_cast<uint32_t>(name.parentReference);
  info.recordOffset = offset;
  if (decoded.hasStandardInformation) {
    node.changeTime = NtfsTimeToUnix(decoded.standardTimes[0]);
    node.modifyTime = NtfsTimeToUnix(decoded.standardTimes[1]);
    node.accessTime = NtfsTimeToUnix(decoded.standardTimes[3]);
  }
  node.handle = volume.AddInfo(info);
  return node;
}

}  // namespace

void ResetNtfsTree(NtfsVolume& volume, FsNode& root, uint64_t expectedRecords) {
  volume.recordIndex.clear();
  volume.secondaryIndex.clear();
  volume.carvedIndex.clear();
  volume.mftRecordIndex.clear();
  volume.mftDuplicateIndex.clear();
  volume.nodeInfo.clear();
  volume.listedNodes.clear();
  // Reserving is only a head start: never more than a few million entries on a claim.
  const std::size_t expected = static_cast<std::size_t>(std::min<uint64_t>(expectedRecords, uint64_t{1} << 22));
  volume.recordIndex.reserve(expected);
  volume.mftRecordIndex.reserve(expected);
  volume.nodeInfo.reserve(expected);
  root.children.clear();
  root.name = ".";
  root.SetNodeType(node_type::kFolder);
  root.number = kNtfsRootFolderNumber;
  root.handle = volume.AddInfo({});
  volume.rootFolder = &PutIntoFolder(
      root, MakeFolder(volume, kNtfsRootFolderName, kNtfsRootFolderNumber, kNtfsRootFolderNumber, node_type::kFolder));
  root.children.push_back(
      MakeFolder(volume, kNtfsOrphanFolderName, kNtfsOrphanFolderNumber, kNtfsOrphanFolderNumber, node_type::kFolder));
  volume.orphanFolder = &root.children.back();
  root.children.push_back(
      MakeFolder(volume, kNtfsExtraFolderName, kNtfsExtraFolderNumber, kNtfsExtraFolderNumber, node_type::kFolder));
  volume.extraFolder = &root.children.back();
  volume.orphanFolder->parent = &root;
  volume.extraFolder->parent = &root;
  volume.recordIndex.emplace(kNtfsRootFolderNumber, volume.rootFolder);
  volume.recordIndex.emplace(kNtfsExtraFolderNumber, volume.extraFolder);
  volume.recordIndex.emplace(kNtfsOrphanFolderNumber, volume.orphanFolder);
}

TreeRecord DecodeTreeRecord(uint64_t offset, ByteView record) {
  TreeRecord out;
  out.offset = offset;
  out.number = record.U32Le(ntfs::kRecordNumber);
  out.makesNodes = out.number >= ntfs::kFirstUserRecord &&
                   NodeTypeOfRecordFlags(record.U16Le(ntfs::kRecordFlags)) != node_type::kUnknown &&
                   DecodeFileRecord(record, out.number, out.decoded, false) && out.decoded.Chosen() != nullptr;
  return out;
}

void TakeTreeRecord(NtfsVolume& volume, const TreeRecord& record) {
  const uint32_t n = record.number;
  if (n < ntfs::kFirstUserRecord) return;
  if (!volume.mftRecordIndex.emplace(n, record.offset).second) volume.mftDuplicateIndex.emplace(n, record.offset);
  if (!record.makesNodes) return;
  const NtfsFileRecord& decoded = record.decoded;
  for (std::size_t i = 0; i < decoded.names.size(); ++i) {
    const NtfsFileName& name = decoded.names[i];
    const bool chosen = static_cast<int>(i) == decoded.chosenName;
    if (!chosen && name.nameSpace == ntfs::kNameSpaceDos) continue;
    const uint32_t parent = static_cast<uint32_t>(name.parentReference);
    if (parent == 0) continue;
    FsNode& placed = PlaceNode(volume, NodeOfName(volume, decoded, name, record.offset), n, parent);
    if (!decoded.extensionReferences.empty() || !decoded.attributeListRuns.empty()) {
      volume.listedNodes.push_back(&placed);
    }
  }
}

void TakeFileRecord(NtfsVolume& volume, uint64_t offset, ByteView record) {
  TakeTreeRecord(volume, DecodeTreeRecord(offset, record));
}

void CompleteListedSizes(const VolumeView& view, NtfsVolume& volume) {
  const RecordLocator locate =
      volume.mftRunsKnown ? LocateByRuns(volume.geometry, volume.mftRuns) : LocateByIndex(volume.mftRecordIndex);
  for (FsNode* node : volume.listedNodes) {
    NtfsFileRecord whole;
    if (node->IsFile() && ReadFileRecordAt(view, volume.geometry, volume.Info(*node).recordOffset,
                                           static_cast<uint32_t>(node->number), locate, whole)) {
      node->size = whole.realSize;
    }
  }
}

void RehomeParkedNodes(NtfsVolume& volume) {
  FsNode& root = *volume.rootFolder;
  for (auto it = root.children.begin(); it != root.children.end();) {
    const auto at = it++;
    FsNode& y = *at;
    const uint32_t p = volume.Info(y).parentNumber;
    if (p == kNtfsRootFolderNumber) continue;
    FsNode* target = nullptr;
    const auto found = volume.recordIndex.find(p);
    if (found != volume.recordIndex.end()) {
      target = found->second->IsFolder() ? found->second : FirstSecondaryFolder(volume, p);
    }
    // A folder that lies inside y (a loop of parent references) cannot take it.
    if (target != nullptr && IsInSubtree(*target, y)) target = nullptr;
    if (target == nullptr) {
      target = &AddPlaceholder(volume, p);
      RegisterNode(volume, p, *target);
    }
    MoveIntoFolder(root, at, *target);
  }
}

}  // namespace vellumar
