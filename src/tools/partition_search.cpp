#include "tools/partition_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "core/aligned_buffer.h"
#include "core/block_device.h"
#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fat/fat_format.h"
#include "fs/apply_recognition.h"
#include "fs/probe_table.h"
#include "fs/xfs_superblock_facts.h"
#include "ntfs/file_record.h"
#include "ntfs/mft_summary.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

constexpr uint64_t kBlockSectors = 20480;         // the scans step through 10 MiB blocks
constexpr uint64_t kPieceSectors = 512;           // read 256 KiB at a time
constexpr uint64_t kFat32BackupOffset = 6;        // BPB_BkBootSec as mkfs and Windows set it
constexpr uint64_t kCandidateOffset = 63;         // the second candidate of a cylinder or track
constexpr std::size_t kDirectoryPairsTried = 50;  // directory clusters paired with each one
// Sectors from record 0 of an MFT (1024-byte records) to record 1 and to record 5; the mirror
// holds records 0 to 3 only.
constexpr uint64_t kMftMirrorRecordOffset = 2;
constexpr uint64_t kFirstRecordPastMirror = 10;

using Sector = std::array<std::byte, SECTOR_SIZE>;

// typeByte of the records the search makes.
constexpr uint8_t kXfsType = type_byte::kLinux;

// The family a typeByte belongs to: one volume found twice under related type codes is one.
int Family(uint8_t typeByte) {
  switch (typeByte) {
    case kXfsType: return 1;
    case type_byte::kNtfs:
    case 13: return 2;
    case type_byte::kFat32:
    case type_byte::kFat32Lba: return 3;
    case 4:
    case type_byte::kFat16:
    case 14: return 4;
    default: return 0;
  }
}

// The cheap test every candidate must pass before the probe table sees it: the boot-sector
// signature of FAT and NTFS, or the XFS superblock magic. It rejects nearly every data sector
// without reading it again.
bool MayStartVolume(ByteView sector) {
  return sector.U16Le(fat::boot::kSignature) == 0xAA55 || HasXfsSuperblockMagic(sector);
}

// The first FAT32 entries: media byte 0xF8 in entry 0, entry 1 all ones. Only the low 28 bits
// of an entry count: Windows writes 0xFFFFFFFF into entry 1, mkfs.vfat 0x0FFFFFFF.
bool StartsFat32Table(ByteView sector) {
  return (sector.U32Le(0) & fat::kFat32EntryMask) == fat::kFat32Start0 &&
         (sector.U32Le(4) & fat::kFat32EntryMask) == fat::kFat32End;
}

// A FAT directory's first cluster: "." then "..", both of size 0. The cluster number is the
// "." entry's own first cluster (high word at 20, low word at 26).
std::optional<uint32_t> DirectoryCluster(ByteView sector) {
  if (!sector.Matches(0, ". ") || !sector.Matches(32, "..") || sector.U32Le(28) != 0 || sector.U32Le(60) != 0)
    return std::nullopt;
  return (uint32_t{sector.U16Le(20)} << 16) | sector.U16Le(26);
}

// The first sector of a FAT16 table: entries 0 and 1 as mkfs and Windows write them.
bool StartsFat16Table(ByteView sector) {
  const uint32_t entries = sector.U32Le(0);
  return entries == 0xFFFFFFF8 || entries == 0x7FFFFFF8;
}

// FAT tables of one kind met by the sector scan: the first start (F1), the next (F2); their
// distance is the length of one FAT.
struct FatTablePair {
  std::optional<uint64_t> first, second;
  uint64_t Length() const { return *second - *first; }
};

// The longest FAT the table hints accept, in sectors.
constexpr uint64_t kMaxFat32TableSectors = 10240;
constexpr uint64_t kMaxFat16TableSectors = 400;

bool IsClusterSize(uint64_t sectors) { return sectors >= 1 && sectors <= 128 && (sectors & (sectors - 1)) == 0; }

