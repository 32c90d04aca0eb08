/*
 * Parses directory bytes that the caller has already loaded; nothing here reads the volume.
 * ParseShortformDir handles the compact form, while ParseDirBlock recognises a block by its magic,
 * finds where its data area ends, sets "." and ".." apart and walks the remaining entries. Damage
 * ends a walk early and keeps what was already parsed.
 */
#include "xfs/directory.h"

namespace vellumar {

bool ParseShortformDir(ByteView fork, bool hasFtype, XfsShortformDir& out) {
  out = {};
  const unsigned count = fork.U8(0);
  const unsigned inodeWidth = fork.U8(1) != 0 ? 8 : 4;
  const std::size_t header = 2 + inodeWidth;
  const std::size_t ftype = hasFtype ? 1 : 0;
  const std::size_t smallestEntry = 3 + 1 + ftype + inodeWidth;
  // The size test comes first so that the subtraction cannot wrap. With ftype and 4-byte inode
  // numbers the smallest entry takes 9 bytes and the header 6, so a 60-byte fork holds at most 54
  // / 9 = 6 entries and a count of 7 is refused.
  if (fork.size() < header || count * smallestEntry > fork.size() - header) return false;
  out.parent = fork.UBe(2, inodeWidth);
  std::size_t p = header;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t nameLength = fork.U8(p);
    const std::size_t entrySize = 3 + nameLength + ftype + inodeWidth;
    if (nameLength == 0 || !fork.Has(p, entrySize)) break;
    XfsDirEntry e;
    e.name = fork.Text(p + 3, nameLength);
    if (hasFtype) e.fileType = fork.U8(p + 3 + nameLength);
    e.inode = fork.UBe(p + 3 + nameLength + ftype, inodeWidth);
    out.entries.push_back(std::move(e));
    p += entrySize;
  }
  return true;
}

XfsDirBlockKind DirBlockKind(ByteView block, bool v5) {
  if (block.Matches(0, v5 ? xfs_magic::kDirBlockV5 : xfs_magic::kDirBlockV4)) return XfsDirBlockKind::kBlock;
  if (block.Matches(0, v5 ? xfs_magic::kDirDataV5 : xfs_magic::kDirDataV4)) return XfsDirBlockKind::kData;
  return XfsDirBlockKind::kNone;
}

namespace {

// Data entry: inumber u64, namelen u8, name, [ftype u8], padding, tag u16 at its end;
// it takes roundup8(11 + namelen + ftype) bytes.
std::size_t EntrySize(std::size_t nameLength, std::size_t ftype) {
  // A one-letter name with ftype needs 11 + 1 + 1 = 13 bytes and takes 16.
  return (11 + nameLength + ftype + 7) & ~std::size_t{7};
}

bool IsDotEntry(ByteView b, std::size_t p, std::string_view name) {
  return b.U8(p + 8) == name.size() && b.Matches(p + 9, name);
}

}  // namespace

// Returns false only when the magic fits neither form; a damaged block still returns true, with
// damaged set.
bool ParseDirBlock(ByteView b, const XfsSuperblock& sb, XfsDirBlock& out) {
  out = {};
  const bool v5 = sb.HasCrc();
  out.kind = DirBlockKind(b, v5);
  if (out.kind == XfsDirBlockKind::kNone) return false;
  out.v5 = v5;
  if (v5) {
    for (std::size_t i = 0; i < 16; ++i) out.uuid[i] = b.U8(24 + i);
    out.owner = b.U64Be(40);
  }
  const std::size_t header = v5 ? xfs_header::kDirDataV5 : xfs_header::kDirDataV4;
  const std::size_t ftype = sb.HasFtype() ? 1 : 0;
  std::size_t end = b.size();
  std::size_t limit = SIZE_MAX;  // entries a block directory can hold besides "." and ".."
  if (out.kind == XfsDirBlockKind::kBlock) {
    // Tail: leaf count u32 at −8, stale u32 at −4; the leaf array of 8-byte entries precedes it.
    const uint64_t leafCount = b.U32Be(b.size() - 8);
    const uint64_t tailAndLeaves = 8 + 8 * leafCount;
    if (b.size() < 8 || tailAndLeaves > b.size() - header) {
      out.damaged = true;
      return true;
    }
    end = b.size() - tailAndLeaves;
    // Ten leaves in a 4096-byte block take 88 bytes with the tail, so the data area ends at 4008
    // and at most 8 ordinary entries are taken.
    limit = leafCount > 2 ? leafCount - 2 : 0;
  }
  std::size_t p = header;
  const std::size_t dotSize = EntrySize(1, ftype);
  // Both must be present to be kept out of the list. On v5 with ftype each takes 16 bytes, so
  // ordinary entries then start at 64 + 32 = 96.
  if (IsDotEntry(b, p, ".") && IsDotEntry(b, p + dotSize, "..")) {
    out.hasDotEntries = true;
    out.dotInode = b.U64Be(p);
    out.dotDotInode = b.U64Be(p + dotSize);
    p += dotSize + EntrySize(2, ftype);
  }
  while (p < end && out.entries.size() < limit) {
    if (b.U16Be(p) == 0xFFFF) {
      const std::size_t freeLength = b.U16Be(p + 2);
      // A length of 0 would keep the loop on the same spot for good, and one that is not a
      // multiple of 8 would put the next entry off its alignment.
      if (freeLength < 8 || freeLength % 8 != 0 || freeLength > end - p) {
        out.damaged = true;
        break;
      }
      p += freeLength;
      continue;
    }
    const std::size_t nameLength = b.U8(p + 8);
    const std::size_t size = EntrySize(nameLength, ftype);
    if (nameLength == 0 || size > end - p || (v5 && b.U16Be(p + size - 2) != p)) {
      out.damaged = true;
      break;
    }
    XfsDirEntry e;
    e.inode = b.U64Be(p);
    e.name = b.Text(p + 9, nameLength);
    if (ftype) e.fileType = b.U8(p + 9 + nameLength);
    out.entries.push_back(std::move(e));
    p += size;
  }
  return true;
}

}  // namespace vellumar
