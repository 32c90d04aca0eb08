#include "ntfs/mft_scan.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "carve/jpeg_end.h"
#include "carve/office_document.h"
#include "core/byte_view.h"
#include "ntfs/file_record.h"
#include "ntfs/mft_tree.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

constexpr uint64_t kSector = 512;

// Threads that read and examine chunks, each into its own buffer.
constexpr unsigned kMaxWorkers = 4;
// Chunks examined ahead of the one being taken, per worker.
constexpr unsigned kChunksAheadPerWorker = 2;

// What a slot holds, found without touching the volume's state: a record decoded for the
// tree, or a picture or document carved where no record lies.
struct SlotFind {
  enum class Kind : uint8_t { kRecord, kCarved };
  uint64_t sector = 0;
  Kind kind = Kind::kRecord;
  TreeRecord record;  // kRecord
  std::string name;   // kCarved
  uint64_t size = 0;  // kCarved
};

// A chunk's buffer as examined: sectors volume sectors from first (the chunk, then the carry
// sectors after it, fewer at the volume's end).
struct Window {
  const std::byte* data = nullptr;
  uint64_t first = 0;
  uint64_t sectors = 0;
  uint64_t End() const { return first + sectors; }
  const std::byte* At(uint64_t sector) const { return data + (sector - first) * kSector; }
};

// The finds of one chunk, in slot order, kept in a ring slot whose storage is reused.
struct ChunkSlot {
  uint64_t chunk = 0;
  bool ready = false;
  std::vector<SlotFind> finds;
};

class Sweep {
 public:
  Sweep(const VolumeView& view, NtfsVolume& volume, Progress& progress)
      : view_(view),
        volume_(volume),
        progress_(progress),
        sectors_(view.Size() / kSector),
        carrySectors_((volume.geometryKnown ? volume.geometry.recordBytes : ntfs::kMaxRecordBytes) / kSector - 1) {}

  bool Run(uint64_t chunkSectors);

 private:
  // The bytes at volume sector s, whole when they lie in the window, else read from the view.
  bool ReadAt(const Window& w, uint64_t sector, std::span<std::byte> out) const;
  // Reads chunk i (chunkSectors_ from sector i × chunkSectors_, fewer at the volume's end, and
  // the carry sectors after it) into buffer and puts its finds into out (emptied first).
  void Examine(uint64_t i, std::vector<std::byte>& buffer, std::vector<SlotFind>& out) const;
  // The finds of slots [from, to) of the window, in slot order, appended to out.
  void Find(const Window& w, uint64_t from, uint64_t to, std::vector<SlotFind>& out) const;
  std::optional<CarvedOffice> CarveOffice(const Window& w, uint64_t sector) const;
  std::optional<uint64_t> CarveJpeg(const Window& w, uint64_t sector) const;
  std::size_t RecordBytesOf(ByteView slot) const;

  // Worker: examines the chunks it claims into the ring until none is left or the sweep stops.
  void Work();
  // Takes the finds in slot order; false when stopped.
  bool Take(std::vector<SlotFind>& finds);
  void AddCarved(uint64_t sector, std::string name, uint64_t size);

  const VolumeView& view_;
  NtfsVolume& volume_;
  Progress& progress_;
  const uint64_t sectors_;
  // Sectors the largest record may reach past the one it starts in: read after each chunk.
  const uint64_t carrySectors_;
  uint64_t chunkSectors_ = 1;
  uint64_t chunks_ = 0;

  // The ring of examined chunks: chunk i goes into ring_[i % ring_.size()] once chunk
  // i − ring_.size() has been taken.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ChunkSlot> ring_;
  uint64_t nextChunk_ = 0;  // the next chunk a worker claims
  uint64_t taken_ = 0;      // chunks taken so far
  bool stopping_ = false;
};

bool Sweep::ReadAt(const Window& w, uint64_t sector, std::span<std::byte> out) const {
  const uint64_t offset = sector * kSector;
  if (sector >= w.first && (offset - w.first * kSector) + out.size() <= w.sectors * kSector) {
    std::memcpy(out.data(), w.At(sector), out.size());
    return true;
  }
  if (sector >= sectors_) return false;
  const ReadOutcome r = view_.Read(offset, out);
  return r.ok && r.bytesRead > 0;
}