// What record 0 of an MFT (or of its mirror) says: the first clusters of $MFT and $MFTMirr
// (their low 32 bits) and the clusters $MFT spans.
struct MftHint {
  uint32_t mftCluster = 0;
  uint32_t mirrorCluster = 0;
  uint64_t clusterCount = 0;
  bool operator==(const MftHint&) const = default;
};

// The sectors per cluster that put an MFT at sector sa and its mirror at sb, both naming the
// clusters of hint: their distance in sectors over their distance in clusters, when that is
// exact and a cluster size.
std::optional<uint64_t> MftClusterSectors(uint64_t sa, uint64_t sb, const MftHint& hint) {
  const bool mirrorAfter = hint.mirrorCluster > hint.mftCluster;
  if (hint.mirrorCluster == hint.mftCluster || mirrorAfter != (sb > sa)) return std::nullopt;
  const uint64_t sectors = mirrorAfter ? sb - sa : sa - sb;
  const uint64_t clusters = mirrorAfter ? hint.mirrorCluster - hint.mftCluster : hint.mftCluster - hint.mirrorCluster;
  if (sectors % clusters != 0 || !IsClusterSize(sectors / clusters)) return std::nullopt;
  return sectors / clusters;
}

// A disk range seen as a volume whose first sector is replaced: the volume as it is with its
// boot sector restored from a backup copy.
class PatchedView : public VolumeView {
 public:
  PatchedView(std::unique_ptr<VolumeView> inner, const Sector& first) : inner_(std::move(inner)), first_(first) {}
  ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const override {
    const ReadOutcome outcome = inner_->Read(offset, out);
    if (offset < SECTOR_SIZE) {
      const std::size_t length = std::min<uint64_t>(SECTOR_SIZE - offset, out.size());
      std::memcpy(out.data(), first_.data() + offset, length);
    }
    return outcome;
  }
  uint64_t Size() const override { return inner_->Size(); }

 private:
  std::unique_ptr<VolumeView> inner_;
  Sector first_;
};

class Search {
 public:
  Search(DiskInfo& disk, const BlockDevice& device, const FoundObserver& onFound)
      : disk_(disk), device_(device), diskSectors_(device.Size() / SECTOR_SIZE), onFound_(onFound) {
    result_.opened = true;
  }

  uint64_t DiskSectors() const { return diskSectors_; }
  // The sector after the range the sector scan covers: where volumes inferred from hints end.
  void SetScanEnd(uint64_t end) { scanEnd_ = end; }
  const BlockDevice& Device() const { return device_; }
  SearchResult& Result() { return result_; }

  // count sectors from s lie on the disk.
  bool OnDisk(uint64_t s, uint64_t count = 1) const { return s < diskSectors_ && count <= diskSectors_ - s; }

  Sector ReadSector(uint64_t s) const {
    Sector sector{};
    if (OnDisk(s)) ReadFully(device_, s * SECTOR_SIZE, sector);
    return sector;
  }

  // The probe table on the disk from start on; its first sector replaced by firstSector when
  // one is given.
  Recognition RecogniseAt(uint64_t start, const Sector* firstSector) const {
    if (!OnDisk(start)) return {};
    auto view = OpenRangeView(device_, start * SECTOR_SIZE, (diskSectors_ - start) * SECTOR_SIZE);
    if (firstSector == nullptr) return Recognise(*view);
    return Recognise(PatchedView(std::move(view), *firstSector));
  }

  // The cylinder and head units: candidate P, its entry kind and its position text. The
  // tests in order XFS, NTFS, FAT32 (its boot sector or the backup at +6), FAT16; the first
  // that makes a record ends them.
  void TestCandidate(uint64_t p, uint8_t entryKind, const std::string& position) {
    if (!OnDisk(p)) return;
    const Sector at = ReadSector(p);
    Recognition r;
    if (MayStartVolume(ByteView(at.data(), at.size()))) r = RecogniseAt(p, nullptr);
    if (r.kind == FsKind::kXfs && TestXfs(p, at, r, entryKind, position)) return;
    if (r.kind == FsKind::kNtfs && MftConfirmed(p, at)) return Add(r, p, entryKind, FoundHow::kBootSector, position);
    if (r.kind == FsKind::kFat32) return Add(r, p, entryKind, FoundHow::kBootSector, position);
    if (OnDisk(p + kFat32BackupOffset)) {
      const Sector backup = ReadSector(p + kFat32BackupOffset);
      if (MayStartVolume(ByteView(backup.data(), backup.size()))) {
        const Recognition fromBackup = RecogniseAt(p, &backup);
        if (fromBackup.kind == FsKind::kFat32)
          return Add(fromBackup, p, entryKind, FoundHow::kBackupBootSector, position);
      }
    }
    if (r.kind == FsKind::kFat16) Add(r, p, entryKind, FoundHow::kBootSector, position);
  }

