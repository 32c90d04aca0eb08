// What a recovery report says of each file and link a save wrote: where its bytes came from
// on the volume, which of them could not be read, and the hash of what was written.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vellumar {

// File bytes [fileOffset, fileOffset + length) stored at volumeOffset.
struct ByteRun {
  uint64_t fileOffset = 0;
  uint64_t volumeOffset = 0;
  uint64_t length = 0;
};

// File bytes [offset, offset + length) that could not be read (zeros in the output).
struct UnreadableRange {
  uint64_t offset = 0;
  uint64_t length = 0;
};

struct WrittenRecord {
  std::string volumePath;   // the item's path on the volume, as listed
  std::string writtenPath;  // the destination path made
  uint64_t number = 0;      // inode, file-record or first-cluster number
  uint64_t size = 0;
  uint16_t mode = 0;
  bool deleted = false;
  bool symlink = false;
  bool hardLink = false;  // a further name, made as a hard link to the first copy's output
  int64_t accessTime = 0;
  int64_t modifyTime = 0;
  int64_t changeTime = 0;
  std::vector<ByteRun> runs;  // adjacent runs joined
  std::vector<UnreadableRange> unreadable;
  std::string damage;  // why the bytes written are not trusted (metadata failed its check); "" when they are
  std::string sha256;  // of the bytes written; "" for a link and a further name
};

// The records of one recovery; thread-safe, the file workers add at once.
class WrittenRecords {
 public:
  void Add(WrittenRecord record) {
    const std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }
  std::vector<WrittenRecord> Take() {
    const std::lock_guard lock(mutex_);
    return std::move(records_);
  }

 private:
  std::mutex mutex_;
  std::vector<WrittenRecord> records_;
};

}  // namespace vellumar
