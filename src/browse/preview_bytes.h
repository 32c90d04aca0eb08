// The first bytes of a file node, as a preview shows them: what the engine delivered, which
// ranges could not be read and which are holes, and where each delivered byte lies on the
// volume. Only the start of the file is read: a fixed amount, more for a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "fs/fs_engine.h"
#include "fs/fs_node.h"

namespace vellumar {

struct FileRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const FileRange&) const = default;
};

// length bytes of the file at fileOffset are stored on the volume at volumeOffset.
struct VolumeRun {
  uint64_t fileOffset = 0;
  uint64_t volumeOffset = 0;
  uint64_t length = 0;
  bool operator==(const VolumeRun&) const = default;
};

enum class ByteState : uint8_t {
  kRead,        // delivered from the volume
  kHole,        // never stored: reads as zero
  kUnreadable,  // stored, but could not be read
};

struct PreviewBytes {
  uint64_t fileSize = 0;
  std::vector<std::byte> bytes;      // the file's first bytes; holes and unreadable bytes hold zeros
  std::vector<FileRange> delivered;  // of bytes, in order, adjacent ranges joined
  std::vector<FileRange> unreadable;
  std::vector<VolumeRun> runs;  // where delivered bytes lie, in file order
  bool stopped = false;         // the stop token asked for it before the end
  std::string failure;          // the engine's reason when it could not read the file as a whole

  bool Whole() const { return bytes.size() == fileSize && !stopped; }
  ByteState StateAt(uint64_t offset) const;
  std::optional<uint64_t> VolumeOffsetOf(uint64_t offset) const;
  uint64_t UnreadableBytes() const;
};

struct PreviewLimits {
  uint64_t first = 64 * 1024;           // bytes read of every file
  uint64_t picture = 8 * 1024 * 1024;  // of a file that starts as a JPEG or PNG picture
};

// Reads the first bytes of a file node through its engine. Bytes the engine reports neither
// delivered nor unreadable are holes, unless the engine failed: then they count as unreadable
// and failure holds its reason. stop is polled at every delivery.
PreviewBytes ReadPreviewBytes(const FsEngine& engine, const FsNode& node, const PreviewLimits& limits = {},
                              std::stop_token stop = {});

}  // namespace vellumar
