// The blocks of an XFS attribute fork in extents or btree format (one fs block each, addressed
// by their logical block in the fork): leaves (0xFBEE, v5 0x3BEE) and da nodes (0xFEBE, v5
// 0x3EBE), both after the da block info (forw u32, back u32, magic u16 at 8; v5: crc at 12,
// blkno 16, lsn 24, uuid 32, owner 48), and the blocks of remote values (v5: each with an
// "XARM" header).
//
// Leaf: header count u16 at 12 (v5: 56), entries of 8 bytes from 32 (v5: 80): hashval u32,
// nameidx u16 (the name's offset in the block), flags u8 (0x01 local; 0x02, 0x04, 0x08 other
// namespaces; 0x80 incomplete). A local name is valuelen u16, namelen u8, name, value; a
// remote one valueblk u32, valuelen u32, namelen u8, name. Node: count u16 at 12 (v5: 56),
// level u16 at 14 (v5: 58), entries of 8 bytes from 16 (v5: 64): hashval u32, before u32.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_view.h"

namespace vellumar {

// What a block must show to be trusted: on v5 its magic, owner, uuid and CRC.
struct XfsAttributeBlockCheck {
  bool v5 = false;
  uint64_t owner = 0;  // the inode number
  std::array<uint8_t, 16> uuid{};
};

// One user-namespace entry of a leaf: its value in place, or where its value lies.
struct XfsAttributeEntry {
  std::string name;  // without "user."
  std::string value;  // a local value
  bool remote = false;
  uint32_t valueBlock = 0;   // remote: first logical block of the value in the fork
  uint32_t valueLength = 0;  // remote: bytes
};

struct XfsAttributeBlock {
  enum class Kind : uint8_t { kUnknown, kLeaf, kNode };
  Kind kind = Kind::kUnknown;
  int level = 0;                         // a node's level (1: its children are leaves)
  std::vector<XfsAttributeEntry> entries;  // a leaf's complete user entries
  std::vector<uint32_t> children;        // a node's child blocks in hash order
  std::string damage;                    // why the block (or some entry) is not trusted; empty when sound
};

// The largest value the kernel stores in an attribute.
inline constexpr uint32_t kMaxAttributeValue = 65536;

// Decodes one attribute block. A block of unknown magic, or on v5 of another owner or uuid or
// a wrong CRC, is kUnknown with its damage; entries that leave the block are skipped and make
// the damage too.
XfsAttributeBlock DecodeAttributeBlock(ByteView block, const XfsAttributeBlockCheck& check);

// The fs blocks a remote value of length bytes takes (v5: each block holds blockSize − 56).
uint64_t RemoteValueBlocks(uint32_t length, uint32_t blockSize, bool v5);

// The value of length bytes from its consecutive blocks of blockSize bytes (as many as
// RemoteValueBlocks). On v5 every block's header must match (magic, offset and bytes of its
// part, owner, uuid, CRC). False with why set when the value cannot be trusted.
bool DecodeRemoteValue(ByteView blocks, uint32_t blockSize, uint32_t length, const XfsAttributeBlockCheck& check,
                       std::string& value, std::string& why);

}  // namespace vellumar
