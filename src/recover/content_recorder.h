// The report's account of one file as its bytes are written: the byte runs the engine names,
// the unreadable ranges, and the SHA-256 of the output (holes and unreadable ranges hashed
// as the zeros they read as).
#pragma once

#include <cstdint>
#include <span>

#include "core/sha256.h"
#include "recover/written_record.h"

namespace vellumar {

class ContentRecorder {
 public:
  explicit ContentRecorder(WrittenRecord& record) : record_(record) {}

  void FromVolume(uint64_t offset, uint64_t volumeOffset, uint64_t length);
  void Unreadable(uint64_t offset, uint64_t length);
  // Bytes written at offset; deliveries come in increasing offset order. One that goes back
  // leaves the file without a hash rather than with a wrong one.
  void Written(uint64_t offset, std::span<const std::byte> data);
  // The output is size bytes long: the hash is taken over all of them.
  void Finish(uint64_t size);

 private:
  WrittenRecord& record_;
  Sha256 hash_;
  uint64_t hashedTo_ = 0;
  bool inOrder_ = true;
};

}  // namespace vellumar
