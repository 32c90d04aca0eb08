// The save walk of every engine: copies a node (a file, a link, or a folder with everything
// below it) out of a volume into a destination folder, byte-exact; the engine delivers the
// bytes, the walk makes the folders, files and links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/progress.h"
#include "fs/fs_engine.h"
#include "fs/fs_node.h"
#include "recover/batch_byte_counter.h"
#include "recover/hard_links.h"
#include "recover/written_record.h"

namespace vellumar {

class FileWorkers;

// The order in which a save reads the files it meets.
enum class ReadOrder : uint8_t {
  kDisk,  // in batches, each sorted by where its files' bytes begin on the volume
  kTree,  // as the walk meets them
};

// One item that could not be written.
struct ItemFailure {
  std::string path;  // the item's label or the destination path meant
  std::string reason;
};

// An item written with ranges whose source bytes could not be read (zeros in the output),
// whose bytes rest on metadata that failed its check, or whose extended attributes could not
// all be read (those read were kept).
struct DamagedFile {
  std::string path;  // the destination path written
  uint64_t unreadableBytes = 0;
  std::string unreadableAttributes;  // why not all attributes were read; empty when they were
  std::string damage{};              // why the bytes written are not trusted; empty when they are
};

// What a save gives the items it writes besides their bytes, where a stop may cut, and the
// order it reads the files in.
struct SaveRules {
  bool keepModeAndTimes = true;  // each item gets its node's permission bits and times
  bool cutOnStop = false;        // batch mode too: a stop cuts the running files off
  ReadOrder order = ReadOrder::kDisk;  // the order the files are read in
};

// What one SaveNode call wrote.
struct SaveTally {
  uint64_t files = 0;    // files and links written (damaged ones included)
  uint64_t folders = 0;  // folders made (or found there already) below the destination folder
  uint64_t bytes = 0;    // bytes of those files (a link: its target's length)
  std::vector<DamagedFile> damaged;
  uint64_t attributesRefused = 0;  // items whose extended attributes the destination refused
  std::string attributesReason;    // why, for the first of them
};

// Writes node under destinationFolder (no trailing "/"); the root (the node without parent)
// writes its children straight into it. Every disk name is joined through SafeComponent;
// folders are created, links are made as links (a small file holding the target where the
// destination refuses links). Each item keeps its node's permission bits and times (unless
// rules say not to), and its user-namespace extended attributes, where the destination
// supports them. A file not written whole is cut where its written bytes end, or removed,
// and listed. batchStep is the number of bytes per progress step in batch mode, counted in
// counter; 0 means single-file mode (range and position per file, a stop cuts the running
// file off, as rules.cutOnStop asks in batch mode too). Returns false when
// anything could not be written whole (a damaged file too) or the stop was requested; each
// item not written is appended to failures when given, with its reason; what was written is
// added to tally when given. With workers, the walk makes the folders and hands the files to
// them (several copied at once); without, it copies each file itself. With links, a further
// name of a hard-linked file already written in the same save becomes a hard link to it.
// With records, every file and link written (damaged ones too) is recorded for the report.
// order: the files the walk meets are read in disk order (the default) or in tree order.
bool SaveNode(const FsEngine& engine, const FsNode& node, const std::string& destinationFolder, Progress& progress,
              int32_t batchStep, BatchByteCounter* counter = nullptr, std::vector<ItemFailure>* failures = nullptr,
              SaveTally* tally = nullptr, FileWorkers* workers = nullptr, HardLinks* links = nullptr,
              WrittenRecords* records = nullptr, const SaveRules& rules = {});

}  // namespace vellumar
