#include "core/read_volume.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vellumar {
namespace {

enum class PieceResult { kRead, kMissing, kFailed };

// Reads one piece from a member extent at member byte position pos. A position at or beyond
// the extent's end fails; a piece that runs past the end is cut there (a short read).
PieceResult ReadMember(const StripeMember& member, uint32_t sectorBytes, uint64_t pos,
                       std::byte* dst, uint64_t len, DevicePool& pool, uint64_t& got) {
  got = 0;
  const uint64_t extentBytes = member.sectorCount * sectorBytes;
  if (pos >= extentBytes) return PieceResult::kFailed;
  if (member.path.empty()) return PieceResult::kMissing;
  const BlockDevice* dev = pool.Get(member.path);
  if (dev == nullptr) return PieceResult::kFailed;
  const uint64_t n = std::min(len, extentBytes - pos);
  const int64_t r = dev->ReadAt(member.startSector * sectorBytes + pos, {dst, n});
  if (r < 0) return PieceResult::kFailed;
  got = static_cast<uint64_t>(r);
  return PieceResult::kRead;
}

// A RAID-5 member's bytes as the XOR of the same bytes of every other member.
bool Rebuild(const std::map<uint8_t, StripeMember>& members, uint8_t missing, uint32_t sectorBytes,
             uint64_t pos, std::byte* dst, uint64_t len, DevicePool& pool) {
  std::memset(dst, 0, len);
  std::vector<std::byte> tmp(len);
  for (const auto& [key, m] : members) {
    if (key == missing) continue;
    uint64_t got = 0;
    if (ReadMember(m, sectorBytes, pos, tmp.data(), len, pool, got) != PieceResult::kRead) return false;
    if (got < len) std::memset(tmp.data() + got, 0, len - got);
    for (uint64_t i = 0; i < len; ++i) dst[i] ^= tmp[i];
  }
  return true;
}

}  // namespace

bool ReadVolume(const BlockDevice* handle, std::byte* buffer, uint64_t length, uint64_t& bytesRead,
                uint64_t offset, const PartitionInfo& partition, DevicePool& pool,
                uint64_t* missingBytes) {
  bytesRead = 0;
  if (partition.memberLayout == member_layout::kSingle) {
    if (handle == nullptr) return false;
    const int64_t r = handle->ReadAt(offset, {buffer, length});
    if (r < 0) return false;
    bytesRead = static_cast<uint64_t>(r);
    return true;
  }

  const auto& members = partition.members;
  const uint64_t n = members.size();
  const uint32_t b = partition.bytesPerSector ? partition.bytesPerSector : SECTOR_SIZE;
  if (n == 0) return false;
  std::vector<const std::pair<const uint8_t, StripeMember>*> byIndex;
  for (const auto& entry : members) byIndex.push_back(&entry);

  // Handles one piece: a missing member is rebuilt (RAID-5), zero-filled (when the caller
  // takes gaps) or fails the read.
  auto piece = [&](uint64_t index, uint64_t pos, uint64_t len) -> bool {
    const auto& [key, member] = *byIndex[index];
    uint64_t got = 0;
    switch (ReadMember(member, b, pos, buffer + bytesRead, len, pool, got)) {
      case PieceResult::kRead:
        // A short read is accepted; its missing tail reads as zeros.
        if (got < len) std::memset(buffer + bytesRead + got, 0, len - got);
        bytesRead += len;
        return true;
      case PieceResult::kMissing:
        if (partition.memberLayout == member_layout::kRaid5) {
          if (!Rebuild(members, key, b, pos, buffer + bytesRead, len, pool)) return false;
        } else if (missingBytes != nullptr) {
          std::memset(buffer + bytesRead, 0, len);
          *missingBytes += len;
        } else {
          return false;
        }
        bytesRead += len;
        return true;
      case PieceResult::kFailed:
        return false;
    }
    return false;
  };

  if (partition.memberLayout == member_layout::kSpanned) {
    uint64_t base = 0;
    for (uint64_t i = 0; i < n && bytesRead < length; ++i) {
      const uint64_t extent = byIndex[i]->second.sectorCount * b;
      const uint64_t pos = offset + bytesRead;
      if (pos >= base + extent) {
        base += extent;
        continue;
      }
      const uint64_t len = std::min(length - bytesRead, base + extent - pos);
      if (!piece(i, pos - base, len)) return false;
      base += extent;
    }
    return true;  // running out of members ends the read with what was read
  }

  const uint64_t unit = static_cast<uint64_t>(partition.stripeSectors) * b;
  if (unit == 0) return false;
  if (partition.memberLayout == member_layout::kStriped) {
    while (bytesRead < length) {
      const uint64_t pos = offset + bytesRead;
      const uint64_t q = pos / unit, within = pos % unit;
      const uint64_t len = std::min(unit - within, length - bytesRead);
      if (!piece(q % n, (q / n) * unit + within, len)) return false;
    }
    return true;
  }
  if (partition.memberLayout == member_layout::kRaid5) {
    if (n < 2) return false;
    while (bytesRead < length) {
      const uint64_t pos = offset + bytesRead;
      const uint64_t q = pos / unit, within = pos % unit;
      const uint64_t row = q / (n - 1);
      const uint64_t parity = (n - 1) - (row % n);
      const uint64_t data = (parity + 1 + (q % (n - 1))) % n;
      const uint64_t len = std::min(unit - within, length - bytesRead);
      if (!piece(data, row * unit + within, len)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace vellumar