  // NTFS keeps a copy of its boot sector in the sector after the volume's last: when the
  // sector before candidate P is one, the volume ends there.
  void TestNtfsBackupBefore(uint64_t p, uint8_t entryKind, const std::string& position) {
    if (p == 0 || !OnDisk(p - 1)) return;
    const Sector before = ReadSector(p - 1);
    const uint64_t n = ByteView(before.data(), before.size()).U64Le(40);
    if (p - 1 <= n) return;
    TestNtfsBackup(p - 1, p - 1 - n, before, entryKind, position);
  }

  // Every sector of the sector unit and of the sector scan. The scan (scan true) takes a
  // FAT32 boot sector only when its first FAT begins with the FAT32 signature, and keeps the
  // MFT records 0 and the FAT directory clusters it meets; the geometry search does neither.
  void TestSector(uint64_t s, ByteView sector, bool scan) {
    // A file record starts no volume, whatever its last word (before the fix-up) says.
    if (scan && sector.Matches(0, "FILE")) return NoteMftHint(s, sector);
    if (!MayStartVolume(sector)) {
      if (scan) {
        NoteDirectoryCluster(s, sector);
        NoteFatTable(s, sector);
      }
      return;
    }
    Sector copy{};
    std::memcpy(copy.data(), sector.data(), std::min<std::size_t>(sector.size(), SECTOR_SIZE));
    const std::string position = "0,0,1";
    const Recognition r = RecogniseAt(s, nullptr);
    switch (r.kind) {
      case FsKind::kXfs: TestXfs(s, copy, r, 1, position); return;
      case FsKind::kNtfs: {
        if (MftConfirmed(s, copy)) return Add(r, s, 1, FoundHow::kBootSector, position);
        const uint64_t n = sector.U64Le(40);
        if (s >= n) TestNtfsBackup(s, s - n, copy, 1, position);
        return;
      }
      case FsKind::kFat32: return TestFat32(s, copy, scan, position);
      case FsKind::kFat16: return Add(r, s, 1, FoundHow::kBootSector, position);
      default: return;
    }
  }

  // Every MFT paired with every mirror that names the same clusters gives the volume in which
  // both lie where they say, unless it starts outside the range [first, end).
  void InferFromMftHints(uint64_t first, uint64_t end) {
    for (const auto& [sa, a] : primaryMfts_) {
      for (const auto& [sb, b] : mirrorMfts_) {
        if (!(a == b)) continue;
        const auto perCluster = MftClusterSectors(sa, sb, a);
        if (!perCluster || a.mftCluster > sa / *perCluster) continue;
        const uint64_t start = sa - *perCluster * a.mftCluster;
        if (start < first || start >= end || InsideRecognised(sa, {FsKind::kNtfs})) continue;
        Recognition r;
        r.kind = FsKind::kNtfs;
        r.sizeSectors = end - start;
        PartitionInfo* record = Append(r, start, 1, FoundHow::kMasterFileTable, "0,0,1", 1);
        if (record == nullptr) continue;
        record->sectorsPerCluster = static_cast<uint32_t>(*perCluster);
        record->mftStartSector = sa;
      }
    }
  }