std::size_t Sweep::RecordBytesOf(ByteView slot) const {
  if (volume_.geometryKnown) return volume_.geometry.recordBytes;
  // Without a boot sector the record says its size: 1 + size / 512 update-sequence entries.
  const std::size_t count = slot.U16Le(ntfs::kRecordUsaCount);
  const std::size_t bytes = count > 1 ? (count - 1) * kSector : 0;
  if (bytes >= ntfs::kMinRecordBytes && bytes <= ntfs::kMaxRecordBytes && (bytes & (bytes - 1)) == 0) return bytes;
  return ntfs::kMinRecordBytes;
}

void Sweep::Examine(uint64_t i, std::vector<std::byte>& buffer, std::vector<SlotFind>& out) const {
  const uint64_t first = i * chunkSectors_;
  const uint64_t count = std::min(chunkSectors_, sectors_ - first);
  Window w;
  w.data = buffer.data();
  w.first = first;
  w.sectors = std::min(count + carrySectors_, sectors_ - first);
  // A failed read leaves zeros to examine.
  view_.Read(first * kSector, std::span(buffer).first(w.sectors * kSector));
  out.clear();
  Find(w, first, first + count, out);
}

// A slot that holds a valid record (taken or not, at its alignment or not) gets no signature
// test. Records are checked in a copy: the sectors after a record's start are examined as
// they lie on the volume.
void Sweep::Find(const Window& w, uint64_t from, uint64_t to, std::vector<SlotFind>& out) const {
  std::array<std::byte, ntfs::kMaxRecordBytes> copy;
  for (uint64_t s = from; s < to; ++s) {
    const std::byte* at = w.At(s);
    const ByteView slot(at, (w.End() - s) * kSector);
    // Every signature starts with one of three bytes.
    const uint8_t lead = slot.U8(0);
    if (lead != 'F' && lead != 0xD0 && lead != 0xFF) continue;
    if (slot.Matches(0, "FILE")) {
      const std::size_t recordBytes = RecordBytesOf(slot);
      if (slot.size() >= recordBytes) {
        std::memcpy(copy.data(), at, recordBytes);
        if (CheckFileRecord(std::span(copy).first(recordBytes), recordBytes)) {
          // Records lie at multiples of the record size (or of the cluster, when smaller).
          const uint64_t align =
              std::max<uint64_t>(1, std::min<uint64_t>(recordBytes, volume_.geometry.clusterBytes) / kSector);
          if (s % align == 0) {
            SlotFind& find = out.emplace_back();
            find.sector = s;
            find.kind = SlotFind::Kind::kRecord;
            find.record = DecodeTreeRecord(s * kSector, ByteView(copy.data(), recordBytes));
          }
          continue;
        }
      }
    }
    if (IsCompoundFileStart(slot)) {
      if (auto found = CarveOffice(w, s))
        out.push_back({s, SlotFind::Kind::kCarved, {}, std::move(found->name), found->size});
    } else if (IsJpegStart(slot)) {
      if (const auto size = CarveJpeg(w, s))
        out.push_back({s, SlotFind::Kind::kCarved, {}, std::to_string(static_cast<uint32_t>(s)) + ".jpg", *size});
    }
  }
}

std::optional<CarvedOffice> Sweep::CarveOffice(const Window& w, uint64_t sector) const {
  const ByteView slot(w.At(sector), (w.End() - sector) * kSector);
  return IdentifyOfficeDocument(
      slot, static_cast<uint32_t>(sector),
      [&](uint64_t from, std::span<std::byte> out) { return from <= sectors_ && ReadAt(w, sector + from, out); },
      OfficeRule{});
}

// The window is looked at in the buffer when it lies there, else read apart.
std::optional<uint64_t> Sweep::CarveJpeg(const Window& w, uint64_t sector) const {
  const uint64_t want = std::min(kJpegWindowBytes + kJpegWindowSlack, (sectors_ - sector) * kSector);
  const uint64_t at = (sector - w.first) * kSector;
  std::vector<std::byte> apart;
  ByteView window(w.data + at, want);
  if (at + want > w.sectors * kSector) {
    apart.resize(want);
    if (!ReadAt(w, sector, apart)) return std::nullopt;
    window = ByteView(apart);
  }
  return FindJpegEnd(window, kSector);
}

