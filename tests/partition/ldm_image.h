// Hand-built dynamic-disk images (no Linux tool writes LDM): an MBR entry of type 0x42, the
// PRIVHEAD at sector 6 and its two copies in the configuration area, TOCBLOCKs, the VMDB at
// configuration start + 17 and one VBLK per object, then volume data laid over the member
// extents as the layout says.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vellumar::test {

inline constexpr uint64_t kLdmDiskSectors = 16384;   // 8 MiB per disk unless set otherwise
inline constexpr uint64_t kLdmConfigSectors = 2048;  // the last MiB of the disk
inline constexpr uint64_t kLdmConfigStart = kLdmDiskSectors - kLdmConfigSectors;
inline constexpr uint64_t kLdmDataStart = 63;  // every disk's logical disk unless set otherwise
inline constexpr uint32_t kLdmRecord = 128;

struct LdmExtent {
  int disk = 0;
  uint64_t start = 0;  // sectors inside the logical disk
  uint64_t size = 0;
};

struct LdmVolumeDesc {
  std::string name;
  uint8_t layout = 2;            // 1 striped, 2 spanned (also simple), 3 RAID-5
  uint64_t stripeSize = 0;       // sectors, layouts 1 and 3
  std::vector<LdmExtent> parts;  // in the volume's order
  std::string driveHint;
  std::vector<std::size_t> recordOrder = {};  // indexes into parts in the order of their records; empty: in order
  bool columns = false;                       // the partition records carry their column (flag 0x08)
};

inline std::string GuidText(int n) {
  char s[40];
  std::snprintf(s, sizeof s, "%08x-1111-2222-3333-%012x", 0xA0B0C000 + n, 0xDEAD00 + n);
  return s;
}

class LdmImageBuilder {
 public:
  std::string groupGuid = GuidText(99);
  std::string groupName = "TestDg0";
  uint16_t privMajor = 2, privMinor = 12;
  std::vector<std::string> diskGuids;  // one per disk
  std::vector<uint64_t> dataStarts;    // first sector of each disk's logical disk
  std::vector<LdmVolumeDesc> volumes;
  uint64_t diskSectors = kLdmDiskSectors;

  uint64_t ConfigStart() const { return diskSectors - kLdmConfigSectors; }

  explicit LdmImageBuilder(int diskCount) {
    for (int i = 0; i < diskCount; ++i) {
      diskGuids.push_back(GuidText(i));
      dataStarts.push_back(kLdmDataStart);
    }
  }

  // Sectors of a volume: striped and RAID-5 count data units only.
  static uint64_t VolumeSectors(const LdmVolumeDesc& v) {
    uint64_t n = 0;
    for (const auto& p : v.parts) n += p.size;
    if (v.layout == 3) n -= n / v.parts.size();
    return n;
  }

  // Sequence number of the last record.
  uint32_t LastSequence() const {
    uint32_t n = 3 + 1 + static_cast<uint32_t>(diskGuids.size());
    for (const auto& v : volumes) n += 2 + static_cast<uint32_t>(v.parts.size());
    return n;
  }

  std::vector<std::vector<uint8_t>> Build() const {
    std::vector<std::vector<uint8_t>> disks;
    const std::vector<uint8_t> records = Records();
    for (std::size_t d = 0; d < diskGuids.size(); ++d) {
      std::vector<uint8_t> img(diskSectors * 512);
      // MBR: one entry of type 0x42 from the logical disk's start to the end of the disk.
      uint8_t* e = &img[446];
      e[4] = 0x42;
      Le32(e + 8, static_cast<uint32_t>(dataStarts[d]));
      Le32(e + 12, static_cast<uint32_t>(diskSectors - dataStarts[d]));
      img[510] = 0x55;
      img[511] = 0xAA;
      for (uint64_t s : {uint64_t{6}, diskSectors - 1, diskSectors - 192})
        Privhead(&img[s * 512], diskGuids[d], dataStarts[d]);
      for (uint64_t s : {uint64_t{1}, uint64_t{2}}) Tocblock(&img[(ConfigStart() + s) * 512]);
      uint8_t* vmdb = &img[(ConfigStart() + 17) * 512];
      std::memcpy(vmdb, records.data(), records.size());
      disks.push_back(std::move(img));
    }
    return disks;
  }

