// A node's name in 16 bytes: up to 15 bytes live in the record itself (nearly every name on a
// volume), longer ones on the heap. Bytes are kept as given, NUL bytes included; data() is
// always NUL-terminated.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace vellumar {

class NodeName {
 public:
  NodeName() { Clear(); }
  NodeName(std::string_view text) { Store(text); }  // NOLINT(google-explicit-constructor)
  NodeName(const std::string& text) : NodeName(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  NodeName(const char* text) : NodeName(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  NodeName(const NodeName& other) { Store(other.view()); }
  NodeName(NodeName&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.Clear();
  }
  ~NodeName() { Release(); }

  NodeName& operator=(const NodeName& other) {
    if (this != &other) *this = other.view();
    return *this;
  }
  NodeName& operator=(NodeName&& other) noexcept {
    if (this != &other) {
      Release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.Clear();
    }
    return *this;
  }
  NodeName& operator=(std::string_view text) {
    NodeName copy(text);  // text may lie inside this name
    return *this = std::move(copy);
  }
  NodeName& operator=(const std::string& text) { return *this = std::string_view(text); }
  NodeName& operator=(const char* text) { return *this = std::string_view(text); }

  const char* data() const { return OnHeap() ? HeapData() : bytes_; }
  const char* c_str() const { return data(); }
  std::size_t size() const { return OnHeap() ? HeapSize() : kInline - static_cast<uint8_t>(bytes_[kInline]); }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::string str() const { return std::string(view()); }
  bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }

  friend bool operator==(const NodeName& a, std::string_view b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const NodeName& a, std::string_view b) { return a.view() <=> b; }
  friend std::ostream& operator<<(std::ostream& out, const NodeName& name) { return out << name.view(); }

 private:
  // Inline: the bytes, NUL padding, and in the last byte 15 − length (0 for 15 bytes doubles
  // as the terminator). Heap: a pointer and a 32-bit length, and kHeap in the last byte.
  static constexpr std::size_t kInline = 15;
  static constexpr char kHeap = static_cast<char>(0x80);

  bool OnHeap() const { return bytes_[kInline] == kHeap; }
  const char* HeapData() const {
    const char* p = nullptr;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  std::size_t HeapSize() const {
    uint32_t n = 0;
    std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
    return n;
  }
  void Clear() {
    std::memset(bytes_, 0, sizeof bytes_);
    bytes_[kInline] = static_cast<char>(kInline);
  }
  void Store(std::string_view text) {
    std::memset(bytes_, 0, sizeof bytes_);
    if (text.size() <= kInline) {
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
      bytes_[kInline] = static_cast<char>(kInline - text.size());
      return;
    }
    char* p = new char[text.size() + 1];
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + sizeof p, &n, sizeof n);
    bytes_[kInline] = kHeap;
  }
  void Release() {
    if (OnHeap()) delete[] HeapData();
  }

  char bytes_[kInline + 1];
};

static_assert(sizeof(NodeName) == 16);

}  // namespace vellumar