  // Two directory clusters (D1, c1) and (D2, c2) of one volume lie u × (c2 − c1) sectors
  // apart, u its cluster size; both then give the same base d = D − u × c. Each pair of a
  // cluster with one of the next kDirectoryPairsTried gives a FAT16 (clusters below 65536)
  // and a FAT32 volume from d to the end of the range, unless one of that kind starts there.
  // d must lie inside the range [first, end).
  void InferFromDirectoryClusters(uint64_t first, uint64_t end) {
    for (auto a = directoryClusters_.begin(); a != directoryClusters_.end(); ++a) {
      auto b = std::next(a);
      for (std::size_t tried = 0; b != directoryClusters_.end() && tried < kDirectoryPairsTried; ++b, ++tried) {
        const auto [d1, c1] = *a;
        const auto [d2, c2] = *b;
        if (c2 <= c1) continue;
        const uint64_t u = (d2 - d1) / (c2 - c1);
        if (!IsClusterSize(u) || u * c2 > d2) continue;
        const uint64_t base = d2 - u * c2;
        if (base + u * c1 != d1 || base < first || base >= end || !OnDisk(base)) continue;
        if (InsideRecognised(d1, {FsKind::kFat16, FsKind::kFat32})) continue;
        if (c2 < 65536) AddInferred(FsKind::kFat16, base, u, end - base, 2);
        AddInferred(FsKind::kFat32, base, u, end - base, 4);
      }
    }
  }

 private:
  // The summary of the 1024-byte file record at s when it passes its check and is named name.
  std::optional<MftRecordSummary> NamedRecordAt(uint64_t s, std::string_view name) const {
    if (!OnDisk(s, 2)) return std::nullopt;
    std::array<std::byte, kFileRecordBytes> record{};
    ReadFully(device_, s * SECTOR_SIZE, record);
    if (!CheckFileRecord(record)) return std::nullopt;
    auto summary = SummarizeMftRecord(ByteView(record.data(), record.size()));
    if (!summary || summary->name != name) return std::nullopt;
    return summary;
  }

  // Record 0 of an MFT at s: "$MFT", followed by record 1, "$MFTMirr". It is the MFT itself
  // when record 5 follows, else its mirror.
  void NoteMftHint(uint64_t s, ByteView sector) {
    if (sector.U32Le(ntfs::kRecordNumber) != ntfs::kMftRecord) return;
    const auto mft = NamedRecordAt(s, "$MFT");
    if (!mft) return;
    const auto mirror = NamedRecordAt(s + kMftMirrorRecordOffset, "$MFTMirr");
    if (!mirror) return;
    const MftHint hint{static_cast<uint32_t>(mft->firstCluster), static_cast<uint32_t>(mirror->firstCluster),
                       mft->clusterCount};
    std::array<std::byte, kFileRecordBytes> record{};
    if (OnDisk(s + kFirstRecordPastMirror, 2)) ReadFully(device_, (s + kFirstRecordPastMirror) * SECTOR_SIZE, record);
    (CheckFileRecord(record) ? primaryMfts_ : mirrorMfts_).emplace(s, hint);
  }

  void NoteDirectoryCluster(uint64_t s, ByteView sector) {
    const auto cluster = DirectoryCluster(sector);
    if (!cluster) return;
    InferFromFatTables(fat32Tables_, FsKind::kFat32, s, *cluster);
    InferFromFatTables(fat16Tables_, FsKind::kFat16, s, *cluster);
    disk_.dirSectorCandidates.insert(s);
    directoryClusters_.emplace(s, *cluster);  // a sector already kept keeps its first number
  }

  // A FAT table start: F1 of its kind, or F2, which gives the FAT length and makes the other
  // kind's tables forgotten. A length beyond what a FAT of the kind can be forgets both.
  void NoteFatTable(uint64_t s, ByteView sector) {
    // A FAT16 table's first entries pass the masked FAT32 test too: FAT16 is tested first.
    const bool fat16 = StartsFat16Table(sector);
    const bool fat32 = !fat16 && StartsFat32Table(sector);
    if (!fat16 && !fat32) return;
    FatTablePair& tables = fat32 ? fat32Tables_ : fat16Tables_;
    if (!tables.first) {
      tables.first = s;
      return;
    }
    if (tables.second) return;
    tables.second = s;
    if (tables.Length() > (fat32 ? kMaxFat32TableSectors : kMaxFat16TableSectors)) {
      tables = {};
      return;
    }
    (fat32 ? fat16Tables_ : fat32Tables_) = {};
  }

