/*
 * Walks buffers of 32-byte directory entries and builds tree nodes from the files and folders in
 * them, live or deleted. Walk classifies an entry by its attributes, joins a long-name run to its
 * short entry and hands the result to AddFile, LiveFolder or DeletedFolder. The folder methods
 * read a folder's cluster and walk it in turn, so control is recursive. The visited set, depth and
 * directory count sit in the ParseContext and span the nested walks, while a stop request is
 * latched in the Walker and unwinds them.
 */
#include "fat/directory_parser.h"

#include <optional>
#include <string>
#include <vector>

#include "fat/fat_format.h"

namespace vellumar::fat {

namespace {

// Folders nest at most this deep; deeper entries keep their nodes but are not walked.
constexpr int kMaxDepth = 512;

enum class AttributeClass { kFile, kFolder, kLongName, kSkipped, kLabel, kOther };

// Compares exact values instead of testing bits: 0x20 (32) falls in the file range and 0x10 (16)
// in the folder range, while 255 matches no case and becomes kOther, which ends the walk when it
// is the class of the entry being read.
AttributeClass ClassOf(uint8_t a) {
  if (a <= 7 || (a >= 32 && a <= 39)) return AttributeClass::kFile;
  if ((a >= 16 && a <= 23) || a == 48 || a == 50 || a == 52 || a == 54) return AttributeClass::kFolder;
  if (a == long_entry::kAttributes) return AttributeClass::kLongName;
  if (a == 63 || a == 64) return AttributeClass::kSkipped;
  if (a == 8 || a == 40) return AttributeClass::kLabel;
  return AttributeClass::kOther;
}

bool AllZero(ByteView bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes.U8(i) != 0) return false;
  }
  return true;
}

// "." or ".." padded with spaces.
bool IsDotEntry(ByteView e) { return e.Matches(0, ".          ") || e.Matches(0, "..         "); }

// A folder's first cluster opens with its own "." entry and, 32 bytes on, the ".." entry of its
// parent. Only the leading dots are tested, so callers that need more also compare the cluster
// words.
bool BeginsFolder(ByteView cluster) { return cluster.U8(0) == '.' && cluster.Matches(32, ".."); }

struct Rules {
  bool fat32;
  bool withFat;
};

enum class Flow { kGoOn, kEndBuffer, kStop };

class Walker {
 public:
  Walker(ParseContext& context, Rules rules) : c_(context), rules_(rules) {}

