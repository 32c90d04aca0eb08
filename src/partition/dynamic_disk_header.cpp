/*
 * Reads the two kinds of header sector that locate and describe a dynamic disk's configuration
 * database. ReadPrivhead comes first: the configuration extent it returns tells ReadVmdb which
 * sector to read. A sector that fails a check yields nullopt rather than a partly filled
 * structure. GUIDs arrive as text, are held as 16 bytes and can be turned back into text or into a
 * key.
 */
#include "partition/dynamic_disk_header.h"

#include "core/byte_view.h"
#include "core/records.h"

namespace vellumar {
namespace {

constexpr uint64_t kPrivheadSector = 6;
constexpr uint64_t kVmdbSector = 17;       // from the configuration start
constexpr uint64_t kSecondCopyBack = 192;  // sectors before the configuration end
constexpr std::size_t kGuidTextLength = 36;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SameLayout(const LdmPrivhead& a, const LdmPrivhead& b) {
  return a.versionMajor == b.versionMajor && a.versionMinor == b.versionMinor &&
         a.logicalDiskStart == b.logicalDiskStart && a.logicalDiskSize == b.logicalDiskSize &&
         a.configStart == b.configStart && a.configSize == b.configSize && a.diskGuid == b.diskGuid;
}

std::optional<LdmPrivhead> ReadPrivheadAt(const BlockDevice& device, uint64_t sector) {
  // Comparing whole sectors also bounds the multiplication below: a sector that passes gives a
  // byte offset smaller than the device size.
  if (sector >= device.Size() / SECTOR_SIZE) return std::nullopt;
  const auto bytes = ReadBytes(device, sector * SECTOR_SIZE, SECTOR_SIZE);
  return ParsePrivhead(bytes.data());
}

}  // namespace

std::optional<Guid> ParseGuidText(std::string_view text) {
  if (text.size() < kGuidTextLength) return std::nullopt;
  Guid guid{};
  std::size_t out = 0;
  for (std::size_t i = 0; i < kGuidTextLength;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    // The hyphens leave runs of 8, 4, 4, 4 and 12 digits, all even, so i + 1 stays at 35 or less
    // and the pairs fill exactly 16 bytes. "7f" becomes 7 << 4 | 15 = 127.
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0 || text[i + 1] == '-') return std::nullopt;
    guid[out++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return guid;
}

std::string FormatGuidText(const Guid& guid) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < guid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[guid[i] >> 4]);
    text.push_back(kHex[guid[i] & 0x0F]);
  }
  return text;
}

// Numbers are joined without padding or separators, so bytes 10, 0, 255 add "100255". Compare the
// result only with another key, not with the hyphenated text.
std::string GuidKey(const Guid& guid) {
  std::string key;
  for (uint8_t b : guid) key += std::to_string(b);
  return key;
}

std::optional<LdmPrivhead> ParsePrivhead(const std::byte* sector) {
  const ByteView v(sector, SECTOR_SIZE);
  if (!v.Matches(0, "PRIVHEAD")) return std::nullopt;
  LdmPrivhead h;
  h.versionMajor = v.U16Be(12);
  h.versionMinor = v.U16Be(14);
  if (h.versionMajor != 2 || (h.versionMinor != 11 && h.versionMinor != 12)) return std::nullopt;
  const auto disk = ParseGuidText(v.Text(48, kGuidTextLength));
  const auto group = ParseGuidText(v.Text(176, kGuidTextLength));
  if (!disk || !group) return std::nullopt;
  h.diskGuid = *disk;
  h.groupGuid = *group;
  // The field ends where the next one starts, at 283; with no zero in it, find returns npos and
  // substr keeps the whole text.
  const std::string name = v.Text(240, 283 - 240);
  h.groupName = name.substr(0, name.find('\0'));
  h.logicalDiskStart = v.U64Be(283);
  h.logicalDiskSize = v.U64Be(291);
  h.configStart = v.U64Be(299);
  h.configSize = v.U64Be(307);
  // The start is compared first so that the subtraction cannot wrap. With a start of 63 and a
  // configuration at 2000, sizes 1 to 1937 pass.
  if (h.logicalDiskSize == 0 || h.logicalDiskStart > h.configStart ||
      h.logicalDiskSize > h.configStart - h.logicalDiskStart)
    return std::nullopt;
  // Keeps ConfigEnd from wrapping for a parsed header.
  if (h.configSize > UINT64_MAX - h.configStart) return std::nullopt;
  return h;
}

std::optional<LdmPrivhead> ReadPrivhead(const BlockDevice& device) {
  const auto first = ReadPrivheadAt(device, kPrivheadSector);
  if (!first) return std::nullopt;
  const uint64_t end = first->ConfigEnd();
  // The configuration area must hold the VMDB and both copies, and lie on the device.
  if (first->configSize <= std::max(kSecondCopyBack, kVmdbSector) || end > device.Size() / SECTOR_SIZE)
    return std::nullopt;
  // The size check above keeps both subtractions from end from wrapping. A configuration at 10000
  // with 2048 sectors ends at 12048, so the copies are at 12047 and 11856. The last copy's own
  // extent is tested again because its fields are the ones returned.
  auto last = ReadPrivheadAt(device, end - 1);
  if (!last || last->ConfigEnd() > device.Size() / SECTOR_SIZE ||
      last->configSize <= std::max(kSecondCopyBack, kVmdbSector))
    return std::nullopt;
  const auto second = ReadPrivheadAt(device, end - kSecondCopyBack);
  if (!second || !SameLayout(*second, *last)) return std::nullopt;
  return last;
}

std::optional<LdmVmdb> ReadVmdb(const BlockDevice& device, const LdmPrivhead& header) {
  const uint64_t sector = header.configStart + kVmdbSector;
  if (sector >= header.ConfigEnd()) return std::nullopt;
  const auto bytes = ReadBytes(device, sector * SECTOR_SIZE, SECTOR_SIZE);
  const ByteView v(bytes);
  if (!v.Matches(0, "VMDB")) return std::nullopt;
  LdmVmdb d;
  d.lastSequence = v.U32Be(4);
  // Not range-checked here; ParseVblkArea rejects a size below 32 or above SECTOR_SIZE.
  d.recordSize = v.U32Be(8);
  d.firstRecordOffset = v.U32Be(12);
  d.versionMajor = v.U16Be(18);
  d.versionMinor = v.U16Be(20);
  for (std::size_t i = 0; i < d.counts.size(); ++i) d.counts[i] = v.U32Be(133 + 4 * i);
  if (d.versionMajor != 4 || d.versionMinor != 10) return std::nullopt;
  return d;
}

}  // namespace vellumar
