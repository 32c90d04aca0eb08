// The engine interface every file system implements: open a volume into a tree of FsNode
// records, the scans it offers, and a reader that delivers one node's bytes to a sink.
// Engines never print, never include Qt and never create output files: the save walk in
// src/recover/ does that for every engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_kind.h"
#include "fs/fs_node.h"
#include "fs/search_findings.h"

namespace vellumar {

// The ways of building a tree. kOpen is the ordinary open; the others are scans.
enum class ScanKind : uint8_t {
  kOpen = 0,
  kLost,       // XFS: unreachable directory blocks and inodes
  kDeleted,    // XFS: freed inodes; FAT: deleted entries
  kFormatted,  // FAT: a formatted volume
  kMft,        // NTFS: sweep of the file records
};

// Receives a file node's bytes from an engine, in increasing offset order. Ranges never
// delivered are holes (they read as zeros) unless reported unreadable.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Bytes of the file at a byte offset of the file. False: stop delivering (stop requested
  // or the destination failed).
  virtual bool Write(uint64_t offset, std::span<const std::byte> data) = 0;
  // A range of the file whose source bytes could not be read (device error, image too short,
  // missing member, extent outside the volume). Its bytes read as zeros in the output.
  virtual void Unreadable(uint64_t offset, uint64_t length) = 0;
  // The length bytes of the file at offset are stored on the volume at volumeOffset (a byte
  // run), told before they are read; stored bytes that are not a plain copy (resident,
  // compressed) are not told. True: the sink does not want them read (it only asks where
  // the bytes lie); the engine neither reads nor delivers them and goes on after them.
  virtual bool FromVolume(uint64_t /*offset*/, uint64_t /*volumeOffset*/, uint64_t /*length*/) { return false; }
};

// The extended attributes of a node in the user namespace, as far as they could be read.
struct NodeAttributes {
  std::vector<std::pair<std::string, std::string>> values;  // name without "user.", value
  std::string unreadable;  // why some could not be read (values holds the rest); empty when all were

  bool operator==(const NodeAttributes&) const = default;
};

// What the delivery of one node came to.
struct NodeReadResult {
  bool ok = true;  // false: nothing useful could be read; reason says why
  std::string reason;
  bool stopped = false;          // the sink asked to stop before the end
  uint64_t unreadableBytes = 0;  // bytes reported through ByteSink::Unreadable
  std::string damage{};  // why the bytes delivered are not trusted (metadata failed its check); empty when they are
  // The node's UserAttributes where the read came by them without reading more; none: ask.
  std::optional<NodeAttributes> attributes{};
};

class FsEngine {
 public:
  virtual ~FsEngine() = default;

  virtual FsKind Kind() const = 0;

  // The scans Build accepts besides kOpen, in the order a menu offers them.
  virtual std::vector<ScanKind> Scans() const = 0;

  // Builds the tree: the ordinary open (kOpen) or one of Scans(). False when nothing could be
  // built; damage met on the way is reported through the engine's Messages and skipped.
  virtual bool Build(ScanKind kind, Progress& progress) = 0;

  // The root of the tree (name ".", a folder). Engines whose scans put items in fixed
  // folders make those folders children of the root.
  virtual FsNode& Root() = 0;
  virtual const FsNode& Root() const = 0;

  // True when the root is a folder of the volume, shown as "." in a folder tree; false when
  // it only gathers the engine's fixed folders, which a folder tree shows at its top.
  virtual bool ShowsRoot() const { return true; }

  // Delivers the bytes of a file node (IsFile(), not a link) to sink, up to node.size.
  // Thread-safe: several saves run at once over one engine.
  virtual NodeReadResult ReadFile(const FsNode& node, ByteSink& sink) const = 0;

  // The target of a link node; nullopt with reason when it cannot be read.
  virtual std::optional<std::string> ReadLinkTarget(const FsNode& node, std::string* reason) const = 0;

  // Where a file node's bytes begin on the volume (the volume offset of its first stored
  // run, in file order), so that a save of many files can read them in the order they lie;
  // nullopt when it has none or it is not known. Reads no file bytes and reports nothing.
  // Thread-safe. The default asks ReadFile through ByteSink::FromVolume.
  virtual std::optional<uint64_t> DataStart(const FsNode& node) const;

  // The length bytes at volumeOffset will be read soon (files of a save in disk order): the
  // volume may start reading them now. A hint; the default ignores it.
  virtual void WillRead(uint64_t /*volumeOffset*/, uint64_t /*length*/) const {}

  // Extended attributes of a node in the user namespace.
  virtual NodeAttributes UserAttributes(const FsNode&) const { return {}; }

  // True when the names of this file system's nodes go through the damaged-name check of the
  // save walk (FixFileName) before they become output names.
  virtual bool NamesNeedFixing() const { return false; }

  // Whether file data follows the file system's allocation table (FAT: "是否以FAT做参考",
  // the default) or is read from consecutive clusters from each file's first. False when the
  // engine has no such choice and reads its own way. Set before reading, not during.
  virtual bool SetUseAllocationTable(bool) { return false; }

  // Ends an operation over the tree (a save): messages the engine held back for counting
  // are reported now. Build ends its own operation.
  virtual void EndOperation() const {}
};

inline std::optional<uint64_t> FsEngine::DataStart(const FsNode& node) const {
  // Takes the position of the first run and refuses every run's bytes; bytes that are no
  // plain run (resident, compressed) end the read at once.
  class Locating : public ByteSink {
   public:
    bool Write(uint64_t, std::span<const std::byte>) override { return false; }
    void Unreadable(uint64_t, uint64_t) override {}
    bool FromVolume(uint64_t, uint64_t volumeOffset, uint64_t) override {
      if (!first) first = volumeOffset;
      return true;
    }
    std::optional<uint64_t> first;
  } sink;
  if (!node.IsFile() || node.IsSymlink() || node.size == 0) return std::nullopt;
  ReadFile(node, sink);
  return sink.first;
}

// The engine for kind over view, or nullptr when this build has none for it. view and
// messages must outlive the engine. findings: what the lost-partition search recorded of a
// volume it inferred (FindingsOf), for the engines whose scans can use it.
std::unique_ptr<FsEngine> MakeEngine(FsKind kind, const VolumeView& view, Messages& messages,
                                     const SearchFindings& findings = {});

// True when this build has an engine for kind.
bool HasEngine(FsKind kind);

// True when a volume window of kind reads the volume as it opens (XFS); FAT windows show
// only the volume until the operator starts a scan.
bool ReadsOnOpen(FsKind kind);

}  // namespace vellumar