  // Returns the offset of the entry or long-name run that ended the reading, or else the length in
  // whole entries; 100 bytes give a length of 96. A buffer that starts with a dot is taken to hold
  // "." and ".." first, so reading begins at 64.
  std::size_t Walk(ByteView b, uint64_t bufferOffset, FsNode& parent) {
    const std::size_t length = b.size() / entry::kSize * entry::kSize;
    std::size_t off = b.U8(0) == '.' ? 64 : 0;
    while (off + entry::kSize <= length) {
      const ByteView e = b.Sub(off, entry::kSize);
      if (AllZero(e, 16)) return off;
      const uint8_t first = e.U8(0);
      const AttributeClass k = ClassOf(e.U8(entry::kAttributes));
      if (IsDotEntry(e)) {
        off += entry::kSize;
        continue;
      }
      // An unknown buffer offset must stay kNoEntry, as adding off would turn it into a number
      // that looks like a real position.
      const uint64_t entryOffset = bufferOffset == kNoEntry ? kNoEntry : bufferOffset + off;
      Flow flow = Flow::kGoOn;
      std::size_t next = off + entry::kSize;
      if (first == entry::kDeletedMark) {
        if (k == AttributeClass::kFile) {
          AddFile(parent, e, ShortFileName(e, c_.names), node_type::kDeletedFile, entryOffset);
        } else if (k == AttributeClass::kFolder) {
          flow = DeletedFolder(parent, e, ShortFolderName(e, c_.names), true, entryOffset);
        } else if (k == AttributeClass::kLongName) {
          // Deletion overwrites the sequence byte with 0xE5, so the entry count is gone and the
          // run is measured by its attributes instead. The entry at off is itself a long-name one,
          // so runEnd ends up past off and the walk advances.
          std::size_t runEnd = off;
          while (runEnd + entry::kSize <= length && b.U8(runEnd + entry::kAttributes) == long_entry::kAttributes &&
                 (runEnd - off) / entry::kSize < long_entry::kMaxEntries)
            runEnd += entry::kSize;
          if (runEnd + entry::kSize > length) return length;
          const ByteView s = b.Sub(runEnd, entry::kSize);
          if (s.U8(0) != entry::kDeletedMark) {
            off = runEnd;  // the run belongs to no deleted entry; read what follows it
            continue;
          }
          std::string name = AssembleLongName(b.Sub(off, runEnd - off), (runEnd - off) / entry::kSize);
          const AttributeClass sk = ClassOf(s.U8(entry::kAttributes));
          const uint64_t shortOffset = bufferOffset == kNoEntry ? kNoEntry : bufferOffset + runEnd;
          if (sk == AttributeClass::kFile) {
            if (name.empty()) name = ShortFileName(s, c_.names);
            AddFile(parent, s, std::move(name), node_type::kDeletedFile, shortOffset);
          } else if (sk == AttributeClass::kFolder) {
            if (name.empty()) name = ShortFolderName(s, c_.names);
            flow = DeletedFolder(parent, s, std::move(name), false, shortOffset);
          }
          next = runEnd + entry::kSize;
        } else {
          return off;
        }
      } else if (first == 0) {
        return off;  // end of the folder
      } else if (k == AttributeClass::kFile) {
        // No first cluster: an empty file when its size is 0 too, else no file at all.
        if (e.U16Le(entry::kClusterHigh) != 0 || e.U16Le(entry::kClusterLow) != 0 || e.U32Le(entry::kSize32) == 0)
          AddFile(parent, e, ShortFileName(e, c_.names), node_type::kFile, entryOffset);
      } else if (k == AttributeClass::kFolder) {
        flow = LiveFolder(parent, e, ShortFolderName(e, c_.names), true, entryOffset);
      } else if (k == AttributeClass::kLongName) {
        // The low six bits of the sequence byte give the run's length: 0x43 means 3 entries, so
        // the short entry lies 3 * 32 = 96 bytes after off. An entry without the 0x40 bit does not
        // start a run and is stepped over alone.
        const std::size_t count = first & long_entry::kCountMask;
        const std::size_t shortAt = off + count * entry::kSize;
        if (!(first & long_entry::kFirstOnDisk) || count == 0 || count > long_entry::kMaxEntries) {
          off = next;
          continue;
        }
        if (shortAt + entry::kSize > length) return length;
        const ByteView s = b.Sub(shortAt, entry::kSize);
        if (!RunMatches(b, off, count, s)) {
          off = next;  // a damaged or stale run: its short entry is read by its short name
          continue;
        }
        std::string name = AssembleLongName(b.Sub(off, count * entry::kSize), count);
        const AttributeClass sk = ClassOf(s.U8(entry::kAttributes));
        const uint64_t shortOffset = bufferOffset == kNoEntry ? kNoEntry : bufferOffset + shortAt;
        if (sk == AttributeClass::kFile) {
          if (name.empty()) name = ShortFileName(s, c_.names);
          AddFile(parent, s, std::move(name), node_type::kFile, shortOffset);
        } else if (sk == AttributeClass::kFolder) {
          if (name.empty()) name = ShortFolderName(s, c_.names);
          flow = LiveFolder(parent, s, std::move(name), false, shortOffset);
        }
        next = shortAt + entry::kSize;
      } else if (k == AttributeClass::kSkipped || (k == AttributeClass::kLabel && rules_.withFat)) {
        // skipped
      } else {
        return off;
      }
      if (flow == Flow::kStop || stopped_) return off;
      if (flow == Flow::kEndBuffer) return off;
      off = next;
    }
    return length;
  }

