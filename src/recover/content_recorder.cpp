/*
 * Builds a file's record as it is written, merging adjoining runs and hashing the output as one
 * stream; Finish comes last, since it closes the hash.
 */
#include "recover/content_recorder.h"

namespace vellumar {

void ContentRecorder::FromVolume(uint64_t offset, uint64_t volumeOffset, uint64_t length) {
  if (length == 0) return;
  auto& runs = record_.runs;
  if (!runs.empty()) {
    ByteRun& last = runs.back();
    // A run that continues in the file but jumps on the volume has to stay separate.
    if (last.fileOffset + last.length == offset && last.volumeOffset + last.length == volumeOffset) {
      last.length += length;
      return;
    }
  }
  runs.push_back({offset, volumeOffset, length});
}

void ContentRecorder::Unreadable(uint64_t offset, uint64_t length) {
  if (length == 0) return;
  auto& ranges = record_.unreadable;
  if (!ranges.empty() && ranges.back().offset + ranges.back().length == offset) {
    ranges.back().length += length;
    return;
  }
  ranges.push_back({offset, length});
}

void ContentRecorder::Written(uint64_t offset, std::span<const std::byte> data) {
  if (!inOrder_) return;
  if (offset < hashedTo_) {
    inOrder_ = false;
    return;
  }
  // With 100 bytes hashed and a write at 150, the 50 skipped bytes go in as zeros first.
  hash_.UpdateZeros(offset - hashedTo_);
  hash_.Update(data);
  hashedTo_ = offset + data.size();
}

void ContentRecorder::Finish(uint64_t size) {
  if (!inOrder_ || hashedTo_ > size) return;
  hash_.UpdateZeros(size - hashedTo_);
  record_.sha256 = hash_.HexDigest();
}

}  // namespace vellumar
