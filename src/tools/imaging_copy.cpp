/*
 * Copies a range of a source to an image file or a disk, with a reader thread filling blocks and
 * the calling thread writing them. CopyToFile and CopyToDisk open the target and hand a CopyJob to
 * RunCopy, which cuts the unfinished parts of the map into pieces. Blocks circulate between two
 * queues: the reader takes one from free, fills it and pushes it to full, and the writer returns
 * it to free. The writer alone changes the map while both threads run, and for image files it
 * saves the map at intervals and at the end.
 */
#include "tools/imaging_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/records.h"
#include "tools/imaging_map.h"
#include "tools/imaging_target.h"

namespace vellumar {
namespace {

// Bounds the memory to 4 MiB of buffers: a reader that is ahead waits until the writer returns a
// block.
constexpr std::size_t kBlocksInFlight = 4;
constexpr std::size_t kBufferAlignment = 4096;
constexpr auto kMapSaveInterval = std::chrono::seconds(5);

// One block between the reader and the writer.
struct Block {
  // Memory from aligned_alloc must go back through free, not delete.
  struct FreeBytes {
    void operator()(std::byte* p) const { std::free(p); }
  };
  // aligned_alloc wants a size that is a multiple of the alignment, which 1 MiB is of 4096. The
  // result may be null; RunCopy checks it before the reader starts.
  std::unique_ptr<std::byte, FreeBytes> bytes{
      static_cast<std::byte*>(std::aligned_alloc(kBufferAlignment, kImagingBlockBytes))};
  uint64_t pos = 0;  // byte of the source
  uint64_t length = 0;
  std::vector<uint64_t> unreadable;  // source bytes of the sectors filled with spaces
  std::span<std::byte> Data() { return {bytes.get(), length}; }
};

// A queue of blocks handed from one thread to the other; Pop waits, and gives nullptr once
// the queue is closed and empty.
class BlockQueue {
 public:
  // The queue holds plain pointers and owns nothing; the blocks belong to RunCopy.
  void Push(Block* block) {
    {
      std::lock_guard lock(mutex_);
      blocks_.push_back(block);
    }
    ready_.notify_one();
  }
  Block* Pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !blocks_.empty() || closed_; });
    if (blocks_.empty()) return nullptr;
    Block* block = blocks_.front();
    blocks_.pop_front();
    return block;
  }
  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Block*> blocks_;
  bool closed_ = false;
};

// The pieces of the domain still to copy, cut at the 1 MiB block boundaries of the domain.
std::vector<MapBlock> Pieces(const ImagingMap& map, const ImagingDomain& domain) {
  std::vector<MapBlock> pieces;
  for (const MapBlock& range : map.Unfinished(domain.first, domain.length)) {
    for (uint64_t pos = range.pos; pos < range.pos + range.size;) {
      // Boundaries count from the domain's first byte, not from byte 0. With domain.first 512 and
      // pos 1,049,600, the offset 1,049,088 lies in block 1, so blockEnd is 512 + 2 * 1,048,576 =
      // 2,097,664. A range that starts inside a block thus gets a short first piece, and no piece
      // outgrows a Block's buffer.
      const uint64_t blockEnd = domain.first + ((pos - domain.first) / kImagingBlockBytes + 1) * kImagingBlockBytes;
      const uint64_t end = std::min(range.pos + range.size, blockEnd);
      pieces.push_back({pos, end - pos, range.status});
      pos = end;
    }
  }
  return pieces;
}

// Mostly references: the request, target, map and progress must outlive RunCopy. saveMap has to
// write the same map object that map refers to, or the saved file would miss the progress made.
struct CopyJob {
  const ImagingRequest& request;
  ImagingDomain domain;
  ImageTarget& target;
  uint64_t targetBase = 0;  // byte of the target where the domain's first byte goes
  ImagingMap& map;
  std::string mapPath;  // where the map is kept; empty: it is not
  std::function<bool()> saveMap;
  Progress& progress;
};

MessageText SectorsDoneText(uint64_t sectors) { return MessageText::Format("%1 扇区完成镜像", sectors); }

// Reads the pieces into blocks and queues them; a block that does not read whole is read
// again sector by sector from sectorSource.
void ReadPieces(const VolumeView& source, const VolumeView& sectorSource, const std::vector<MapBlock>& pieces,
                BlockQueue& free, BlockQueue& full, Progress& progress, const std::atomic<bool>& writeFailed,
                bool& stopped) {
  for (const MapBlock& piece : pieces) {
    if (writeFailed) break;
    if (progress.StopRequested()) {
      stopped = true;
      break;
    }
    // Waits until the writer returns a block. The free queue is not closed, so the writer has to
    // give back every block, even after a failed write.
    Block* block = free.Pop();
    block->pos = piece.pos;
    block->length = piece.size;
    block->unreadable.clear();
    const ReadOutcome r = source.Read(piece.pos, block->Data());
    if (!r.ok || r.bytesRead < piece.size || r.missingBytes > 0) {
      // Reads the whole block again, sector by sector, over whatever the first read left. The last
      // sector of the source may be short, hence the min. A stop request is looked at before each
      // sector, because a damaged stretch can take long.
      for (uint64_t at = 0; at < piece.size && !stopped; at += SECTOR_SIZE) {
        stopped = progress.StopRequested();
        const std::span<std::byte> sector = block->Data().subspan(at, std::min<uint64_t>(SECTOR_SIZE, piece.size - at));
        if (!stopped && !CopySector(sectorSource, piece.pos + at, sector)) block->unreadable.push_back(piece.pos + at);
      }
      if (stopped) {
        // A block left half done is not queued, so its range stays unfinished in the map and a
        // later run reads it again.
        free.Push(block);
        break;
      }
    }
    full.Push(block);
  }
  // Reached on every way out of the loop. Without it the writer would wait in Pop for good and
  // never join this thread.
  full.Close();
}

