// The state of one opened NTFS volume: its geometry, the MFT's runs, the fixed folders and
// the indexes through which nodes and records are found again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fs/fs_node.h"
#include "ntfs/boot_sector.h"
#include "ntfs/data_runs.h"
#include "ntfs/file_record_reader.h"

namespace vellumar {

// What the engine keeps for each node beside the neutral record; FsNode::handle is its index
// in NtfsVolume::nodeInfo.
struct NtfsNodeInfo {
  uint32_t parentNumber = 0;  // record number of the parent folder
  uint64_t recordOffset = 0;  // byte offset in the volume of the record the node came from
  bool carved = false;        // a file found by its signature: data contiguous from dataOffset
  uint64_t dataOffset = 0;
};

// Names and numbers of the fixed folders.
inline constexpr const char* kNtfsRootFolderName = "根目录";
inline constexpr const char* kNtfsOrphanFolderName = "零散目录";
inline constexpr const char* kNtfsExtraFolderName = "扩展目录";
inline constexpr uint32_t kNtfsRootFolderNumber = 5;
inline constexpr uint32_t kNtfsExtraFolderNumber = 1;
inline constexpr uint32_t kNtfsOrphanFolderNumber = 2;

struct NtfsVolume {
  NtfsGeometry geometry;
  bool geometryKnown = false;    // from a boot sector or the search's hint; false: defaults stand in
  bool mftRunsKnown = false;     // records are located through mftRuns, else mftRecordIndex
  std::vector<DataRun> mftRuns;  // $MFT's data runs, in VCN order
  uint64_t mftBytes = 0;         // $MFT's data size

  FsNode* rootFolder = nullptr;    // "根目录"
  FsNode* orphanFolder = nullptr;  // "零散目录"
  FsNode* extraFolder = nullptr;   // "扩展目录"

  std::unordered_map<uint32_t, FsNode*> recordIndex;    // the first node registered per number
  std::multimap<uint32_t, FsNode*> secondaryIndex;      // further nodes and placeholders
  std::map<uint32_t, FsNode*> carvedIndex;              // carved files by their first sector
  RecordOffsetIndex mftRecordIndex;                     // record number → byte offset where first found
  std::multimap<uint32_t, uint64_t> mftDuplicateIndex;  // further copies, in the order found

  std::vector<NtfsNodeInfo> nodeInfo;
  // Nodes of records with an attribute list: their sizes may lie in extension records.
  std::vector<FsNode*> listedNodes;

  // A node's engine record; nodes the engine did not make get an empty one.
  const NtfsNodeInfo& Info(const FsNode& node) const {
    static const NtfsNodeInfo kNone;
    return node.handle < nodeInfo.size() ? nodeInfo[node.handle] : kNone;
  }
  // Keeps info for a new node and returns the node's handle.
  uint64_t AddInfo(const NtfsNodeInfo& info) {
    nodeInfo.push_back(info);
    return nodeInfo.size() - 1;
  }
};

}  // namespace vellumar
