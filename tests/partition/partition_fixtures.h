// Disk images for the partition tests, made by the real tools on plain files, and the
// independent readers (sfdisk, sgdisk, blkid) the results are compared with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/disk_list.h"
#include "partition/analyse_disk.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

inline constexpr uint64_t kMiB = 1024 * 1024;

// Field writers for hand-built structures.
inline void PutLe(std::vector<std::byte>& b, std::size_t off, uint64_t v, int width) {
  for (int i = 0; i < width; ++i, v >>= 8) b[off + i] = static_cast<std::byte>(v & 0xFF);
}
inline void PutBe(std::vector<std::byte>& b, std::size_t off, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i, v >>= 8) b[off + i] = static_cast<std::byte>(v & 0xFF);
}

enum class Fs { kXfs5, kXfs4, kExt2, kExt3, kExt4, kFat16, kFat32, kNtfs, kExfat, kHfs };

inline std::string Run(const std::vector<std::string>& argv, const std::string& input = {}) {
  const ToolResult r = RunTool(argv, input);
  EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err;
  return r.out;
}

// Makes a file system of sizeMiB in its own file. hiddenSectors is the partition start an
// NTFS boot sector records (mkntfs -p).
inline std::string MakeFs(const TempDir& dir, Fs fs, uint64_t sizeMiB, const std::string& label,
                          uint64_t hiddenSectors = 0) {
  static int serial = 0;
  const std::string path = dir.File("fs" + std::to_string(serial++) + ".img");
  MakeSparseFile(path, sizeMiB * kMiB);
  // mkfs.xfs refuses volumes under 300 MB unless it believes it runs under its test suite.
  ::setenv("TEST_DIR", "1", 1);
  ::setenv("TEST_DEV", "1", 1);
  ::setenv("QA_CHECK_FS", "1", 1);
  switch (fs) {
    case Fs::kXfs5: Run({"mkfs.xfs", "-q", "-f", "-L", label, path}); break;
    case Fs::kXfs4: Run({"mkfs.xfs", "-q", "-f", "-m", "crc=0", "-L", label, path}); break;
    case Fs::kExt2: Run({"mke2fs", "-q", "-F", "-t", "ext2", "-L", label, path}); break;
    case Fs::kExt3: Run({"mke2fs", "-q", "-F", "-t", "ext3", "-L", label, path}); break;
    case Fs::kExt4: Run({"mke2fs", "-q", "-F", "-t", "ext4", "-L", label, path}); break;
    case Fs::kFat16: Run({"mkfs.vfat", "-F", "16", "-n", label, path}); break;
    case Fs::kFat32: Run({"mkfs.vfat", "-F", "32", "-n", label, path}); break;
    case Fs::kNtfs:
      Run({"mkntfs", "-F", "-Q", "-q", "-L", label, "-p", std::to_string(hiddenSectors), "-H", "255", "-S", "63",
           path});
      break;
    case Fs::kExfat: Run({"mkfs.exfat", "-L", label, path}); break;
    case Fs::kHfs: Run({"hformat", "-l", label, path}); break;
  }
  return path;
}

// Copies a file-system image into a disk image at a sector, keeping holes.
inline void CopyInto(const std::string& image, uint64_t sector, const std::string& fsImage) {
  Run({"dd", "if=" + fsImage, "of=" + image, "bs=1M", "seek=" + std::to_string(sector * 512), "oflag=seek_bytes",
       "conv=notrunc,sparse", "status=none"});
}

struct Analysed {
  DiskList list;
  DiskInfo* disk = nullptr;
};

// Analyses an image the way an opened image file is: devicePath is the path, sizeBytes its size.
inline Analysed AnalyseImage(const std::string& path) {
  Analysed a;
  OpenResult open = OpenReadOnly(path);
  EXPECT_TRUE(open.device) << open.error;
  DiskInfo disk;
  disk.devicePath = path;
  if (!open.device) {
    a.disk = &a.list.Append(disk);
    return a;
  }
  disk.sizeBytes = open.device->Size();
  a.disk = &a.list.Append(disk);
  AnalyseDisk(*open.device, *a.disk, a.list);
  return a;
}

// blkid -p -o export at a byte offset of an image: KEY=VALUE pairs.
inline std::map<std::string, std::string> Blkid(const std::string& image, uint64_t sector) {
  const ToolResult r = RunTool({"blkid", "-p", "-o", "export", "--offset", std::to_string(sector * 512), image});
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // export format escapes blanks and specials with a backslash
    std::string value;
    for (std::size_t i = eq + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    values[line.substr(0, eq)] = value;
  }
  return values;
}

// The kind blkid's TYPE (and, for vfat, VERSION) stands for; kNone for anything else.
inline FsKind KindOfBlkid(const std::map<std::string, std::string>& probe) {
  const auto at = [&](const char* key) {
    const auto found = probe.find(key);
    return found == probe.end() ? std::string{} : found->second;
  };
  const std::string type = at("TYPE");
  if (type == "vfat") return at("VERSION") == "FAT16" ? FsKind::kFat16 : FsKind::kFat32;
  const std::map<std::string, FsKind> kinds = {
      {"xfs", FsKind::kXfs},   {"ntfs", FsKind::kNtfs}, {"exfat", FsKind::kExfat}, {"ext2", FsKind::kExt2},
      {"ext3", FsKind::kExt3}, {"ext4", FsKind::kExt4}, {"hfs", FsKind::kHfs},     {"hfsplus", FsKind::kHfsPlus}};
  const auto kind = kinds.find(type);
  return kind == kinds.end() ? FsKind::kNone : kind->second;
}

}  // namespace vellumar::test