  // Places volume bytes on the member extents of the images.
  void Lay(std::vector<std::vector<uint8_t>>& disks, const LdmVolumeDesc& v, const std::string& data,
           uint64_t unitSectors) const {
    auto at = [&](std::size_t member, uint64_t sector) {
      const LdmExtent& p = v.parts[member];
      return &disks[p.disk][(dataStarts[p.disk] + p.start + sector) * 512];
    };
    const uint64_t n = v.parts.size(), unit = unitSectors * 512;
    if (v.layout == 2) {
      uint64_t done = 0;
      for (std::size_t m = 0; m < n; ++m) {
        const uint64_t len = std::min<uint64_t>(v.parts[m].size * 512, data.size() - done);
        std::memcpy(at(m, 0), data.data() + done, len);
        done += len;
      }
    } else if (v.layout == 1) {
      for (uint64_t q = 0; q * unit < data.size(); ++q)
        std::memcpy(at(q % n, (q / n) * unitSectors), data.data() + q * unit, unit);
    } else {
      // Left-symmetric: the parity of row r on member n-1-(r mod n), data from the member after it.
      for (uint64_t q = 0; q * unit < data.size(); ++q) {
        const uint64_t row = q / (n - 1), parity = (n - 1) - row % n;
        const uint64_t member = (parity + 1 + q % (n - 1)) % n;
        std::memcpy(at(member, row * unitSectors), data.data() + q * unit, unit);
        uint8_t* p = at(parity, row * unitSectors);
        for (uint64_t i = 0; i < unit; ++i) p[i] ^= static_cast<uint8_t>(data[q * unit + i]);
      }
    }
  }