  // A directory cluster d (cluster c) behind the two FATs of tables: the data area starts after
  // them (FAT16: and after the 32 sectors of the root folder), so c gives the cluster size and
  // the cluster base. The volume starts 2 (FAT32) or 6 (FAT16) sectors before its first FAT and
  // reaches to the end of the scan. The tables are forgotten once they gave a cluster size.
  void InferFromFatTables(FatTablePair& tables, FsKind kind, uint64_t d, uint32_t c) {
    if (!tables.second) return;
    const bool fat32 = kind == FsKind::kFat32;
    const uint64_t length = tables.Length();
    const uint64_t rootSectors = fat32 ? 0 : 32;
    const uint64_t startBefore = fat32 ? 2 : 6;
    if (d <= *tables.second + length + 1 + rootSectors || c < 3 || *tables.first < startBefore) return;
    const uint64_t dataStart = *tables.first + 2 * length + rootSectors;
    const uint64_t perCluster = (d - dataStart) / (c - 2);
    if (!IsClusterSize(perCluster) || perCluster * c > d) return;
    const uint64_t start = *tables.first - startBefore;
    const uint64_t firstFat = *tables.first;
    tables = {};
    if (start >= scanEnd_ || InsideRecognised(firstFat, {FsKind::kFat16, FsKind::kFat32})) return;
    Recognition r;
    r.kind = kind;
    r.sizeSectors = scanEnd_ - start;
    PartitionInfo* record = Append(r, start, 1, FoundHow::kFatTables, "0,0,1", 1);
    if (record == nullptr) return;
    record->sectorsPerCluster = static_cast<uint32_t>(perCluster);
    record->clusterBase = d - perCluster * c;
    record->fatSectors = static_cast<uint32_t>(length);
  }

  // True when sector s lies inside a listed volume whose file system was recognised as one of
  // kinds (by the table or by a boot sector, not inferred): hints met there are that volume's.
  bool InsideRecognised(uint64_t s, std::initializer_list<FsKind> kinds) const {
    return std::any_of(disk_.partitions.begin(), disk_.partitions.end(), [&](const PartitionInfo& p) {
      return p.foundBySearch != 1 && std::find(kinds.begin(), kinds.end(), p.fsKind) != kinds.end() &&
             p.startSector <= s && s - p.startSector < p.sectorCount;
    });
  }

  void AddInferred(FsKind kind, uint64_t base, uint64_t sectorsPerCluster, uint64_t sectors, uint64_t entryBytes) {
    Recognition r;
    r.kind = kind;
    r.sizeSectors = sectors;
    PartitionInfo* record = Append(r, base, 1, FoundHow::kDirectoryClusters, "0,0,1", 1);
    if (record == nullptr) return;
    record->sectorsPerCluster = static_cast<uint32_t>(sectorsPerCluster);
    record->clusterBase = base;
    record->fatSectors = static_cast<uint32_t>(std::min<uint64_t>(
        sectors / sectorsPerCluster * entryBytes / SECTOR_SIZE, std::numeric_limits<uint32_t>::max()));
  }

  // Overflow-safe start + sectorsPerCluster × cluster, nullopt when it leaves the disk.
  std::optional<uint64_t> ClusterSector(uint64_t start, uint64_t sectorsPerCluster, uint64_t cluster) const {
    if (sectorsPerCluster != 0 && cluster > (diskSectors_ - start) / sectorsPerCluster) return std::nullopt;
    const uint64_t s = start + sectorsPerCluster * cluster;
    return OnDisk(s, 2) ? std::optional<uint64_t>(s) : std::nullopt;
  }

