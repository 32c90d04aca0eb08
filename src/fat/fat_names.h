// Names of directory entries: short names decoded from the OEM code page, long names
// assembled from their UTF-16 runs. Every name comes out as valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_view.h"

namespace vellumar::fat {

inline constexpr std::string_view kDefaultOemCodePage = "CP936";

// Converts OEM code-page bytes to UTF-8; a byte sequence the code page does not hold becomes
// '?'. Not thread-safe: one per scan.
class OemDecoder {
 public:
  explicit OemDecoder(std::string_view codePage = kDefaultOemCodePage);
  ~OemDecoder();
  OemDecoder(const OemDecoder&) = delete;
  OemDecoder& operator=(const OemDecoder&) = delete;
  bool usable() const { return handle_ != nullptr; }
  std::string Decode(std::string_view bytes) const;

 private:
  void* handle_ = nullptr;  // iconv_t
};

// The short name of a file entry: the 8 name bytes without trailing spaces, then '.' and the
// extension without trailing spaces when it is not blank. The case flags of the entry lower
// the name or the extension. The first byte of a deleted entry (0xE5) becomes '?'; a live
// first byte 0x05 stands for 0xE5.
std::string ShortFileName(ByteView entry, const OemDecoder& decoder);

// The short name of a folder entry: the 11 bytes as they stand, without a dot, trailing
// spaces removed; a deleted folder whose name is its first byte only is "?".
std::string ShortFolderName(ByteView entry, const OemDecoder& decoder);

// The checksum of the 11 short-name bytes that its long-name entries carry.
uint8_t ShortNameChecksum(ByteView entry);

// The long name of a run of long-name entries in disk order (the entry with the end of the
// name first), count entries from the start of run.
std::string AssembleLongName(ByteView run, std::size_t count);

}  // namespace vellumar::fat
