// The FAT state of one node of a FAT volume's tree. The tree itself is made of neutral FsNode
// records; each FsNode's handle is the index of its FatNode in the engine's record list and
// its number is the first cluster.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs_node.h"

namespace vellumar::fat {

// How a node came to be, which decides how its bytes are found again.
enum class FatOrigin : uint8_t {
  kFixed,        // "根目录", "零散目录", "扩展目录"
  kEntry,        // a directory entry (live or deleted)
  kFolderStart,  // a folder start found by the formatted scan, named by its cluster
  kCarved,       // a picture or document start found by the deleted scan
};

inline constexpr uint64_t kNoEntry = UINT64_MAX;

struct FatNode {
  uint8_t flags = 0;  // node type (the check state lives in the FsNode)
  uint16_t creationTime = 0;
  uint16_t creationDate = 0;
  uint16_t modificationTime = 0;
  uint16_t modificationDate = 0;
  uint32_t size = 0;
  uint32_t firstCluster = 0;
  uint64_t entryOffset = kNoEntry;  // byte offset of its short entry in the volume
  FatOrigin origin = FatOrigin::kEntry;
  uint32_t dataCluster = 0;  // where its bytes start (a deleted picture or document: the candidate chosen)
  bool dataFound = true;     // false: no candidate cluster holds the start of its bytes
  bool followChain = false;  // its bytes follow the FAT chain from dataCluster (live entry, FAT loaded)
  FsNode* node = nullptr;    // null once its part of the tree was rebuilt
};

// Seconds since 1970 of a FAT date and time word (local time taken as UTC); 0 for date 0
// or a date without month or day.
int64_t FatTimeToSeconds(uint16_t date, uint16_t time);

// A FAT date word for a time in seconds since 1970.
uint16_t FatDateOf(int64_t seconds);

// The text after the last '.' of a name, lower-cased; the whole name when it has no '.', and
// empty when its only '.' is the first character.
std::string FatExtension(const std::string& name);

}  // namespace vellumar::fat
