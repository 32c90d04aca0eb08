// SaveNode: copies files byte-exact (extents at their logical offsets, holes stay holes,
// unwritten extents read as zeros, cut to di_size), links as links, folders as folders.
#include "xfs/save_node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/safe_name.h"
#include "xfs/aligned_buffer.h"
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs/symlink.h"

namespace vellumar {

namespace {

// Large extents stream through one buffer of this size.
constexpr uint64_t kCopyChunk = 0x500000;

bool WriteAll(int fd, const std::byte* data, uint64_t length, uint64_t position) {
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, data, length, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<uint64_t>(n);
    position += static_cast<uint64_t>(n);
  }
  return true;
}

// One file being written.
struct FileCopy {
  const CXfsVolume& volume;
  const VolumeView& view;
  int fd;
  uint64_t size;  // di_size: nothing at or past it is written
  Progress& progress;
  bool singleFile;
  bool writeFailed = false;
  AlignedBuffer buffer;

  // A single save stops inside the file; a batch lets the running file finish and stops
  // before the next one.
  bool StopNow() const { return singleFile && progress.StopRequested(); }

  // Writes the part of an extent below di_size at its logical offset. False stops the copy.
  bool CopyExtent(const XfsExtent& e) {
    if (StopNow() || writeFailed) return false;
    const uint64_t blockSize = volume.superblock.blockSize;
    if (e.unwritten || e.logicalBlock >= (size + blockSize - 1) / blockSize) return true;
    uint64_t source = 0, length = 0;
    if (!ExtentByteRange(volume, e, source, length)) return true;
    const uint64_t start = e.logicalBlock * blockSize;
    length = std::min(length, size - start);
    for (uint64_t done = 0; done < length; done += kCopyChunk) {
      if (done != 0 && StopNow()) return false;
      const uint64_t n = std::min(kCopyChunk, length - done);
      if (buffer.size() < n) buffer.Resize(std::max<uint64_t>(n, std::min(length, kCopyChunk)));
      view.Read(source + done, buffer.Span().first(n));
      if (!WriteAll(fd, buffer.data(), n, start + done)) {
        writeFailed = true;
        return false;
      }
      if (singleFile) progress.SetPosition(start + done + n);
    }
    return true;
  }
};

}  // namespace

// Copies the data of every extent below one bmbt block (node levels included).
static bool CopyBmbtBlock(FileCopy& copy, ByteView block, uint64_t owner, int level, std::set<uint64_t>& visited) {
  return WalkBmbtBlock(copy.volume, copy.view, block, owner, level, visited,
                       [&](const XfsExtent& e) { return copy.CopyExtent(e); });
}