 private:
  static void Be(uint8_t* p, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
  }
  static void Le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
  }

  void Privhead(uint8_t* s, const std::string& diskGuid, uint64_t dataStart) const {
    std::memcpy(s, "PRIVHEAD", 8);
    Be(s + 8, 0x2C1, 4);  // checksum field, not examined
    Be(s + 12, privMajor, 2);
    Be(s + 14, privMinor, 2);
    std::memcpy(s + 48, diskGuid.data(), diskGuid.size());
    std::memcpy(s + 112, GuidText(77).data(), 36);  // host GUID
    std::memcpy(s + 176, groupGuid.data(), groupGuid.size());
    std::memcpy(s + 240, groupName.data(), groupName.size());
    Be(s + 283, dataStart, 8);
    Be(s + 291, ConfigStart() - dataStart, 8);
    Be(s + 299, ConfigStart(), 8);
    Be(s + 307, kLdmConfigSectors, 8);
    Be(s + 315, 2, 8);     // TOC size
    Be(s + 323, 2, 4);     // number of configurations
    Be(s + 327, 2, 4);     // number of logs
    Be(s + 331, 1472, 8);  // configuration size
    Be(s + 339, 224, 8);   // log size
    Be(s + 347, 0x0B, 4);  // disk signature, unused
  }

  static void Tocblock(uint8_t* s) {
    std::memcpy(s, "TOCBLOCK", 8);
    Be(s + 8, 1, 4);
    std::memcpy(s + 36, "config", 6);
    Be(s + 46, 17, 8);
    Be(s + 54, 1472, 8);
    std::memcpy(s + 70, "log", 3);
    Be(s + 80, 1489, 8);
    Be(s + 88, 224, 8);
  }

  // One VBLK with the given type and data, at sequence seq.
  static void Vblk(std::vector<uint8_t>& area, uint32_t seq, uint8_t type, uint8_t flags,
                   const std::vector<uint8_t>& data) {
    uint8_t* r = &area[seq * kLdmRecord];
    std::memcpy(r, "VBLK", 4);
    Be(r + 4, seq, 4);
    Be(r + 8, seq, 4);  // group number
    Be(r + 12, 0, 2);
    Be(r + 14, 1, 2);  // one record in the group
    r[18] = flags;
    r[19] = type;
    Be(r + 20, data.size(), 4);
    std::memcpy(r + 24, data.data(), data.size());
  }

  struct Data {
    std::vector<uint8_t> b;
    Data& Num(uint64_t v) {
      int n = 1;
      while (n < 8 && (v >> (8 * n)) != 0) ++n;
      b.push_back(static_cast<uint8_t>(n));
      for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
      return *this;
    }
    Data& Str(const std::string& s) {
      b.push_back(static_cast<uint8_t>(s.size()));
      b.insert(b.end(), s.begin(), s.end());
      return *this;
    }
    Data& Zeros(int n) {
      b.insert(b.end(), n, 0);
      return *this;
    }
    Data& Byte(uint8_t v) {
      b.push_back(v);
      return *this;
    }
    Data& Be64(uint64_t v) {
      for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
      return *this;
    }
  };

  // The VMDB sector (sequence 0 … 3) followed by the records from sequence 4 on.
  std::vector<uint8_t> Records() const {
    std::vector<uint8_t> area(kLdmRecord * 64);
    uint32_t seq = 4;
    uint64_t id = 1;
    const uint64_t groupId = id++;
    Vblk(area, seq++, 0x35, 0, Data().Num(groupId).Str(groupName).Str(groupGuid).Zeros(4).b);
    std::vector<uint64_t> diskIds;
    for (std::size_t d = 0; d < diskGuids.size(); ++d) {
      diskIds.push_back(id++);
      Vblk(area, seq++, 0x34, 0,
           Data().Num(diskIds.back()).Str("Disk" + std::to_string(d + 1)).Str(diskGuids[d]).Str("").Zeros(4).b);
    }
    int volumeNumber = 1;
    std::vector<int> partsOnDisk(diskGuids.size());
    for (const LdmVolumeDesc& v : volumes) {
      const uint64_t volId = id++, compId = id++;
      const bool raid = v.layout == 3;
      Data vol;
      vol.Num(volId).Str(v.name).Str(raid ? "raid5" : "gen").Str("").Zeros(14).Byte(raid ? 4 : 3).Byte(0);
      vol.Byte(static_cast<uint8_t>(volumeNumber++)).Zeros(3).Byte(0).Num(1).Zeros(16);
      vol.Num(VolumeSectors(v)).Zeros(4).Byte(0x07);
      for (int i = 0; i < 16; ++i) vol.Byte(static_cast<uint8_t>(volumeNumber * 16 + i));
      if (!v.driveHint.empty()) vol.Str(v.driveHint);
      Vblk(area, seq++, 0x51, v.driveHint.empty() ? 0 : 0x02, vol.b);
      Data comp;
      comp.Num(compId).Str(v.name + "-01").Str("ACTIVE").Byte(v.layout).Zeros(4).Num(v.parts.size()).Zeros(16);
      comp.Num(volId);
      if (v.stripeSize) comp.Zeros(1).Num(v.stripeSize).Num(v.parts.size());
      Vblk(area, seq++, 0x32, v.stripeSize ? 0x10 : 0, comp.b);
      std::vector<uint64_t> offsets;  // of each part in the volume
      for (uint64_t k = 0, at = 0; k < v.parts.size(); at += v.parts[k++].size) offsets.push_back(at);
      std::vector<std::size_t> order = v.recordOrder;
      if (order.empty())
        for (std::size_t k = 0; k < v.parts.size(); ++k) order.push_back(k);
      for (const std::size_t k : order) {
        const LdmExtent& p = v.parts[k];
        Data part;
        part.Num(id++).Str("Disk" + std::to_string(p.disk + 1) + "-0" + std::to_string(++partsOnDisk[p.disk]));
        part.Zeros(12);
        part.Be64(p.start).Be64(offsets[k]).Num(p.size).Num(compId).Num(diskIds[p.disk]);
        if (v.columns) part.Num(k);
        Vblk(area, seq++, 0x33, v.columns ? 0x08 : 0, part.b);
      }
    }
    // The VMDB itself.
    uint8_t* h = area.data();
    std::memcpy(h, "VMDB", 4);
    Be(h + 4, seq - 1, 4);
    Be(h + 8, kLdmRecord, 4);
    Be(h + 12, 512, 4);
    Be(h + 16, 1, 2);  // consistent
    Be(h + 18, 4, 2);
    Be(h + 20, 10, 2);
    std::memcpy(h + 22, groupName.data(), groupName.size());
    std::memcpy(h + 53, groupGuid.data(), groupGuid.size());
    Be(h + 117, 1, 8);  // committed sequence
    Be(h + 125, 1, 8);  // pending sequence
    std::size_t parts = 0;
    for (const LdmVolumeDesc& v : volumes) parts += v.parts.size();
    Be(h + 133, volumes.size(), 4);  // volumes, components, partitions, disks
    Be(h + 137, volumes.size(), 4);
    Be(h + 141, parts, 4);
    Be(h + 145, diskGuids.size(), 4);
    area.resize(seq * kLdmRecord);
    return area;
  }
};

}  // namespace vellumar::test
