/*
 * Decodes attribute fork blocks that the caller has already read: a leaf yields entries, a node
 * yields child block numbers, and a remote value is joined from its blocks. The caller follows the
 * children and fetches remote values itself, using valueBlock and valueLength of an entry with
 * RemoteValueBlocks, then DecodeRemoteValue. Block-level checks come before any entry is decoded.
 * A bad leaf entry is skipped while its neighbours are kept, so damage and usable entries can
 * occur together.
 */
#include "xfs/attribute_blocks.h"

#include <algorithm>
#include <cstring>

#include "xfs/crc32c.h"

namespace vellumar {

namespace {

constexpr uint16_t kLeafMagicV4 = 0xFBEE;
constexpr uint16_t kLeafMagicV5 = 0x3BEE;
constexpr uint16_t kNodeMagicV4 = 0xFEBE;
constexpr uint16_t kNodeMagicV5 = 0x3EBE;
constexpr std::size_t kMagic = 8;
constexpr std::size_t kCrc = 12;
constexpr std::size_t kUuid = 32;
constexpr std::size_t kOwner = 48;
constexpr std::size_t kCount = 12;  // v4; v5 at kInfoV5
constexpr std::size_t kInfoV5 = 56;
constexpr std::size_t kLeafHeaderV4 = 32;
constexpr std::size_t kLeafHeaderV5 = 80;
constexpr std::size_t kNodeHeaderV4 = 16;
constexpr std::size_t kNodeHeaderV5 = 64;
constexpr std::size_t kEntry = 8;
constexpr int kMaxNodeLevel = 5;  // the deepest attribute tree the format allows

constexpr uint8_t kLocal = 0x01;
constexpr uint8_t kOtherNamespaces = 0x02 | 0x04 | 0x08;
constexpr uint8_t kIncomplete = 0x80;

// Remote value block header (v5): magic "XARM", offset u32, bytes u32, crc, uuid, owner u64,
// blkno u64, lsn u64.
constexpr const char* kRemoteMagic = "XARM";
constexpr std::size_t kRemoteOffset = 4;
constexpr std::size_t kRemoteBytes = 8;
constexpr std::size_t kRemoteCrc = 12;
constexpr std::size_t kRemoteUuid = 16;
constexpr std::size_t kRemoteOwner = 32;
constexpr std::size_t kRemoteHeader = 56;

// The range test comes first because memcmp reads the block's memory directly.
bool UuidAt(ByteView block, std::size_t offset, const std::array<uint8_t, 16>& uuid) {
  return block.Has(offset, uuid.size()) && std::memcmp(block.data() + offset, uuid.data(), uuid.size()) == 0;
}

// Keeps the first reason; later ones are dropped.
void Damage(XfsAttributeBlock& out, const std::string& why) {
  if (out.damage.empty()) out.damage = why;
}

// Requires a block at least header bytes long, which DecodeAttributeBlock has checked; otherwise
// the subtraction below would wrap.
void DecodeLeaf(ByteView block, std::size_t header, std::size_t count, XfsAttributeBlock& out) {
  const std::size_t maxEntries = (block.size() - header) / kEntry;
  // A 4096-byte v4 block has room for (4096 - 32) / 8 = 508 entries. A larger count is cut to
  // that, and the entries that do fit are still decoded.
  if (count > maxEntries) {
    Damage(out, "more leaf entries than the block holds");
    count = maxEntries;
  }
  // The names and values of a sound leaf lie side by side behind the entry table: entries
  // that would need more than that room overlap one another (a hostile or damaged block).
  const std::size_t room = block.size() - std::min(block.size(), header + kEntry * count);
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = header + kEntry * i;
    const uint8_t flags = block.U8(entry + 6);
    // Skipped before their position is looked at, so these entries neither report damage nor use
    // up any of the room.
    if ((flags & (kOtherNamespaces | kIncomplete)) != 0) continue;
    const std::size_t at = block.U16Be(entry + 4);
    XfsAttributeEntry e;
    std::size_t nameAt = 0, nameLength = 0, valueLength = 0;
    if ((flags & kLocal) != 0) {
      valueLength = block.U16Be(at);
      nameLength = block.U8(at + 2);
      nameAt = at + 3;
    } else {
      e.remote = true;
      e.valueBlock = block.U32Be(at);
      e.valueLength = block.U32Be(at + 4);
      nameLength = block.U8(at + 8);
      nameAt = at + 9;
    }
    // The name must begin behind the entry table, and name and value must end inside the block.
    // For a remote entry the local valueLength is still 0, so only its name has to fit here; its
    // value's size is limited separately.
    const bool fits = at >= header + kEntry * count && block.Has(nameAt, nameLength + valueLength);
    if (!fits || nameLength == 0 || (e.remote && e.valueLength > kMaxAttributeValue)) {
      Damage(out, "a leaf entry lies outside its block");
      continue;
    }
    // Counts the fixed fields too: a local entry with a 4-byte name and a 5-byte value takes 3 + 4
    // + 5 = 12 bytes.
    const std::size_t bytes = (nameAt - at) + nameLength + valueLength;
    // used never exceeds room, so the subtraction cannot wrap. Without this limit, many entries
    // could point at the same large value and multiply the memory copied.
    if (bytes > room - used) {
      Damage(out, "leaf entries that overlap one another");
      continue;
    }
    used += bytes;
    e.name = block.Text(nameAt, nameLength);
    if (!e.remote) e.value = block.Text(nameAt + nameLength, valueLength);
    out.entries.push_back(std::move(e));
  }
}

void DecodeNode(ByteView block, std::size_t header, std::size_t count, int level, XfsAttributeBlock& out) {
  if (level < 1 || level > kMaxNodeLevel) {
    // The caller has already set kNode; it is taken back so that a node with an impossible level
    // is not followed.
    out.kind = XfsAttributeBlock::Kind::kUnknown;
    Damage(out, "a node level of " + std::to_string(level));
    return;
  }
  out.level = level;
  const std::size_t maxEntries = (block.size() - header) / kEntry;
  if (count > maxEntries) {
    Damage(out, "more node entries than the block holds");
    count = maxEntries;
  }
  // The 4 skips the hash, leaving the child's block number.
  for (std::size_t i = 0; i < count; ++i) out.children.push_back(block.U32Be(header + kEntry * i + 4));
}

}  // namespace