namespace {

void Fail(std::vector<SaveFailure>* failures, const std::string& path, const std::string& reason) {
  if (failures) failures->push_back({path, reason});
}

// A folder below the destination made from a disk name: created, or already a real folder
// (never a link, which could lead out of the destination).
bool MakeRealFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CountBatchBytes(CXfsVolume& volume, uint64_t bytes, int32_t batchStep, Progress& progress) {
  const uint64_t step = static_cast<uint64_t>(static_cast<int64_t>(batchStep));
  uint64_t before = volume.savedBytes.load();
  uint64_t steps = 0;
  for (;;) {
    const uint64_t total = before + bytes;
    steps = total / step;
    if (volume.savedBytes.compare_exchange_weak(before, steps >= 1 ? 0 : total)) break;
  }
  for (uint64_t i = 0; i < steps; ++i) progress.Step();
}

bool SaveLink(CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, const XfsNode& node,
              const std::string& path, std::vector<SaveFailure>* failures, SaveTally& tally) {
  const auto target = ReadSymlinkTarget(volume, view, inode, node.inodeNumber);
  if (!target) {
    Fail(failures, path, "unreadable link target");
    return false;
  }
  if (target->find('\0') == std::string::npos && CreateDestinationLink(path, *target)) {
    ++tally.files;
    tally.bytes += target->size();
    return true;
  }
  // The destination refuses links: a small file holds the target.
  DestinationFile file;
  if (!OpenDestinationFile(file, path)) {
    Fail(failures, path, std::strerror(errno));
    return false;
  }
  const bool ok = WriteAll(file.fd(), reinterpret_cast<const std::byte*>(target->data()), target->size(), 0);
  if (!file.Close() || !ok) {
    Fail(failures, file.path(), "write error");
    return false;
  }
  ++tally.files;
  tally.bytes += target->size();
  return true;
}

bool SaveFile(CXfsVolume& volume, const VolumeView& view, const XfsNode& node, const std::string& path,
              Progress& progress, int32_t batchStep, std::vector<SaveFailure>* failures, SaveTally& tally) {
  std::vector<std::byte> bytes;
  if (!volume.ReadInodeBytes(view, node.inodeNumber, bytes)) {
    Fail(failures, path, "inode number out of range");
    return false;
  }
  const auto inode = DecodeInode(ByteView(bytes), volume.superblock);
  if (!inode) {
    Fail(failures, path, "no inode");
    return false;
  }
  if (inode->Type() == xfs_mode::kSymlink) return SaveLink(volume, view, *inode, node, path, failures, tally);
  // The extents of a realtime file address the realtime device, which is not this volume.
  if ((inode->flags & 0x1) != 0 && volume.superblock.rtBlocks != 0) {
    Fail(failures, path, "data on the realtime device");
    return false;
  }
  DestinationFile file;
  if (!OpenDestinationFile(file, path)) {
    Fail(failures, path, std::strerror(errno));
    return false;
  }
  const bool singleFile = batchStep == 0;
  FileCopy copy{volume, view, file.fd(), inode->size, progress, singleFile, false, AlignedBuffer{}};
  if (singleFile) {
    progress.BeginRange(inode->size, 0);
    progress.SetPosition(0);
  }
  bool complete = true;
  if (inode->format == xfs_format::kExtents) {
    WalkDataFork(volume, view, *inode, node.inodeNumber, [&](const XfsExtent& e) { return copy.CopyExtent(e); });
  } else if (inode->format == xfs_format::kBtree) {
    int level = 0;
    std::vector<uint64_t> pointers;
    complete = DecodeBmbtRoot(volume, inode->dataFork, level, pointers);
    std::set<uint64_t> visited;
    std::vector<std::byte> block(volume.superblock.blockSize);
    for (const uint64_t fsb : pointers) {
      if (copy.StopNow()) break;
      uint64_t offset = 0;
      if (!volume.BlockToOffset(fsb, offset) || !visited.insert(fsb).second) continue;
      view.Read(offset, block);
      CopyBmbtBlock(copy, ByteView(block), node.inodeNumber, level - 1, visited);
    }
  }
  // The output is as long as the file: holes at the end, and the last block cut.
  if (complete && ::ftruncate(file.fd(), static_cast<off_t>(inode->size)) != 0) copy.writeFailed = true;
  const bool closed = file.Close();
  if (copy.writeFailed || !closed) {
    Fail(failures, file.path(), "write error");
    return false;
  }
  if (copy.StopNow()) {
    Fail(failures, file.path(), "stopped");
    return false;
  }
  if (!complete) {
    Fail(failures, file.path(), "unreadable block map");
    return false;
  }
  if (!singleFile) CountBatchBytes(volume, inode->size, batchStep, progress);
  ++tally.files;
  tally.bytes += inode->size;
  return true;
}

}  // namespace

bool SaveNode(CXfsVolume& volume, const VolumeView& view, const XfsNode& node, const std::string& destinationFolder,
              Progress& progress, int32_t batchStep, std::vector<SaveFailure>* failures, SaveTally* tally) {
  struct Pending {
    const XfsNode* node;
    std::string folder;
  };
  const CXfsVolume::MessageScope scope(volume);
  if (!CreateDirectoryPath(destinationFolder)) {
    Fail(failures, destinationFolder, "cannot create the destination folder");
    return false;
  }
  SaveTally ignored;
  SaveTally& written = tally ? *tally : ignored;
  bool ok = true;
  std::vector<Pending> pending{{&node, destinationFolder}};
  while (!pending.empty()) {
    if (progress.StopRequested()) return false;
    Pending item = std::move(pending.back());
    pending.pop_back();
    const XfsNode& n = *item.node;
    const bool isRoot = n.parent == nullptr;
    const std::string path = isRoot ? item.folder : item.folder + "/" + SafeComponent(n.name);
    if (n.IsFolder()) {
      if (!isRoot && !MakeRealFolder(path)) {
        Fail(failures, path, "cannot create the folder");
        ok = false;
        continue;
      }
      if (!isRoot) ++written.folders;
      for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) pending.push_back({&*it, path});
    } else if (n.IsFile()) {
      if (isRoot) continue;
      ok = SaveFile(volume, view, n, path, progress, batchStep, failures, written) && ok;
    }
  }
  return ok;
}

}  // namespace vellumar
