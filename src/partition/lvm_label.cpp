#include "partition/lvm_label.h"

#include <array>

#include "core/byte_view.h"
#include "core/records.h"

namespace vellumar {
namespace {

constexpr uint32_t kLabelScanSectors = 4;
constexpr std::size_t kPvHeaderOffset = 32;  // from the label start, as every writer puts it
constexpr std::size_t kMdaHeaderSize = 512;
constexpr char kMdaMagic[] = " LVM2 x[5A%r0N*>";
// A metadata text larger than this is not believed (the tools' own areas are at most a few MiB).
constexpr uint64_t kMaxTextBytes = 64ull << 20;

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// Reads a {offset, size} list ended by {0, 0} from the PV header at pos; pos ends after the
// terminator. False when the list runs off the sector.
bool ReadAreaList(ByteView sector, std::size_t& pos, std::vector<LvmArea>& areas) {
  while (sector.Has(pos, 16)) {
    LvmArea a{sector.U64Le(pos), sector.U64Le(pos + 8)};
    pos += 16;
    if (a.offset == 0 && a.size == 0) return true;
    areas.push_back(a);
  }
  return false;
}

}  // namespace

uint32_t LvmCrc(const void* data, std::size_t size, uint32_t crc) {
  const auto& table = CrcTable();
  const auto* p = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::optional<LvmLabel> ReadLvmLabel(const BlockDevice& device, uint64_t pvStart, uint64_t pvLength) {
  for (uint32_t s = 0; s < kLabelScanSectors; ++s) {
    if ((s + 1) * uint64_t{SECTOR_SIZE} > pvLength) break;
    const auto bytes = ReadBytes(device, pvStart + s * uint64_t{SECTOR_SIZE}, SECTOR_SIZE);
    const ByteView sector(bytes);
    if (!sector.Matches(0, "LABELONE") || !sector.Matches(24, "LVM2 001") || sector.U64Le(8) != s) continue;
    LvmLabel label;
    label.labelSector = s;
    label.crcOk = LvmCrc(bytes.data() + 20, SECTOR_SIZE - 20) == sector.U32Le(16);
    // The PV header sits where the label says; every writer puts it at byte 32.
    const uint32_t headerOffset = sector.U32Le(20);
    const std::size_t h =
        headerOffset >= kPvHeaderOffset && headerOffset < SECTOR_SIZE - 56 ? headerOffset : kPvHeaderOffset;
    label.pvUuid = sector.Text(h, 32);
    label.deviceSize = sector.U64Le(h + 32);
    std::size_t pos = h + 40;
    std::vector<LvmArea> data, meta;
    ReadAreaList(sector, pos, data) && ReadAreaList(sector, pos, meta);
    for (const LvmArea& a : data)
      if (a.offset < pvLength) label.dataAreas.push_back(a);
    for (const LvmArea& a : meta)
      if (a.offset < pvLength && a.size >= kMdaHeaderSize && a.size <= pvLength - a.offset)
        label.metadataAreas.push_back(a);
    return label;
  }
  return std::nullopt;
}

std::vector<LvmMetadataText> ReadLvmMetadata(const BlockDevice& device, uint64_t pvStart, uint64_t pvLength,
                                             const LvmLabel& label) {
  std::vector<LvmMetadataText> texts;
  for (const LvmArea& area : label.metadataAreas) {
    if (area.offset >= pvLength || area.size < kMdaHeaderSize || area.size > pvLength - area.offset) continue;
    const auto hbytes = ReadBytes(device, pvStart + area.offset, kMdaHeaderSize);
    const ByteView header(hbytes);
    if (!header.Matches(4, kMdaMagic)) continue;
    // A header whose checksum fails still points at text worth trying; its text is then
    // only a fallback behind copies that check.
    const bool headerOk = LvmCrc(hbytes.data() + 4, kMdaHeaderSize - 4) == header.U32Le(0);
    // raw_locn slot 0: the committed text, at an offset from the area start.
    const uint64_t offset = header.U64Le(40);
    const uint64_t size = header.U64Le(48);
    const uint32_t crc = header.U32Le(56);
    const uint64_t ring = area.size - kMdaHeaderSize;  // bytes of text the ring can hold
    if (size == 0 || size > ring || size > kMaxTextBytes || offset < kMdaHeaderSize || offset >= area.size) continue;
    LvmMetadataText t;
    t.areaOffset = area.offset;
    std::string raw(size, '\0');
    auto* dst = reinterpret_cast<std::byte*>(raw.data());
    const uint64_t first = std::min(size, area.size - offset);
    ReadFully(device, pvStart + area.offset + offset, {dst, first});
    if (first < size) {
      // The ring buffer wrapped: the rest follows the area header.
      t.wrapped = true;
      ReadFully(device, pvStart + area.offset + kMdaHeaderSize, {dst + first, size - first});
    }
    t.crcOk = headerOk && LvmCrc(raw.data(), raw.size()) == crc;
    if (const auto nul = raw.find('\0'); nul != std::string::npos) raw.resize(nul);
    t.text = std::move(raw);
    texts.push_back(std::move(t));
  }
  return texts;
}

}  // namespace vellumar
