#include "xfs/freed_dir_entries.h"

#include "xfs/directory.h"

namespace vellumar {

namespace {

constexpr uint16_t kFreeTag = 0xFFFF;
constexpr uint8_t kLastFileType = 7;  // symlink; 8 (whiteout) names nothing to recover

// roundup8(11 + namelen + ftype): inumber u64, namelen u8, name, [ftype u8], tag u16.
std::size_t EntrySize(std::size_t nameLength, std::size_t ftype) {
  return (11 + nameLength + ftype + 7) & ~std::size_t{7};
}

// An old entry at q inside the free region ending at end; its size, or 0.
std::size_t OldEntry(ByteView b, std::size_t q, std::size_t end, bool atRegionStart, std::size_t ftype,
                     std::vector<XfsFreedDirEntry>& out) {
  const std::size_t nameLength = b.U8(q + 8);
  const std::size_t size = EntrySize(nameLength, ftype);
  if (nameLength == 0 || size > end - q) return 0;
  const std::string name = b.Text(q + 9, nameLength);
  if (name.find('\0') != std::string::npos || name.find('/') != std::string::npos) return 0;
  XfsFreedDirEntry e;
  if (ftype) {
    e.fileType = b.U8(q + 9 + nameLength);
    if (e.fileType == 0 || e.fileType > kLastFileType) return 0;
  }
  e.wholeNumber = !atRegionStart;
  e.inode = atRegionStart ? b.U32Be(q + 4) : b.U64Be(q);
  if (e.inode == 0) return 0;
  e.name = name;
  out.push_back(std::move(e));
  return size;
}

}  // namespace

std::vector<XfsFreedDirEntry> FreedDirEntries(ByteView b, const XfsSuperblock& sb) {
  std::vector<XfsFreedDirEntry> out;
  const bool v5 = sb.HasCrc();
  const XfsDirBlockKind kind = DirBlockKind(b, v5);
  if (kind == XfsDirBlockKind::kNone || b.size() < 16) return out;
  const std::size_t header = v5 ? xfs_header::kDirDataV5 : xfs_header::kDirDataV4;
  const std::size_t ftype = sb.HasFtype() ? 1 : 0;
  std::size_t end = b.size();
  if (kind == XfsDirBlockKind::kBlock) {
    // Tail: leaf count u32 at −8; the leaf array of 8-byte entries precedes it.
    const uint64_t tailAndLeaves = 8 + 8 * uint64_t{b.U32Be(b.size() - 8)};
    if (tailAndLeaves > b.size() - header) return out;
    end = b.size() - tailAndLeaves;
  }
  std::size_t p = header;
  while (p + 4 <= end) {
    if (b.U16Be(p) == kFreeTag) {
      const std::size_t length = b.U16Be(p + 2);
      if (length < 8 || length % 8 != 0 || length > end - p) break;
      const std::size_t regionEnd = p + length;
      for (std::size_t q = p; q + 16 <= regionEnd;) {
        const std::size_t size = OldEntry(b, q, regionEnd, q == p, ftype, out);
        q += size != 0 ? size : 8;
      }
      p = regionEnd;
      continue;
    }
    const std::size_t size = EntrySize(b.U8(p + 8), ftype);
    if (b.U8(p + 8) == 0 || size > end - p) break;
    p += size;
  }
  return out;
}

}  // namespace vellumar