  // The NTFS boot sector's own MFT cluster (u64 at 48) holds a valid file record.
  bool MftConfirmed(uint64_t start, const Sector& boot) const {
    const ByteView b(boot.data(), boot.size());
    const auto mft = ClusterSector(start, b.U8(13), b.U64Le(48));
    if (!mft) return false;
    std::array<std::byte, kFileRecordBytes> record{};
    ReadFully(device_, *mft * SECTOR_SIZE, record);
    return CheckFileRecord(record);
  }

  void TestNtfsBackup(uint64_t backupSector, uint64_t start, const Sector& backup, uint8_t entryKind,
                      const std::string& position) {
    if (!OnDisk(start) || backupSector == start) return;
    const Recognition r = RecogniseAt(start, &backup);
    if (r.kind != FsKind::kNtfs || !MftConfirmed(start, backup)) return;
    Add(r, start, entryKind, FoundHow::kBackupBootSector, position);
  }

  // A FAT32 boot sector at s: a primary when its hidden-sector count is s, the backup at +6
  // when it is s − 6. With a count that says neither, s is tried as the volume start and, when
  // its FAT does not confirm that, s − 6.
  void TestFat32(uint64_t s, const Sector& boot, bool confirmFatTable, const std::string& position) {
    const ByteView b(boot.data(), boot.size());
    const uint64_t hidden = b.U32Le(28);
    std::vector<uint64_t> starts;
    if (hidden == s || (s >= kFat32BackupOffset && hidden == s - kFat32BackupOffset)) {
      starts.push_back(hidden);
    } else {
      starts.push_back(s);
      if (confirmFatTable && s >= kFat32BackupOffset) starts.push_back(s - kFat32BackupOffset);
    }
    for (const uint64_t start : starts) {
      if (confirmFatTable) {
        const uint64_t fat = start + b.U16Le(14);  // reserved sectors
        if (!OnDisk(fat)) continue;
        const Sector table = ReadSector(fat);
        if (!StartsFat32Table(ByteView(table.data(), table.size()))) continue;
      }
      const Recognition r = RecogniseAt(start, start == s ? nullptr : &boot);
      if (r.kind != FsKind::kFat32) continue;
      Add(r, start, 1, start == s ? FoundHow::kBootSector : FoundHow::kBackupBootSector, position);
      return;
    }
  }

  // An XFS superblock at s. A copy at the start of allocation group g (its realtime inodes
  // null, as mkfs writes the copies) is followed by the group's AGF, which names g: the file
  // system starts g groups before s. False when nothing was made of it.
  bool TestXfs(uint64_t s, const Sector& sector, const Recognition& r, uint8_t entryKind, const std::string& position) {
    const auto sb = ReadXfsSuperblockFacts(ByteView(sector.data(), sector.size()));
    if (!sb) return false;
    if (!sb->realtimeInodesNull) {
      Add(r, s, entryKind, FoundHow::kSuperblock, position);
      return true;
    }
    const uint64_t agfByte = s * SECTOR_SIZE + sb->sectorSize;
    if (sb->sectorSize < SECTOR_SIZE || agfByte / SECTOR_SIZE >= diskSectors_) return false;
    std::array<std::byte, SECTOR_SIZE> agf{};
    ReadFully(device_, agfByte, agf);
    const auto agfGroup = XfsAgfGroup(ByteView(agf.data(), agf.size()));
    if (!agfGroup || *agfGroup >= sb->agcount) return false;
    const uint64_t group = *agfGroup;
    const uint64_t groupSectors = sb->GroupBytes() / SECTOR_SIZE;
    if (groupSectors != 0 && group > s / groupSectors) return false;
    const uint64_t start = s - group * groupSectors;
    // The volume seen from its start: the probe table's size and label come from this copy.
    Sector copy = sector;
    const Recognition fromCopy = RecogniseAt(start, &copy);
    if (fromCopy.kind != FsKind::kXfs) return false;
    Add(fromCopy, start, entryKind, group == 0 ? FoundHow::kSuperblock : FoundHow::kSecondarySuperblock, position);
    return true;
  }

