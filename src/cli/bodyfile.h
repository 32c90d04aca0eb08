// Lines of The Sleuth Kit's body format (version 3), from which `mactime -b` builds a
// timeline: MD5|name|inode|mode text|uid|gid|size|atime|mtime|ctime|crtime.
#pragma once

#include <cstdint>
#include <string>

namespace vellumar::cli {

struct BodyfileEntry {
  std::string path;     // "/a/b.txt", as ls shows it
  uint64_t inode = 0;   // the number the views show (inode, file record)
  uint16_t mode = 0;    // POSIX type and permission bits; 0 where the file system keeps none
  bool folder = false;  // the type the directory entry gives, when mode has none
  bool deleted = false;
  uint64_t size = 0;
  int64_t atime = 0, mtime = 0, ctime = 0, crtime = 0;  // seconds since 1970; 0: not kept
};

// "r/rrw-r--r--": the entry's type, "/", the inode's type and its permissions, as fls -m
// writes them ("d/d", "l/l", "c/c", "b/b", "p/p", "s/s"; "-/-" for an unknown type).
std::string BodyfileModeText(uint16_t mode, bool folder);

// One line with its newline. The MD5 column is 0 and uid and gid are 0 (the trees keep none);
// a deleted entry's name ends in " (deleted)". A "|", a control character or a backslash in
// the path is written \xHH so that every line keeps its eleven columns.
std::string BodyfileLine(const BodyfileEntry& entry);

}  // namespace vellumar::cli