  bool stopped() const { return stopped_; }

 private:
  // The run of count long-name entries at off belongs to the short entry s.
  static bool RunMatches(ByteView b, std::size_t off, std::size_t count, ByteView s) {
    const AttributeClass sk = ClassOf(s.U8(entry::kAttributes));
    if (sk == AttributeClass::kLongName || s.U8(0) == entry::kDeletedMark || s.U8(0) == 0) return false;
    // Each long-name entry repeats the checksum of the short name it was written for. One mismatch
    // rejects the whole run, which keeps an old long name off a newer short entry.
    const uint8_t checksum = ShortNameChecksum(s);
    for (std::size_t i = 0; i < count; ++i) {
      const ByteView e = b.Sub(off + i * entry::kSize, entry::kSize);
      if (e.U8(entry::kAttributes) != long_entry::kAttributes || e.U8(long_entry::kChecksum) != checksum) return false;
    }
    return true;
  }

  // On FAT16 the high word is left out of the cluster number. On FAT32 a high word of 1 and a low
  // word of 5 give 0x00010005, cluster 65541.
  uint32_t ClusterOf(ByteView e) const {
    const uint32_t high = rules_.fat32 ? e.U16Le(entry::kClusterHigh) : 0;
    return (high << 16) | e.U16Le(entry::kClusterLow);
  }

  static FatNode RecordOf(ByteView e, uint8_t type, uint32_t cluster, uint64_t entryOffset) {
    FatNode record;
    record.flags = type;
    record.creationTime = e.U16Le(entry::kCreationTime);
    record.creationDate = e.U16Le(entry::kCreationDate);
    record.modificationTime = e.U16Le(entry::kModificationTime);
    record.modificationDate = e.U16Le(entry::kModificationDate);
    record.size = e.U32Le(entry::kSize32);
    record.firstCluster = cluster;
    record.dataCluster = cluster;
    record.entryOffset = entryOffset;
    record.origin = FatOrigin::kEntry;
    return record;
  }

  void AddFile(FsNode& parent, ByteView e, std::string name, uint8_t type, uint64_t entryOffset) {
    FatNode record = RecordOf(e, type, ClusterOf(e), entryOffset);
    // Deletion frees a file's FAT entries, so only a live file may follow its chain.
    // FatEngine::ReadFile tests this flag.
    record.followChain = c_.followChainOnRead && type == node_type::kFile;
    c_.tree.Add(parent, record, std::move(name));
  }

  // Latches the stop, because a nested Walk returns only an offset; each level above then sees
  // stopped_ and returns too.
  bool Count() {
    if (CountDirectory(c_)) stopped_ = true;
    return stopped_;
  }

  // Walks one directory cluster below node, one level deeper.
  void WalkCluster(const std::vector<std::byte>& bytes, uint32_t cluster, FsNode& node) {
    if (c_.depth >= kMaxDepth) return;
    ++c_.depth;
    Walk(ByteView(bytes), c_.geometry.ClusterOffset(cluster), node);
    --c_.depth;
  }