  // A volume of the same family at the same start (FAT32: or six sectors away) that an
  // earlier search found, or, for FAT32 and the inferred volumes, that any listing has.
  bool IsDuplicate(uint64_t start, uint8_t typeByte, bool inferred) const {
    const bool fat32 = Family(typeByte) == Family(type_byte::kFat32);
    return std::any_of(disk_.partitions.begin(), disk_.partitions.end(), [&](const PartitionInfo& p) {
      if (inferred) return p.startSector == start && Family(p.typeByte) == Family(typeByte);
      if (p.foundBySearch != 2 && !(fat32 && p.foundBySearch == 0)) return false;
      if (Family(p.typeByte) != Family(typeByte)) return false;
      if (p.startSector == start) return true;
      return fat32 && (p.startSector == start + kFat32BackupOffset || start == p.startSector + kFat32BackupOffset);
    });
  }

  void Add(const Recognition& r, uint64_t start, uint8_t entryKind, FoundHow how, const std::string& position) {
    Append(r, start, entryKind, how, position, 2);
  }

  // The record appended, nullptr when it was not (a duplicate, a start off the disk).
  PartitionInfo* Append(const Recognition& r, uint64_t start, uint8_t entryKind, FoundHow how,
                        const std::string& position, uint32_t foundBySearch) {
    uint8_t typeByte = 0;
    switch (r.kind) {
      case FsKind::kXfs: typeByte = kXfsType; break;
      case FsKind::kNtfs: typeByte = type_byte::kNtfs; break;
      case FsKind::kFat32: typeByte = type_byte::kFat32; break;
      case FsKind::kFat16: typeByte = type_byte::kFat16; break;
      default: return nullptr;
    }
    if (!OnDisk(start) || IsDuplicate(start, typeByte, foundBySearch == 1)) return nullptr;
    PartitionInfo record;
    record.name = "Partition" + std::to_string(disk_.partitions.size());
    record.diskPath = disk_.devicePath;
    record.startSector = start;
    record.sectorCount = r.sizeSectors;
    record.typeByte = typeByte;
    record.entryKind = entryKind;
    record.foundBySearch = foundBySearch;
    if (r.kind == FsKind::kXfs) record.bytesPerSector = r.sectorSize;
    ApplyRecognition(r, record);
    FoundVolume found;
    found.partitionIndex = disk_.partitions.size();
    found.how = how;
    found.resultLine = record.fsMarker + ";" + record.label + ";" + position + ";" +
                       std::to_string(record.sectorCount) + ";" + (entryKind == 2 ? "逻辑" : "主") + ";";
    disk_.partitions.push_back(std::move(record));
    result_.found.push_back(std::move(found));
    if (onFound_) onFound_(result_.found.back(), disk_.partitions.back());
    return &disk_.partitions.back();
  }

  DiskInfo& disk_;
  const BlockDevice& device_;
  const uint64_t diskSectors_;
  const FoundObserver& onFound_;
  SearchResult result_;
  std::map<uint64_t, uint32_t> directoryClusters_;  // sector → cluster number, of the sector scan
  std::map<uint64_t, MftHint> primaryMfts_;         // sector of record 0 → its hint, of the sector scan
  std::map<uint64_t, MftHint> mirrorMfts_;
  FatTablePair fat32Tables_, fat16Tables_;  // of the sector scan
  uint64_t scanEnd_ = 0;                    // the sector after the scan's range
};

// Reads count sectors from first in blocks and hands every sector to the search. Block i is
// announced before it is read; false when stopped. A block is read in pieces that stay in the
// processor's cache while their sectors are tested.
bool SweepSectors(Search& search, uint64_t first, uint64_t count, Progress& progress, bool scan) {
  AlignedBuffer piece(std::min(count, kPieceSectors) * SECTOR_SIZE);
  for (uint64_t i = 0; i * kBlockSectors < count; ++i) {
    if (progress.StopRequested()) return false;
    progress.SetStatus(MessageText::Format("%1 扇区被扫描", i * kBlockSectors));
    progress.SetPosition(i);
    const uint64_t blockFirst = first + i * kBlockSectors;
    const uint64_t blockEnd = blockFirst + std::min(kBlockSectors, count - i * kBlockSectors);
    for (uint64_t at = blockFirst; at < blockEnd; at += kPieceSectors) {
      const uint64_t sectors = std::min(kPieceSectors, blockEnd - at);
      ReadFully(search.Device(), at * SECTOR_SIZE, std::span(piece.data(), sectors * SECTOR_SIZE));
      for (uint64_t k = 0; k < sectors; ++k)
        search.TestSector(at + k, ByteView(piece.data() + k * SECTOR_SIZE, SECTOR_SIZE), scan);
    }
  }
  return true;
}

}  // namespace