void Sweep::AddCarved(uint64_t sector, std::string name, uint64_t size) {
  // A size the volume cannot hold is cut at its end.
  size = std::min(size, (sectors_ - sector) * kSector);
  FsNode node;
  node.name = std::move(name);
  node.SetNodeType(node_type::kDeletedFile);
  node.number = sector;
  node.size = size;
  NtfsNodeInfo info;
  info.parentNumber = kNtfsExtraFolderNumber;
  info.carved = true;
  info.dataOffset = sector * kSector;
  node.handle = volume_.AddInfo(info);
  FsNode& extra = *volume_.extraFolder;
  extra.children.push_back(std::move(node));
  extra.children.back().parent = &extra;
  volume_.carvedIndex.emplace(static_cast<uint32_t>(sector), &extra.children.back());
}

bool Sweep::Take(std::vector<SlotFind>& finds) {
  for (SlotFind& find : finds) {
    if (progress_.StopRequested()) return false;
    if (find.kind == SlotFind::Kind::kRecord) {
      TakeTreeRecord(volume_, find.record);
    } else {
      AddCarved(find.sector, std::move(find.name), find.size);
    }
  }
  return true;
}

void Sweep::Work() {
  std::vector<std::byte> buffer((chunkSectors_ + carrySectors_) * kSector);
  std::vector<SlotFind> finds;
  std::unique_lock lock(mutex_);
  while (!stopping_ && nextChunk_ < chunks_) {
    const uint64_t i = nextChunk_++;
    lock.unlock();
    Examine(i, buffer, finds);
    lock.lock();
    // The ring slot is free once the chunk a ring's length before has been taken.
    changed_.wait(lock, [&] { return stopping_ || i < taken_ + ring_.size(); });
    if (stopping_) break;
    ChunkSlot& slot = ring_[i % ring_.size()];
    slot.chunk = i;
    slot.ready = true;
    std::swap(slot.finds, finds);
    changed_.notify_all();
  }
}

// Workers read and examine chunks in parallel, each into its own buffer, and leave the finds
// in a ring; this thread takes them chunk by chunk in volume order, so the tree is the same
// whatever the chunk size and the number of workers. A volume of one chunk is swept here.
bool Sweep::Run(uint64_t chunkSectors) {
  chunkSectors_ = std::clamp<uint64_t>(chunkSectors, 1, std::max<uint64_t>(sectors_, 1));
  chunks_ = (sectors_ + chunkSectors_ - 1) / chunkSectors_;
  progress_.BeginRange(sectors_, 0);
  if (chunks_ == 1) {
    std::vector<std::byte> buffer((chunkSectors_ + carrySectors_) * kSector);
    std::vector<SlotFind> finds;
    Examine(0, buffer, finds);
    if (!Take(finds)) return false;
  } else if (chunks_ > 1) {
    const unsigned workers = static_cast<unsigned>(
        std::min<uint64_t>(chunks_, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers)));
    ring_.resize(std::size_t{workers} * kChunksAheadPerWorker);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) threads.emplace_back([this] { Work(); });
    bool complete = true;
    for (uint64_t i = 0; i < chunks_ && complete; ++i) {
      ChunkSlot& slot = ring_[i % ring_.size()];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot.ready && slot.chunk == i; });
      }
      progress_.SetStatus(MessageText::Format("%1 扇区被扫描", i * chunkSectors_));
      progress_.SetPosition(i * chunkSectors_);
      complete = !progress_.StopRequested() && Take(slot.finds);
      std::lock_guard lock(mutex_);
      slot.ready = false;
      ++taken_;
      if (!complete) stopping_ = true;
      changed_.notify_all();
    }
    for (std::thread& t : threads) t.join();
    if (!complete) return false;
  }
  progress_.SetPosition(sectors_);
  return true;
}

}  // namespace

bool ScanNtfsVolume(const VolumeView& view, NtfsVolume& volume, FsNode& root, Progress& progress,
                    uint64_t chunkSectors) {
  ResetNtfsTree(volume, root, volume.mftRunsKnown ? volume.mftBytes / volume.geometry.recordBytes : 0);
  Sweep sweep(view, volume, progress);
  const bool complete = sweep.Run(chunkSectors);
  CompleteListedSizes(view, volume);
  RehomeParkedNodes(volume);
  return complete;
}

}  // namespace vellumar