  // The cluster of a deleted folder whose entry kept only the low cluster word reliably.
  std::optional<std::pair<uint32_t, std::vector<std::byte>>> FindDeletedFolder(const FsNode& parent, ByteView e,
                                                                               bool skipVisited) {
    const uint16_t low = e.U16Le(entry::kClusterLow);
    const uint16_t high = rules_.fat32 ? e.U16Le(entry::kClusterHigh) : 0;
    // A nonzero high word is taken as it stands and leaves one candidate. Otherwise the high words
    // are tried upwards from 0: with a low word of 5 and a limit of 2, the clusters are 5, 65541
    // and 131077, and the first that fits is returned.
    const bool exact = rules_.fat32 && high != 0;
    const uint64_t rootCluster = rules_.fat32 ? (c_.geometry.rootCluster ? c_.geometry.rootCluster : 2) : 0;
    const uint32_t highest = exact ? high : c_.geometry.HighWordLimit();
    for (uint32_t h = exact ? high : 0; h <= highest && h <= 0xFFFF; ++h) {
      const uint32_t candidate = (h << 16) | low;
      if (!c_.geometry.Usable(candidate)) continue;
      if (skipVisited && c_.visited.count(candidate)) continue;
      std::vector<std::byte> bytes = ReadCluster(c_.view, c_.geometry, candidate);
      const ByteView v(bytes);
      if (!BeginsFolder(v) || v.U16Le(entry::kClusterLow) != low) continue;
      const uint32_t dotdot = (uint32_t{v.U16Le(32 + entry::kClusterHigh)} << 16) | v.U16Le(32 + entry::kClusterLow);
      // With a guessed high word the parent has to agree as well, so ".." must name it. The value
      // 0 passes because it stands for the root in FAT folders, and directly below the root no
      // comparison is made.
      if (exact || parent.number == rootCluster || dotdot == 0 || dotdot == parent.number)
        return std::make_pair(candidate, std::move(bytes));
    }
    return std::nullopt;
  }

  Flow DeletedFolder(FsNode& parent, ByteView e, std::string name, bool shortName, uint64_t entryOffset) {
    // Without the FAT, a folder with a long name may match a cluster that was already walked. It
    // then gets its node here, but fresh is false and the walk is not repeated.
    auto found = FindDeletedFolder(parent, e, rules_.withFat || shortName);
    if (!found) return Flow::kGoOn;
    const auto& [cluster, bytes] = *found;
    const bool fresh = c_.visited.insert(cluster).second;
    FatNode record = RecordOf(e, node_type::kDeletedFolder, cluster, entryOffset);
    if (!shortName) {  // the ".." entry of the folder's cluster keeps its times
      const ByteView dotdot = ByteView(bytes).Sub(32, entry::kSize);
      record.creationTime = dotdot.U16Le(entry::kCreationTime);
      record.creationDate = dotdot.U16Le(entry::kCreationDate);
      record.modificationTime = dotdot.U16Le(entry::kModificationTime);
      record.modificationDate = dotdot.U16Le(entry::kModificationDate);
      record.size = dotdot.U32Le(entry::kSize32);
    }
    // More nodes are added while this reference, and parent in the calling Walk, are still in use,
    // so the tree must keep its nodes in place as it grows.
    FsNode& node = c_.tree.Add(parent, record, std::move(name));
    if (Count()) return Flow::kStop;
    if (fresh) WalkCluster(bytes, cluster, node);
    return stopped_ ? Flow::kStop : Flow::kGoOn;
  }

  // With the FAT, the node is added at once and Descend follows the chain. Without it, the first
  // cluster's content matters: a folder with a long name gets a node only if that cluster begins
  // like a folder, one with a short name even if it does not.
  Flow LiveFolder(FsNode& parent, ByteView e, std::string name, bool shortName, uint64_t entryOffset) {
    const uint32_t first = ClusterOf(e);
    const FatNode record = RecordOf(e, node_type::kFolder, first, entryOffset);
    if (rules_.withFat) {
      FsNode& node = c_.tree.Add(parent, record, std::move(name));
      return Descend(node, first, parent);
    }
    if (first == parent.number) return Flow::kGoOn;
    if (first >= c_.geometry.clusterLimit) return Flow::kEndBuffer;
    FsNode* node = shortName ? &c_.tree.Add(parent, record, name) : nullptr;
    if (first < kFirstDataCluster) return Flow::kGoOn;
    const std::vector<std::byte> bytes = ReadCluster(c_.view, c_.geometry, first);
    const ByteView v(bytes);
    if (!BeginsFolder(v)) return Flow::kGoOn;
    if (!node) node = &c_.tree.Add(parent, record, std::move(name));
    const bool fresh = c_.visited.insert(first).second;
    if (Count()) return Flow::kStop;
    // The node and the count stand either way, but the cluster is walked only if its "." entry
    // names the cluster itself.
    const uint32_t dot = (uint32_t{v.U16Le(entry::kClusterHigh)} << 16) | v.U16Le(entry::kClusterLow);
    if (fresh && dot == first) WalkCluster(bytes, first, *node);
    return stopped_ ? Flow::kStop : Flow::kGoOn;
  }

