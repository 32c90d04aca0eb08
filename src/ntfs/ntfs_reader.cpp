#include "ntfs/ntfs_reader.h"

#include <algorithm>
#include <vector>

#include "core/read_ahead.h"
#include "ntfs/lznt1.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

// Bytes read and delivered at once, and the piece a failed block is retried in.
constexpr uint64_t kBlockBytes = 1 << 20;
constexpr uint64_t kRetryBytes = 4096;

bool Whole(const ReadOutcome& r, uint64_t want) { return r.ok && r.bytesRead == want && r.missingBytes == 0; }

// Delivery of file ranges from volume ranges, with the honest account of what failed.
class Delivery {
 public:
  Delivery(const VolumeView& view, ByteSink& sink) : view_(view), sink_(sink) {}

  const VolumeView& view() const { return view_; }

  // Copies length bytes at a volume offset to a file offset; pieces that cannot be read are
  // reported unreadable, the rest delivered. False when the sink stopped. A long run is read
  // ahead on a helper thread while the sink writes.
  bool Copy(uint64_t volumeOffset, uint64_t fileOffset, uint64_t length) {
    if (sink_.FromVolume(fileOffset, volumeOffset, length)) return true;  // the sink has them
    if (length >= ReadAhead::kWorthFrom) {
      ReadAhead ahead(view_, volumeOffset, length, ReadAhead::kChunkBytes);
      while (const auto chunk = ahead.Next()) {
        if (!CopyBlock(volumeOffset + chunk->at, fileOffset + chunk->at, chunk->bytes, chunk->outcome)) return false;
      }
      return true;
    }
    for (uint64_t done = 0; done < length;) {
      const uint64_t n = std::min(kBlockBytes, length - done);
      buffer_.resize(n);
      if (!CopyBlock(volumeOffset + done, fileOffset + done, buffer_, view_.Read(volumeOffset + done, buffer_))) {
        return false;
      }
      done += n;
    }
    return true;
  }

  bool Write(uint64_t fileOffset, std::span<const std::byte> data) {
    if (data.empty()) return true;
    if (!sink_.Write(fileOffset, data)) {
      result.stopped = true;
      return false;
    }
    return true;
  }

  void Unreadable(uint64_t fileOffset, uint64_t length) {
    if (length == 0) return;
    sink_.Unreadable(fileOffset, length);
    result.unreadableBytes += length;
  }

  NodeReadResult result;

 private:
  // A block read from volumeOffset with outcome, delivered at fileOffset; where the read
  // failed, the block is read again piece by piece, in place.
  bool CopyBlock(uint64_t volumeOffset, uint64_t fileOffset, std::span<std::byte> block, const ReadOutcome& outcome) {
    if (Whole(outcome, block.size())) return Write(fileOffset, block);
    for (uint64_t at = 0; at < block.size(); at += kRetryBytes) {
      const auto piece = block.subspan(at, std::min<uint64_t>(kRetryBytes, block.size() - at));
      if (!Whole(view_.Read(volumeOffset + at, piece), piece.size())) {
        Unreadable(fileOffset + at, piece.size());
      } else if (!Write(fileOffset + at, piece)) {
        return false;
      }
    }
    return true;
  }

  const VolumeView& view_;
  ByteSink& sink_;
  std::vector<std::byte> buffer_;
};

// Where a cluster of the stream lies: the run holding it, or nullptr when no run covers it.
const DataRun* RunOf(const std::vector<DataRun>& runs, uint64_t vcn) {
  const auto it =
      std::upper_bound(runs.begin(), runs.end(), vcn, [](uint64_t v, const DataRun& r) { return v < r.vcn; });
  if (it == runs.begin()) return nullptr;
  const DataRun& run = *(it - 1);
  return vcn - run.vcn < run.length ? &run : nullptr;
}

// An uncompressed stream: each run's clusters below the initialized size, holes skipped.
bool DeliverPlain(Delivery& d, const NtfsGeometry& g, const NtfsDataStream& data, uint64_t size) {
  const uint64_t cb = g.clusterBytes;
  const uint64_t stored = std::min(size, data.initializedSize);
  uint64_t covered = 0;  // file bytes up to which runs have been met without a gap
  for (const DataRun& run : data.runs) {
    const uint64_t start = run.vcn * cb;
    if (start >= stored) break;
    if (start > covered) d.Unreadable(covered, start - covered);
    const uint64_t length = std::min(run.length * cb, stored - start);
    covered = std::max(covered, start + length);
    if (run.sparse) continue;
    if (!d.Copy(run.lcn * cb, start, length)) return false;
  }
  if (covered < stored) d.Unreadable(covered, stored - covered);
  return true;
}