ImagingResult RunCopy(const CopyJob& job) {
  ImagingResult result;
  result.mapPath = job.mapPath;
  const ImagingDomain& d = job.domain;
  // Adds the part of the domain the map does not cover yet as non-tried, so that Pieces finds it
  // among the unfinished ranges.
  if (job.map.End() < d.first + d.length)
    job.map.Mark(job.map.End(), d.first + d.length - job.map.End(), map_status::kNonTried);
  job.map.currentStatus = map_status::kNonTried;
  const std::vector<MapBlock> pieces = Pieces(job.map, d);

  // Must not be resized from here on: the queues hold pointers to its elements.
  std::vector<Block> blocks(kBlocksInFlight);
  BlockQueue free, full;
  for (Block& b : blocks) {
    if (!b.bytes) {
      result.failed = true;
      result.error = "out of memory";
      return result;
    }
    free.Push(&b);
  }
  job.progress.BeginRange(pieces.size(), 0);
  job.progress.SetStatus(SectorsDoneText(0));
  std::atomic<bool> writeFailed{false};
  const VolumeView& source = *job.request.source;
  const VolumeView& sectorSource = job.request.sectorSource ? *job.request.sectorSource : source;
  // std::thread copies its arguments, so the shared objects are passed as references; they live in
  // this function or its caller until the join. result.stopped is a plain bool that the reader
  // writes, so it may be read only after reader.join().
  std::thread reader(ReadPieces, std::cref(source), std::cref(sectorSource), std::cref(pieces), std::ref(free),
                     std::ref(full), std::ref(job.progress), std::cref(writeFailed), std::ref(result.stopped));
  auto lastSave = std::chrono::steady_clock::now();
  // Goes on after a failed write without writing, only to return blocks. Otherwise the reader
  // could hang in free.Pop before it sees writeFailed.
  while (Block* block = full.Pop()) {
    if (!writeFailed) {
      // The domain's first byte lands at targetBase: with d.first 1,048,576 and targetBase 0, the
      // block at source byte 2,097,152 goes to target byte 1,048,576.
      if (!job.target.WriteAt(job.targetBase + (block->pos - d.first), block->Data())) {
        writeFailed = true;
        result.error = "writing " + job.target.Path() + " failed at byte " +
                       std::to_string(job.targetBase + (block->pos - d.first)) + ": " + std::strerror(errno);
      } else {
        // The order matters: the whole block is marked finished first, then its bad sectors are
        // marked over that.
        job.map.Mark(block->pos, block->length, map_status::kFinished);
        // Remembers where this block's entries begin, so that blockWritten gets only the new ones.
        const std::size_t firstUnreadable = result.unreadable.size();
        for (uint64_t at : block->unreadable) {
          job.map.Mark(at, std::min<uint64_t>(SECTOR_SIZE, block->pos + block->length - at), map_status::kBadSector);
          result.unreadable.push_back(job.request.sectorBase + at / SECTOR_SIZE);
        }
        job.map.currentPos = block->pos + block->length;
        result.sectorsCopied += (block->length + SECTOR_SIZE - 1) / SECTOR_SIZE;
        job.progress.Step();
        job.progress.SetStatus(SectorsDoneText(result.sectorsCopied));
        if (job.request.blockWritten)
          job.request.blockWritten(result.sectorsCopied,
                                   std::span<const uint64_t>(result.unreadable).subspan(firstUnreadable));
        // The map never gives as finished what is not on the medium yet.
        if (job.saveMap && std::chrono::steady_clock::now() - lastSave >= kMapSaveInterval) {
          job.target.Sync();
          job.saveMap();
          lastSave = std::chrono::steady_clock::now();
        }
      }
    }
    free.Push(block);
  }
  reader.join();
  // Written data can still fail on its way to the medium, so the copy counts as finished only
  // after this sync.
  if (!writeFailed && !job.target.Sync()) {
    writeFailed = true;
    result.error = "writing " + job.target.Path() + " failed: " + std::strerror(errno);
  }
  result.failed = writeFailed;
  if (!result.failed && !result.stopped) job.map.currentStatus = map_status::kFinished;
  // Saved after a stop or a failed write too, so that a later run can go on from there. A failed
  // save does not replace an earlier error.
  if (job.saveMap && !job.saveMap() && !result.failed) {
    result.failed = true;
    result.error = "the map " + job.mapPath + " cannot be written";
  }
  return result;
}

