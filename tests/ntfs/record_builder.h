// Hand-built NTFS file records for edge cases no tool produces on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vellumar::test {

inline void PutLe(std::vector<std::byte>& b, std::size_t off, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b[off + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

// A file record of recordBytes: "FILE", the update-sequence array at 0x30, its number at 44,
// attributes from 0x38. Finish() applies the fix-up as NTFS writes it.
class RecordBuilder {
 public:
  RecordBuilder(uint32_t number, uint16_t flags, std::size_t recordBytes = 1024) : bytes_(recordBytes) {
    std::memcpy(bytes_.data(), "FILE", 4);
    PutLe(bytes_, 4, 0x30, 2);
    PutLe(bytes_, 6, 1 + recordBytes / 512, 2);
    PutLe(bytes_, 20, kFirst, 2);
    PutLe(bytes_, 22, flags, 2);
    PutLe(bytes_, 28, recordBytes, 4);
    PutLe(bytes_, 44, number, 4);
    end_ = kFirst;
  }

  RecordBuilder& StandardInformation(uint64_t created, uint64_t modified = 0) {
    std::vector<std::byte> v(48);
    PutLe(v, 0, created, 8);
    PutLe(v, 8, modified, 8);
    return Resident(0x10, v);
  }

  RecordBuilder& FileName(uint64_t parent, const std::string& ascii, uint8_t nameSpace, uint64_t size = 0,
                          uint64_t created = 1) {
    std::vector<std::byte> v(66 + 2 * ascii.size());
    PutLe(v, 0, parent, 8);
    PutLe(v, 8, created, 8);
    PutLe(v, 48, size, 8);
    v[64] = static_cast<std::byte>(ascii.size());
    v[65] = static_cast<std::byte>(nameSpace);
    for (std::size_t i = 0; i < ascii.size(); ++i) v[66 + 2 * i] = static_cast<std::byte>(ascii[i]);
    return Resident(0x30, v);
  }

  RecordBuilder& ResidentData(const std::string& value) {
    std::vector<std::byte> v(value.size());
    std::memcpy(v.data(), value.data(), value.size());
    return Resident(0x80, v);
  }

  RecordBuilder& NonResidentData(const std::vector<uint8_t>& runs, uint64_t dataSize, uint16_t flags = 0,
                                 uint8_t unitLog2 = 0) {
    const std::size_t length = Align(0x48 + runs.size() + 1);
    Header(0x80, length, 1);
    PutLe(bytes_, end_ + 12, flags, 2);
    PutLe(bytes_, end_ + 32, 0x48, 2);
    bytes_[end_ + 34] = static_cast<std::byte>(unitLog2);
    PutLe(bytes_, end_ + 40, dataSize, 8);
    PutLe(bytes_, end_ + 48, dataSize, 8);
    PutLe(bytes_, end_ + 56, dataSize, 8);
    for (std::size_t i = 0; i < runs.size(); ++i) bytes_[end_ + 0x48 + i] = static_cast<std::byte>(runs[i]);
    end_ += length;
    return *this;
  }

  // An attribute list naming, for each (type, record number), the record that holds it.
  RecordBuilder& AttributeList(const std::vector<std::pair<uint32_t, uint64_t>>& entries) {
    std::vector<std::byte> v(32 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      PutLe(v, 32 * i, entries[i].first, 4);
      PutLe(v, 32 * i + 4, 32, 2);
      v[32 * i + 7] = std::byte{0x1A};
      PutLe(v, 32 * i + 16, entries[i].second, 8);
    }
    return Resident(0x20, v);
  }

  RecordBuilder& BaseReference(uint64_t reference) {
    PutLe(bytes_, 32, reference, 8);
    return *this;
  }

  std::vector<std::byte> Finish() {
    PutLe(bytes_, end_, 0xFFFFFFFF, 4);
    PutLe(bytes_, 24, end_ + 8, 4);
    const uint16_t usn = 1;
    PutLe(bytes_, 0x30, usn, 2);
    for (std::size_t i = 1; i <= bytes_.size() / 512; ++i) {
      bytes_[0x30 + 2 * i] = bytes_[i * 512 - 2];
      bytes_[0x30 + 2 * i + 1] = bytes_[i * 512 - 1];
      PutLe(bytes_, i * 512 - 2, usn, 2);
    }
    return bytes_;
  }

 private:
  static constexpr std::size_t kFirst = 0x38;
  static std::size_t Align(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

  void Header(uint32_t type, std::size_t length, uint8_t nonResident) {
    PutLe(bytes_, end_, type, 4);
    PutLe(bytes_, end_ + 4, length, 4);
    bytes_[end_ + 8] = static_cast<std::byte>(nonResident);
  }

  RecordBuilder& Resident(uint32_t type, const std::vector<std::byte>& value) {
    const std::size_t length = Align(0x18 + value.size());
    Header(type, length, 0);
    PutLe(bytes_, end_ + 16, value.size(), 4);
    PutLe(bytes_, end_ + 20, 0x18, 2);
    std::memcpy(bytes_.data() + end_ + 0x18, value.data(), value.size());
    end_ += length;
    return *this;
  }

  std::vector<std::byte> bytes_;
  std::size_t end_ = 0;
};

}  // namespace vellumar::test