// A compressed stream, one compression unit at a time.
bool DeliverCompressed(Delivery& d, const NtfsGeometry& g, const NtfsDataStream& data, uint64_t size) {
  const uint64_t cb = g.clusterBytes;
  const uint8_t log2 = data.compressionUnitLog2 != 0 ? data.compressionUnitLog2 : ntfs::kDefaultCompressionUnitLog2;
  const uint64_t unitClusters = uint64_t{1} << std::min<uint8_t>(log2, 8);
  const uint64_t unitBytes = unitClusters * cb;
  const uint64_t stored = std::min(size, data.initializedSize);
  std::vector<std::byte> packed(unitBytes);
  std::vector<std::byte> unit(unitBytes);
  for (uint64_t first = 0; first < stored; first += unitBytes) {
    const uint64_t firstVcn = first / cb;
    // Units no run reaches are unreadable in one piece: a size far beyond the runs costs
    // nothing per unit.
    const auto next =
        std::find_if(data.runs.begin(), data.runs.end(), [&](const DataRun& r) { return r.vcn + r.length > firstVcn; });
    if (next == data.runs.end() || next->vcn >= (stored - 1) / cb + 1) {
      d.Unreadable(first, stored - first);
      break;
    }
    if (next->vcn >= firstVcn + unitClusters) {
      const uint64_t reached = next->vcn / unitClusters * unitBytes;  // the unit holding the run's start
      d.Unreadable(first, std::min(reached, stored) - first);
      first = reached - unitBytes;
      continue;
    }
    const uint64_t want = std::min(unitBytes, stored - first);
    // The unit's clusters: allocated ones are read in VCN order; a cluster no run covers
    // makes the unit unreadable.
    uint64_t allocated = 0;
    bool gap = false;
    bool readFailed = false;
    for (uint64_t c = 0; c < unitClusters; ++c) {
      const DataRun* run = RunOf(data.runs, firstVcn + c);
      if (run == nullptr) {
        gap = gap || (first + c * cb < stored);
        continue;
      }
      if (run->sparse) continue;
      const uint64_t lcn = run->lcn + (firstVcn + c - run->vcn);
      auto into = std::span(packed).subspan(allocated * cb, cb);
      if (!Whole(d.view().Read(lcn * cb, into), cb)) readFailed = true;
      ++allocated;
    }
    if (gap || readFailed) {
      d.Unreadable(first, want);
      continue;
    }
    if (allocated == 0) continue;  // a hole
    if (allocated == unitClusters) {
      if (!d.Write(first, std::span(packed).first(want))) return false;
      continue;
    }
    std::fill(unit.begin(), unit.end(), std::byte{0});
    const Lznt1Result r = DecompressLznt1(ByteView(packed.data(), allocated * cb), unit);
    const uint64_t good = r.ok ? want : std::min<uint64_t>(r.produced, want);
    if (!d.Write(first, std::span(unit).first(good))) return false;
    d.Unreadable(first + good, want - good);
  }
  return true;
}

}  // namespace

NodeReadResult DeliverDataStream(const VolumeView& view, const NtfsGeometry& geometry, const NtfsDataStream& data,
                                 uint64_t size, ByteSink& sink) {
  Delivery d(view, sink);
  if (size == 0) return d.result;
  if (!data.present) {
    d.Unreadable(0, size);
    return d.result;
  }
  if (!data.nonResident) {
    const uint64_t have = std::min<uint64_t>(size, data.residentValue.size());
    if (d.Write(0, std::span(data.residentValue).first(have))) d.Unreadable(have, size - have);
    return d.result;
  }
  const bool compressed = (data.flags & ntfs::kAttrFlagCompressed) != 0;
  compressed ? DeliverCompressed(d, geometry, data, size) : DeliverPlain(d, geometry, data, size);
  return d.result;
}

NodeReadResult ReadNtfsFile(const VolumeView& view, const NtfsVolume& volume, const FsNode& node, ByteSink& sink) {
  const NtfsNodeInfo& info = volume.Info(node);
  if (info.carved) {
    Delivery d(view, sink);
    d.Copy(info.dataOffset, 0, node.size);
    return d.result;
  }
  const RecordLocator locate =
      volume.mftRunsKnown ? LocateByRuns(volume.geometry, volume.mftRuns) : LocateByIndex(volume.mftRecordIndex);
  NtfsFileRecord record;
  if (!ReadFileRecordAt(view, volume.geometry, info.recordOffset, static_cast<uint32_t>(node.number), locate, record)) {
    NodeReadResult failed;
    failed.ok = false;
    failed.reason = "mft错误";
    return failed;
  }
  return DeliverDataStream(view, volume.geometry, record.data, node.size, sink);
}

}  // namespace vellumar
