/*
 * Turns lists of inode numbers into decoded records on background threads. Start cuts a list into
 * parts on a shared queue guarded by mutex_; a worker takes one part at a time, fills the slots of
 * that part's index range and counts the part off under the window's own mutex. Wait blocks until
 * the count reaches zero, so its caller reads the slots only after the last part is done.
 */
#include "xfs/inode_prefetch.h"

#include <algorithm>

#include "xfs/contiguous_file.h"
#include "xfs/inode.h"
#include "xfs/metadata_crc.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

namespace {

// Entries per part a worker takes.
constexpr std::size_t kPartEntries = 256;

}  // namespace

PreparedInode PrepareInode(ByteView bytes, const XfsSuperblock& sb) {
  PreparedInode prepared;
  const auto inode = DecodeInode(bytes, sb);
  if (!inode) return prepared;
  prepared.decoded = true;
  prepared.crcSound = InodeCrcSound(bytes, sb);
  prepared.mode = inode->mode;
  prepared.accessTime = XfsTimeSeconds(inode->accessTime, inode->bigTime);
  prepared.modifyTime = XfsTimeSeconds(inode->modifyTime, inode->bigTime);
  prepared.changeTime = XfsTimeSeconds(inode->changeTime, inode->bigTime);
  prepared.size = inode->size;
  prepared.linkCount = inode->linkCount;
  prepared.fileHandle = ContiguousFileHandle(*inode, prepared.crcSound, sb.blockSize);
  return prepared;
}

const std::vector<PreparedInode>& InodePrefetch::Window::Wait() {
  std::unique_lock lock(mutex);
  done.wait(lock, [this] { return partsLeft == 0; });
  return slots;
}

InodePrefetch::InodePrefetch(const CXfsVolume& volume, const VolumeView& view, unsigned threads)
    : volume_(volume), view_(view) {
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

InodePrefetch::~InodePrefetch() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    parts_.clear();  // no one waits for them any more: a stopped open reads no further
  }
  changed_.notify_all();
  workers_.clear();  // joins, once each worker has finished the part in hand
}

std::shared_ptr<InodePrefetch::Window> InodePrefetch::Start(std::vector<uint64_t> numbers) {
  auto window = std::make_shared<Window>();
  window->slots.resize(numbers.size());
  window->numbers = std::move(numbers);
  const std::size_t count = window->numbers.size();
  // Rounds up: 600 numbers give (600 + 255) / 256 = 3 parts, of 256, 256 and 88. Set before any
  // part is queued, since a worker may count one off at once.
  window->partsLeft = (count + kPartEntries - 1) / kPartEntries;
  if (window->partsLeft == 0) return window;
  {
    const std::lock_guard lock(mutex_);
    for (std::size_t first = 0; first < count; first += kPartEntries) {
      parts_.push_back({window, first, std::min(kPartEntries, count - first)});
    }
  }
  changed_.notify_all();
  return window;
}

void InodePrefetch::Work() {
  InodeWindow inodes;
  for (;;) {
    Part part;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return ending_ || !parts_.empty(); });
      // The wait ends with an empty queue only once ending_ is set, so this is the worker's exit.
      if (parts_.empty()) return;
      part = std::move(parts_.front());
      parts_.pop_front();
    }
    Prepare(part, inodes);
    Window& window = *part.window;
    bool last = false;
    {
      const std::lock_guard lock(window.mutex);
      // Counting under the mutex makes the filled slots visible to Wait; only the part that brings
      // the count to zero notifies.
      last = --window.partsLeft == 0;
    }
    if (last) window.done.notify_all();
  }
}

void InodePrefetch::Prepare(const Part& part, InodeWindow& inodes) const {
  const XfsSuperblock& sb = volume_.superblock;
  for (std::size_t i = part.first; i < part.first + part.count; ++i) {
    uint64_t offset = 0;
    if (!volume_.InodeToOffset(part.window->numbers[i], offset)) continue;  // left undecoded
    // Parts cover disjoint index ranges and slots keeps its size after Start, so workers write
    // here without a lock.
    part.window->slots[i] = PrepareInode(inodes.At(view_, offset, sb.inodeSize), sb);
  }
}

}  // namespace vellumar