// Replaces the mapfile at path with the map: written beside it, then renamed over it.
bool SaveMap(const std::string& path, const ImagingMap& map, std::string_view command) {
  const std::string temporary = path + ".tmp";
  ::unlink(temporary.c_str());
  // The unlink clears a leftover of an earlier save, since O_EXCL refuses a name that exists.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string text = FormatImagingMap(map, command);
  // Synced before the rename, so that the map's name does not come to stand for contents that are
  // not on the medium. The rename swaps the files in one step: a reader finds the old map or the
  // new one.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // close stands first so that it runs even when the write failed.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

ImagingResult Failed(std::string error) {
  ImagingResult result;
  result.failed = true;
  result.error = std::move(error);
  return result;
}

}  // namespace

MessageText UnreadableSectorText(std::size_t ordinal) { return MessageText::Format("第%1个坏扇区", ordinal); }

std::string MapPathOf(const std::string& imagePath) { return imagePath + ".map"; }

std::optional<ImagingDomain> DomainOf(const ImagingRequest& request) {
  const uint64_t size = request.source->Size();
  // Rounded up, so a short last sector counts as a sector and can be the start.
  if (request.startSector >= (size + SECTOR_SIZE - 1) / SECTOR_SIZE) return std::nullopt;
  ImagingDomain domain;
  domain.first = request.startSector * SECTOR_SIZE;
  domain.length = size - domain.first;
  if (request.sectorCount > 0 && request.sectorCount < domain.length / SECTOR_SIZE)
    domain.length = request.sectorCount * SECTOR_SIZE;
  return domain;
}

bool CopySector(const VolumeView& source, uint64_t offset, std::span<std::byte> sector) {
  const ReadOutcome r = source.Read(offset, sector);
  if (r.ok && r.bytesRead == sector.size() && r.missingBytes == 0) return true;
  // Also overwrites bytes that did arrive: a sector reported as unreadable holds nothing but the
  // fill.
  std::fill(sector.begin(), sector.end(), kUnreadableFill);
  return false;
}

ImagingResult CopyToFile(const ImagingRequest& request, const std::string& path, std::string_view command,
                         Progress& progress) {
  const auto domain = DomainOf(request);
  if (!domain) return Failed("the start sector lies past the source's end");
  const std::string mapPath = MapPathOf(path);
  ImagingMap map;
  ImageTargetOpen open;
  std::ifstream mapIn(mapPath, std::ios::binary);
  if (mapIn) {
    std::stringstream text;
    text << mapIn.rdbuf();
    std::string error;
    auto read = ParseImagingMap(text.str(), &error);
    if (!read) return Failed(mapPath + ": not a mapfile (" + error + ")");
    map = std::move(*read);
    open = ReopenImageFile(path);
    if (!open.target) return Failed("the map " + mapPath + " exists, but its image cannot be opened: " + open.error);
    // What the map gives as finished must be in the file.
    uint64_t finishedEnd = 0;
    for (const MapBlock& b : map.Blocks())
      if (b.status == map_status::kFinished && b.pos < domain->first + domain->length && b.pos + b.size > domain->first)
        finishedEnd = std::min(b.pos + b.size, domain->first + domain->length);
    // The image begins with the domain's first byte, while the map counts in source bytes, hence
    // the subtraction.
    if (finishedEnd > domain->first && open.target->Size() < finishedEnd - domain->first)
      return Failed(path + " is shorter than its map " + mapPath + " says");
  } else {
    open = CreateImageFile(path);
    if (!open.target) return Failed(open.error);
  }
  const std::string commandText(command);
  // The lambda holds map by reference, so each save writes its state at that moment.
  CopyJob job{request, *domain, *open.target, 0, map, mapPath, [&] { return SaveMap(mapPath, map, commandText); },
              progress};
  // Saved once before any data is copied: a map that cannot be written ends the run here, not
  // after hours of copying.
  if (!job.saveMap()) return Failed("the map " + mapPath + " cannot be written");
  return RunCopy(job);
}

ImagingResult CopyToDisk(const ImagingRequest& request, const std::string& path, uint64_t targetStartSector,
                         const std::vector<std::string>& sourceDevices, Progress& progress) {
  const auto domain = DomainOf(request);
  if (!domain) return Failed("the start sector lies past the source's end");
  // A start whose byte offset does not fit would wrap round to the disk's first bytes.
  if (targetStartSector > (UINT64_MAX - domain->length) / SECTOR_SIZE)
    return Failed("the target start sector is too large");
  const uint64_t targetBase = targetStartSector * SECTOR_SIZE;
  ImageTargetOpen open = OpenTargetDisk(path, sourceDevices, targetBase + domain->length);
  if (!open.target) return Failed(open.error);
  // Starts empty and has no file, so a copy to a disk always begins anew; RunCopy still takes its
  // pieces from it.
  ImagingMap map;
  return RunCopy({request, *domain, *open.target, targetBase, map, {}, nullptr, progress});
}

}  // namespace vellumar
