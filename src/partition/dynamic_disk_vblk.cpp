#include "partition/dynamic_disk_vblk.h"

#include <optional>

#include "core/records.h"

namespace vellumar {
namespace {

constexpr std::size_t kRecordHeader = 24;  // the record data begins here
constexpr uint32_t kMinRecordSize = 32;
// Windows keeps the whole database in a 1 MiB configuration area; a record area far beyond
// that comes from a damaged header and is not read.
constexpr uint64_t kMaxAreaBytes = 64ull << 20;

enum RecordType : uint8_t {
  kComponent = 0x32,
  kPartition = 0x33,
  kDisk3 = 0x34,
  kGroup3 = 0x35,
  kDisk4 = 0x44,
  kGroup4 = 0x45,
  kVolume = 0x51,
};

// Reads the fields of one record's data in order. The first field that runs past the data
// spoils the cursor; the record is then dropped.
class FieldCursor {
 public:
  explicit FieldCursor(ByteView data) : data_(data) {}
  bool ok() const { return ok_; }

  void Skip(std::size_t n) { Take(n); }
  uint8_t Byte() { return Take(1) ? data_.U8(pos_ - 1) : 0; }
  uint64_t U64() { return Take(8) ? data_.U64Be(pos_ - 8) : 0; }
  // A length byte (at most 8) and that many big-endian bytes.
  uint64_t Number() {
    const uint8_t n = Byte();
    if (n > 8) ok_ = false;
    return ok_ && Take(n) ? data_.UBe(pos_ - n, n) : 0;
  }
  // A length byte and that many characters; longer than maxLength spoils the cursor.
  std::string String(std::size_t maxLength = 255) {
    const uint8_t n = Byte();
    if (n > maxLength) ok_ = false;
    return ok_ && Take(n) ? data_.Text(pos_ - n, n) : std::string();
  }
  // A variable field of any kind, skipped.
  void SkipField() { Take(Byte()); }

 private:
  bool Take(std::size_t n) {
    if (!ok_ || !data_.Has(pos_, n)) return ok_ = false;
    pos_ += n;
    return true;
  }

  ByteView data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Header checks of a record: magic, an object id of fewer than 128 bytes, a data length
// whose upper bytes are zero and whose low byte is at most 128.
bool PassesChecks(ByteView rec) {
  if (!rec.Matches(0, "VBLK") && !rec.Matches(0, "KLOG")) return false;
  if (rec.U8(kRecordHeader) >= 128) return false;
  return rec.U16Be(20) == 0 && rec.U8(22) == 0 && rec.U8(23) <= 128;
}

uint32_t DiskNumber(const std::string& name) {
  uint32_t n = 0;
  for (std::size_t i = 4; i < name.size() && name[i] >= '0' && name[i] <= '9' && n < 100000000; ++i)
    n = n * 10 + static_cast<uint32_t>(name[i] - '0');
  return n;
}

bool ParseRecord(LdmDatabase& db, ByteView rec, uint32_t recordSize) {
  const uint8_t flags = rec.U8(18), type = rec.U8(19);
  const std::size_t length = std::min<std::size_t>(rec.U8(23), recordSize - kRecordHeader);
  FieldCursor f(rec.Sub(kRecordHeader, length));
  const uint64_t id = f.Number();
  const std::string name = f.String();
  switch (type) {
    case kComponent: {
      LdmComponent c;
      c.id = id;
      c.name = name;
      c.state = f.String();
      c.layout = f.Byte();
      f.Skip(4);
      c.childCount = f.Number();
      f.Skip(16);
      c.parentId = f.Number();
      if (flags & 0x10) {
        f.Skip(1);
        c.stripeSize = f.Number();
      }
      if (f.ok()) db.components.push_back(std::move(c));
      break;
    }
    case kPartition: {
      LdmPartition p;
      p.id = id;
      p.name = name;
      f.Skip(12);
      p.start = f.U64();
      p.volumeOffset = f.U64();
      p.size = f.Number();
      p.parentId = f.Number();
      p.diskId = f.Number();
      if (flags & 0x08) p.column = f.Number();
      if (f.ok()) db.partitions.push_back(std::move(p));
      break;
    }
    case kDisk3:
    case kDisk4: {
      LdmDisk d;
      d.id = id;
      d.name = name;
      const auto guid = ParseGuidText(f.String(36));
      f.String(127);
      if (!f.ok() || !guid) return false;
      d.guid = *guid;
      d.number = DiskNumber(name);
      db.disks[d.number] = std::move(d);
      break;
    }
    case kGroup3:
    case kGroup4: {
      LdmDiskGroup g;
      g.id = id;
      g.name = name;
      g.guidText = f.String();
      if (f.ok()) db.groups.push_back(std::move(g));
      break;
    }
    case kVolume: {
      LdmVolume v;
      v.id = id;
      v.name = name;
      v.type = f.String(15);
      f.SkipField();
      f.Skip(21);
      v.childCount = f.Number();
      f.Skip(16);
      v.size = f.Number();
      f.Skip(4);
      v.partitionType = f.Byte();
      for (uint8_t& b : v.guid) b = f.Byte();
      if (flags & 0x08) f.SkipField();
      if (flags & 0x20) f.SkipField();
      if (flags & 0x80) f.SkipField();
      if (flags & 0x02) v.driveHint = f.String(3);
      if (f.ok()) db.volumes.push_back(std::move(v));
      break;
    }
    default: return false;  // other record kinds carry nothing the layout needs
  }
  return f.ok();
}

}  // namespace

std::size_t ParseVblkRecords(LdmDatabase& db, ByteView area, uint32_t recordSize) {
  if (recordSize < kMinRecordSize) return 0;
  std::size_t taken = 0;
  for (std::size_t sector = 0; sector < area.size(); sector += SECTOR_SIZE) {
    for (std::size_t off = 0; off < SECTOR_SIZE; off += recordSize) {
      const ByteView rec = area.Sub(sector + off, recordSize);
      if (rec.size() < kRecordHeader + 1 || !PassesChecks(rec)) continue;
      if (ParseRecord(db, rec, static_cast<uint32_t>(rec.size()))) ++taken;
    }
  }
  return taken;
}

bool ParseVblkArea(LdmDatabase& db, const LdmPrivhead& header, const BlockDevice& device, const LdmVmdb& vmdb) {
  if (vmdb.recordSize < kMinRecordSize || vmdb.recordSize > SECTOR_SIZE) return false;
  const uint64_t length = uint64_t{vmdb.recordSize} * vmdb.lastSequence;
  if (length / SECTOR_SIZE >= header.configSize || length > kMaxAreaBytes) return false;
  // The area starts at the VMDB sector plus the first-record offset and must end inside the
  // configuration area.
  const uint64_t start = (header.configStart + 17) * SECTOR_SIZE + vmdb.firstRecordOffset;
  const uint64_t configEnd = header.ConfigEnd() * SECTOR_SIZE;
  if (start >= configEnd || length > configEnd - start) return false;
  const auto bytes = ReadBytes(device, start, static_cast<std::size_t>(length));
  return ParseVblkRecords(db, ByteView(bytes), vmdb.recordSize) > 0;
}

}  // namespace vellumar