XfsAttributeBlock DecodeAttributeBlock(ByteView block, const XfsAttributeBlockCheck& check) {
  XfsAttributeBlock out;
  const uint16_t magic = block.U16Be(kMagic);
  const bool leaf = magic == (check.v5 ? kLeafMagicV5 : kLeafMagicV4);
  const bool node = magic == (check.v5 ? kNodeMagicV5 : kNodeMagicV4);
  // For an unknown magic this gives the node size, which does no harm because the next test
  // rejects the block anyway.
  const std::size_t header = leaf ? (check.v5 ? kLeafHeaderV5 : kLeafHeaderV4) : (check.v5 ? kNodeHeaderV5 : kNodeHeaderV4);
  if ((!leaf && !node) || block.size() < header) {
    out.damage = "no attribute leaf or node";
    return out;
  }
  if (check.v5) {
    // Tested ahead of the checksum so that an intact block belonging to another inode gets its own
    // reason. A v4 block has neither owner nor CRC, so there the magic and the size must suffice.
    if (block.U64Be(kOwner) != check.owner) {
      out.damage = "an attribute block of another inode";
      return out;
    }
    if (!UuidAt(block, kUuid, check.uuid) || !XfsCrcMatches(block, kCrc)) {
      out.damage = "an attribute block failing its checksum";
      return out;
    }
  }
  const std::size_t countAt = check.v5 ? kInfoV5 : kCount;
  const std::size_t count = block.U16Be(countAt);
  if (leaf) {
    out.kind = XfsAttributeBlock::Kind::kLeaf;
    DecodeLeaf(block, header, count, out);
  } else {
    out.kind = XfsAttributeBlock::Kind::kNode;
    DecodeNode(block, header, count, block.U16Be(countAt + 2), out);
  }
  return out;
}

// Rounds up: 65536 bytes in 4096-byte blocks take 16 blocks on v4, but 17 on v5, where each holds
// 4040. The result is 0 for a length of 0 and also when a v5 block has no room beyond its header.
uint64_t RemoteValueBlocks(uint32_t length, uint32_t blockSize, bool v5) {
  const uint64_t room = v5 ? (blockSize > kRemoteHeader ? blockSize - kRemoteHeader : 0) : blockSize;
  if (room == 0) return 0;
  return (uint64_t{length} + room - 1) / room;
}

// On failure value may already hold the parts of earlier blocks, so it must be used only when the
// result is true.
bool DecodeRemoteValue(ByteView blocks, uint32_t blockSize, uint32_t length, const XfsAttributeBlockCheck& check,
                       std::string& value, std::string& why) {
  value.clear();
  const uint64_t count = RemoteValueBlocks(length, blockSize, check.v5);
  // A count of 0 is accepted only for an empty value, which then succeeds without reading a block.
  if ((count == 0 && length != 0) || length > kMaxAttributeValue || blocks.size() < count * blockSize) {
    why = "a remote value outside its blocks";
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const ByteView block = blocks.Sub(i * blockSize, blockSize);
    // The length of value so far is the offset of the next part. On v5 with 4096-byte blocks, 5000
    // bytes split into 4040 and 960.
    const std::size_t part = std::min<std::size_t>(length - value.size(), check.v5 ? blockSize - kRemoteHeader : blockSize);
    if (check.v5) {
      // Comparing the stored offset with the bytes gathered so far catches blocks that are out of
      // order or repeated.
      const bool headed = block.Matches(0, kRemoteMagic) && block.U32Be(kRemoteOffset) == value.size() &&
                          block.U32Be(kRemoteBytes) == part && block.U64Be(kRemoteOwner) == check.owner &&
                          UuidAt(block, kRemoteUuid, check.uuid);
      if (!headed) {
        why = "a remote value block without its header";
        return false;
      }
      if (!XfsCrcMatches(block, kRemoteCrc)) {
        why = "a remote value block failing its checksum";
        return false;
      }
    }
    value += block.Text(check.v5 ? kRemoteHeader : 0, part);
  }
  return true;
}

}  // namespace vellumar