std::string_view FoundHowText(FoundHow how) {
  switch (how) {
    case FoundHow::kBootSector: return "boot sector";
    case FoundHow::kBackupBootSector: return "backup boot sector";
    case FoundHow::kSuperblock: return "superblock";
    case FoundHow::kSecondarySuperblock: return "secondary superblock";
    case FoundHow::kDirectoryClusters: return "directory clusters";
    case FoundHow::kMasterFileTable: return "master file table";
    case FoundHow::kFatTables: return "file allocation tables";
  }
  return "";
}

SearchResult SearchByGeometry(DiskInfo& disk, DevicePool& pool, SearchUnit unit, uint32_t heads, Progress& progress,
                              const FoundObserver& onFound) {
  const BlockDevice* device = pool.Get(disk.devicePath);
  if (device == nullptr) return {};
  Search search(disk, *device, onFound);
  const uint64_t h = heads != 0 ? heads : disk.tracksPerCylinder;
  const uint64_t s = disk.sectorsPerTrack;
  if (h == 0 || s == 0) return search.Result();
  const uint64_t cylinders = disk.sizeBytes / SECTOR_SIZE / h / s;
  disk.cylinders = static_cast<uint32_t>(std::min<uint64_t>(cylinders, std::numeric_limits<uint32_t>::max()));

  if (unit == SearchUnit::kSector) {
    const uint64_t count = search.DiskSectors();
    progress.BeginRange(disk.sizeBytes / (uint64_t{1} << 20) / 10, 1);
    search.Result().stopped = !SweepSectors(search, 0, count, progress, false);
    return search.Result();
  }
  progress.BeginRange(cylinders, 1);
  const uint64_t tracks = unit == SearchUnit::kHead ? h : 1;
  for (uint64_t c = 0; c < cylinders; ++c) {
    progress.Step();
    if (progress.StopRequested()) {
      search.Result().stopped = true;
      break;
    }
    for (uint64_t track = 0; track < tracks; ++track) {
      for (uint64_t k = 0; k < 2; ++k) {
        const uint64_t p = (c * h + track) * s + kCandidateOffset * k;
        // Cylinder 0 holds only primary entries; elsewhere the second candidate is a logical
        // volume behind its extended boot record.
        const uint8_t entryKind = c == 0 || k == 0 ? 1 : 2;
        const std::string position = std::to_string(c) + "," + std::to_string(k) + ",1";
        search.TestCandidate(p, entryKind, position);
        search.TestNtfsBackupBefore(p, entryKind, position);
      }
    }
  }
  return search.Result();
}

SearchResult ScanSectors(DiskInfo& disk, DevicePool& pool, uint64_t first, uint64_t count, Progress& progress,
                         const FoundObserver& onFound) {
  const BlockDevice* device = pool.Get(disk.devicePath);
  if (device == nullptr) return {};
  Search search(disk, *device, onFound);
  first = std::min(first, search.DiskSectors());
  count = std::min(count, search.DiskSectors() - first);
  progress.BeginRange(count / 2048 / 10, 1);
  search.SetScanEnd(first + count);
  search.Result().stopped = !SweepSectors(search, first, count, progress, true);
  if (!search.Result().stopped) {
    search.InferFromDirectoryClusters(first, first + count);
    search.InferFromMftHints(first, first + count);
  }
  return search.Result();
}

}  // namespace vellumar
