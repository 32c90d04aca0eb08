/*
 * Builds one pipe-separated timeline line per entry. The mode column is worked out from the POSIX
 * bits, with the folder flag deciding the type only when the type bits are zero.
 */
#include "cli/bodyfile.h"

#include <fmt/core.h>

namespace vellumar::cli {
namespace {

char TypeLetter(uint16_t mode, bool folder) {
  switch (mode & 0xF000) {
    case 0x8000: return 'r';
    case 0x4000: return 'd';
    case 0xA000: return 'l';
    case 0x2000: return 'c';
    case 0x6000: return 'b';
    case 0x1000: return 'p';
    case 0xC000: return 's';
    case 0: return folder ? 'd' : 'r';
    default: return '-';
  }
}

std::string EscapedPath(const std::string& path) {
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a name holding a literal \x7c stays distinct from an
    // escaped pipe. Bytes from 0x80 up pass unchanged, which keeps UTF-8 whole.
    if (c == '|' || c == '\\' || byte < 0x20 || byte == 0x7F)
      out += fmt::format("\\x{:02x}", byte);
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string BodyfileModeText(uint16_t mode, bool folder) {
  const char type = TypeLetter(mode, folder);
  std::string text{type, '/', type};
  static constexpr char kLetters[] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) text += mode & (0400 >> bit) ? kLetters[bit] : '-';
  // setuid, setgid and sticky in place of the execute letters, as ls shows them.
  struct Special {
    uint16_t bit;
    std::size_t at;
    char set, unset;
  };
  // The text is three characters of type and nine of permissions, so the execute letters sit at 5,
  // 8 and 11: 04755 gives rws, 04644 gives rwS.
  for (const Special& s : {Special{04000, 5, 's', 'S'}, Special{02000, 8, 's', 'S'}, Special{01000, 11, 't', 'T'}})
    if (mode & s.bit) text[s.at] = text[s.at] == 'x' ? s.set : s.unset;
  return text;
}

std::string BodyfileLine(const BodyfileEntry& e) {
  return fmt::format("0|{}{}|{}|{}|0|0|{}|{}|{}|{}|{}\n", EscapedPath(e.path), e.deleted ? " (deleted)" : "", e.inode,
                     BodyfileModeText(e.mode, e.folder), e.size, e.atime, e.mtime, e.ctime, e.crtime);
}

}  // namespace vellumar::cli