  // Follows a live folder's chain through the FAT; each cluster is walked once per scan, so
  // a chain that loops ends where it repeats and a folder pointing back at an ancestor keeps
  // its node but is not walked.
  Flow Descend(FsNode& node, uint32_t first, const FsNode& parent) {
    // Ends at a number below 2, at the parent's own cluster or at one the geometry rejects. Each
    // cluster read is counted, so a folder of three new clusters adds three to directoryCount.
    uint32_t m = first;
    while (m > 1 && m != parent.number && c_.geometry.Usable(m)) {
      if (!c_.visited.insert(m).second) break;
      const std::vector<std::byte> bytes = ReadCluster(c_.view, c_.geometry, m);
      // Only a folder's first cluster carries the dot entries, so later ones must not be tested
      // for them.
      if (m == first && rules_.fat32 && !BeginsFolder(ByteView(bytes))) break;
      if (Count()) return Flow::kStop;
      WalkCluster(bytes, m, node);
      if (stopped_) return Flow::kStop;
      m = c_.table ? c_.table->Next(m) : 0;
    }
    return Flow::kGoOn;
  }

  ParseContext& c_;
  Rules rules_;
  bool stopped_ = false;
};

std::size_t Parse(ParseContext& context, Rules rules, std::span<const std::byte> buffer, uint64_t offset,
                  FsNode& parent) {
  Walker walker(context, rules);
  return walker.Walk(ByteView(buffer), offset, parent);
}

}  // namespace

// The buffer starts as zeros and stays so for a cluster outside the usable range. Zeros fail
// BeginsFolder and end a Walk at once, so the callers here need no separate error check.
std::vector<std::byte> ReadCluster(const VolumeView& view, const FatGeometry& geometry, uint32_t cluster) {
  std::vector<std::byte> bytes(geometry.ClusterBytes());
  if (geometry.Usable(cluster)) view.Read(geometry.ClusterOffset(cluster), bytes);
  return bytes;
}

bool CountDirectory(ParseContext& context) {
  ++context.directoryCount;
  context.progress.SetStatus(MessageText::Format("%1 项被找到", context.directoryCount));
  context.progress.Step();
  return context.progress.StopRequested();
}

// The braces set fat32, then withFat. The loose variants pass false for the second, which keeps
// them away from context.table.
std::size_t ParseFat32Directory(ParseContext& context, std::span<const std::byte> buffer, uint64_t offset,
                                FsNode& parent) {
  return Parse(context, {true, true}, buffer, offset, parent);
}
std::size_t ParseFat32LooseDirectory(ParseContext& context, std::span<const std::byte> buffer, uint64_t offset,
                                     FsNode& parent) {
  return Parse(context, {true, false}, buffer, offset, parent);
}
std::size_t ParseFat16Directory(ParseContext& context, std::span<const std::byte> buffer, uint64_t offset,
                                FsNode& parent) {
  return Parse(context, {false, true}, buffer, offset, parent);
}
std::size_t ParseFat16LooseDirectory(ParseContext& context, std::span<const std::byte> buffer, uint64_t offset,
                                     FsNode& parent) {
  return Parse(context, {false, false}, buffer, offset, parent);
}

}  // namespace vellumar::fat
