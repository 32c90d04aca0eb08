// Bounds-checked little- and big-endian field access on a byte buffer. A field that does not
// lie wholly inside the buffer reads as 0, so a short buffer is tested as if zero-filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace vellumar {

class ByteView {
 public:
  ByteView() = default;
  ByteView(std::span<const std::byte> bytes) : bytes_(bytes) {}
  ByteView(const void* data, std::size_t size) : bytes_(static_cast<const std::byte*>(data), size) {}

  std::size_t size() const { return bytes_.size(); }
  const std::byte* data() const { return bytes_.data(); }
  bool Has(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  uint8_t U8(std::size_t off) const { return Has(off, 1) ? static_cast<uint8_t>(bytes_[off]) : 0; }
  uint16_t U16Le(std::size_t off) const { return static_cast<uint16_t>(Le(off, 2)); }
  uint32_t U32Le(std::size_t off) const { return static_cast<uint32_t>(Le(off, 4)); }
  uint64_t U64Le(std::size_t off) const { return Le(off, 8); }
  uint16_t U16Be(std::size_t off) const { return static_cast<uint16_t>(Be(off, 2)); }
  uint32_t U32Be(std::size_t off) const { return static_cast<uint32_t>(Be(off, 4)); }
  uint64_t U64Be(std::size_t off) const { return Be(off, 8); }
  // Big-endian integer of 1 to 8 bytes.
  uint64_t UBe(std::size_t off, std::size_t width) const { return Be(off, width); }

  // True when the bytes at off equal text.
  bool Matches(std::size_t off, std::string_view text) const {
    return Has(off, text.size()) && std::memcmp(bytes_.data() + off, text.data(), text.size()) == 0;
  }
  // Bytes at off as a string (cut at the buffer end).
  std::string Text(std::size_t off, std::size_t length) const {
    if (off >= bytes_.size()) return {};
    length = std::min(length, bytes_.size() - off);
    return std::string(reinterpret_cast<const char*>(bytes_.data() + off), length);
  }
  // A view of length bytes at off, cut at the buffer end.
  ByteView Sub(std::size_t off, std::size_t length = SIZE_MAX) const {
    if (off >= bytes_.size()) return {};
    return ByteView(bytes_.subspan(off, std::min(length, bytes_.size() - off)));
  }

 private:
  uint64_t Le(std::size_t off, std::size_t width) const {
    if (!Has(off, width)) return 0;
    uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(bytes_[off + i]) << (8 * i);
    return v;
  }
  uint64_t Be(std::size_t off, std::size_t width) const {
    if (width > 8 || !Has(off, width)) return 0;
    uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<uint64_t>(bytes_[off + i]);
    return v;
  }

  std::span<const std::byte> bytes_;
};

}  // namespace vellumar
