/*
 * Recognises compound files and derives a length, a name and a size from their own tables.
 * CompoundFileLength reads the FAT sectors listed in the header; IdentifyOfficeDocument follows
 * the header to the directory, from there to the summary stream, and takes title, author and
 * application from it. Both get their data through read, which counts the header as sector 0, so
 * sector n of the file's own numbering is read as n + 1. A failed read ends either with nullopt.
 */
#include "carve/office_document.h"

#include <vector>

namespace vellumar {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderFatSectors = 44;
constexpr std::size_t kHeaderFirstDirectorySector = 48;
constexpr std::size_t kHeaderFatSectorList = 76;  // the first 109 FAT sector numbers
// The list fills the header exactly: 76 + 4 * 109 = 512.
constexpr uint32_t kHeaderFatSlots = 109;
constexpr uint32_t kCompoundSectorBytes = 512;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kFirstSpecialSector = 0xFFFFFFFA;
constexpr std::size_t kDirectoryBytes = 1024;  // eight entries
constexpr std::size_t kDirectoryEntryBytes = 128;
constexpr std::size_t kEntryStartSector = 116;
constexpr std::size_t kStreamBytes = 4096;  // the property table and every value it may name
constexpr std::size_t kPropertyCount = 52;
constexpr std::size_t kPropertyPairs = 56;
constexpr uint32_t kPropertyTitle = 2;
constexpr uint32_t kPropertyAuthor = 4;
constexpr uint32_t kPropertyApplication = 18;

bool IsSummaryEntry(ByteView entry) {
  // The first four UTF-16 units of the entry's name: the control character 5, then "Sum".
  return entry.U16Le(0) == 0x0005 && entry.U16Le(2) == 'S' && entry.U16Le(4) == 'u' && entry.U16Le(6) == 'm';
}

std::string Extension(const std::string& application) {
  if (application == "Microsoft Office Word") return ".doc";
  if (application == "Microsoft Excel") return ".xls";
  if (application == "Microsoft PowerPoint") return ".ppt";
  return {};
}

}  // namespace

bool IsCompoundFileStart(ByteView bytes) {
  for (std::size_t i = 0; i < sizeof kSignature; ++i) {
    if (bytes.U8(i) != kSignature[i]) return false;
  }
  return true;
}

uint32_t CompoundFatSectorCount(ByteView header) { return header.U32Le(kHeaderFatSectors); }

std::optional<uint64_t> CompoundFileLength(ByteView header, const DocumentReader& read) {
  const uint32_t fatSectors = CompoundFatSectorCount(header);
  if (fatSectors == 0 || fatSectors > kHeaderFatSlots) return std::nullopt;
  std::optional<uint64_t> lastUsed;
  std::vector<std::byte> fat(kCompoundSectorBytes);
  for (uint32_t i = 0; i < fatSectors; ++i) {
    const uint32_t sector = header.U32Le(kHeaderFatSectorList + 4 * i);
    if (sector >= kFirstSpecialSector || !read(uint64_t{sector} + 1, fat)) return std::nullopt;
    const ByteView entries(fat);
    for (uint32_t k = 0; k < kCompoundSectorBytes / 4; ++k) {
      // Entry k of the i-th FAT sector describes sector 128 * i + k. Sectors are visited in rising
      // order, so the last one that is not free remains.
      if (entries.U32Le(4 * k) != kFreeSector) lastUsed = uint64_t{i} * (kCompoundSectorBytes / 4) + k;
    }
  }
  if (!lastUsed) return std::nullopt;
  // With sector 9 the last in use, this is 512 * 11 = 5632.
  return uint64_t{kCompoundSectorBytes} * (*lastUsed + 2);  // the header, then sectors 0 … last
}

std::optional<CarvedOffice> IdentifyOfficeDocument(ByteView header, uint32_t number, const DocumentReader& read,
                                                   const OfficeRule& rule) {
  std::vector<std::byte> directory(kDirectoryBytes);
  if (!read(uint64_t{header.U32Le(kHeaderFirstDirectorySector)} + 1, directory)) return std::nullopt;
  const ByteView dir(directory);
  std::optional<uint32_t> streamSector;
  for (std::size_t e = 0; e < kDirectoryBytes / kDirectoryEntryBytes && !streamSector; ++e) {
    const ByteView entry = dir.Sub(e * kDirectoryEntryBytes, kDirectoryEntryBytes);
    if (IsSummaryEntry(entry)) streamSector = entry.U32Le(kEntryStartSector);
  }
  if (!streamSector) return std::nullopt;
  std::vector<std::byte> streamBytes(kStreamBytes);
  if (!read(uint64_t{*streamSector} + 1, streamBytes)) return std::nullopt;
  const ByteView stream(streamBytes);
  const uint64_t count = stream.U32Le(kPropertyCount);
  // Keeps all pairs inside the first 1024 bytes of the stream: 120 properties pass (1020), 121 do
  // not (1028).
  if (count * 8 + 60 >= 1024) return std::nullopt;
  std::string title, author, extension;
  for (uint64_t k = 0; k < count; ++k) {
    const uint32_t id = stream.U32Le(kPropertyPairs + 8 * k);
    const uint64_t off = stream.U32Le(kPropertyPairs + 4 + 8 * k);
    // Checked before the id, so even a property that is not used here ends the loop or the whole
    // identification, as the rule decides; with break, what was found so far is kept.
    if (off > rule.maxValueOffset) {
      if (rule.limitIsNotFound) return std::nullopt;
      break;
    }
    if (id == kPropertyTitle || id == kPropertyAuthor || id == kPropertyApplication) {
      const uint64_t len = stream.U32Le(52 + off);
      if (len > rule.maxValueLength) {
        if (rule.limitIsNotFound) return std::nullopt;
        break;
      }
      std::string text = stream.Text(56 + off, len);
      text = text.substr(0, text.find('\0'));
      if (id == kPropertyTitle) title = text;
      if (id == kPropertyAuthor) author = text;
      if (id == kPropertyApplication) extension = Extension(text);
    }
  }
  const std::string digits = std::to_string(number);
  CarvedOffice out;
  // Number 7 and title "Plan" give "Plan7" plus the extension; with no title, author "Sales" gives
  // "Sales77".
  out.name = (title.empty() ? author + digits + digits : title + digits) + extension;
  // Each FAT sector stands for 128 entries, and free ones count here too: one FAT sector and
  // sectorBytes 512 give 65536, whatever CompoundFileLength would find.
  out.size = uint64_t{rule.sectorBytes} * header.U32Le(kHeaderFatSectors) * 128;
  return out;
}

}  // namespace vellumar
