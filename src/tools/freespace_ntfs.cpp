/*
 * Turns the cluster bitmap of an NTFS volume into runs of free clusters. The boot sector gives the
 * cluster size and the place of file record 0; the run list of record 0 locates record 6, whose
 * own run list maps the bitmap. Both records and the bitmap go through ReadThroughRuns, which
 * turns an offset within an attribute into bytes of the volume. A failure before the bitmap is
 * reached ends the build with an error text, while a bitmap chunk that does not read is only
 * counted.
 */
#include "tools/freespace_ntfs.h"

#include <algorithm>
#include <bit>
#include <span>

#include "ntfs/file_record.h"

namespace vellumar {
namespace {

constexpr uint32_t kDataAttribute = 0x80;
constexpr uint32_t kEndOfAttributes = 0xFFFFFFFF;
constexpr uint64_t kBitmapRecord = 6;
constexpr uint64_t kBitmapChunkBytes = 1 << 20;

// width is at most 8, since a ninth byte would be shifted by 64 bits, which is undefined.
uint64_t UnsignedLe(ByteView bytes, std::size_t off, std::size_t width) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= uint64_t{bytes.U8(off + i)} << (8 * i);
  return v;
}

int64_t SignedLe(ByteView bytes, std::size_t off, std::size_t width) {
  const uint64_t v = UnsignedLe(bytes, off, width);
  // Moves the value's top bit to bit 63, so that the arithmetic shift back spreads the sign: the
  // single byte 0xF0 becomes -16. A width of 0 would shift by 64, so DecodeRunList calls this only
  // for runs that have offset bytes.
  const unsigned shift = 64 - 8 * static_cast<unsigned>(width);
  return static_cast<int64_t>(v << shift) >> shift;
}

template <typename T>
std::optional<T> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

// Reads out.size() bytes of an attribute's data from byte offset on, through its runs; false
// when a byte lies in no run, in a sparse run or does not read.
bool ReadThroughRuns(const VolumeView& volume, const std::vector<DataRun>& runs, uint64_t clusterBytes, uint64_t offset,
                     std::span<std::byte> out) {
  uint64_t done = 0;
  while (done < out.size()) {
    const uint64_t vcn = (offset + done) / clusterBytes;
    const auto run = std::find_if(runs.begin(), runs.end(),
                                  [vcn](const DataRun& r) { return vcn >= r.vcn && vcn - r.vcn < r.length; });
    if (run == runs.end() || run->sparse) return false;
    const uint64_t runEnd = (run->vcn + run->length) * clusterBytes;
    // One pass stays within one run. With 4096-byte clusters, a run of 2 clusters at vcn 0 and
    // 4096 bytes wanted from offset 6144, the first pass reads 8192 - 6144 = 2048 bytes and the
    // next pass looks up the run that holds vcn 2.
    const uint64_t n = std::min<uint64_t>(out.size() - done, runEnd - (offset + done));
    if (n == 0) return false;  // cluster numbers so large that their bytes wrap around
    const uint64_t at = (run->lcn + (vcn - run->vcn)) * clusterBytes + (offset + done) % clusterBytes;
    const ReadOutcome r = volume.Read(at, out.subspan(done, n));
    if (!r.ok || r.bytesRead != n || r.missingBytes != 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

std::optional<NtfsGeometry> ParseNtfsGeometry(ByteView boot, std::string* error) {
  NtfsGeometry g;
  g.bytesPerSector = boot.U16Le(11);
  if (g.bytesPerSector < 256 || g.bytesPerSector > 4096 || !std::has_single_bit(g.bytesPerSector))
    return Fail<NtfsGeometry>(error, "the boot sector gives no valid sector size");
  // 1 … 128 sectors as they stand; above, the negated power of two.
  const uint8_t perCluster = boot.U8(13);
  uint64_t sectorsPerCluster = perCluster;
  if (perCluster > 128) {
    // The byte 244 gives 1 << 12 = 4096 sectors per cluster; exponents above 20 are refused.
    if (256 - perCluster > 20) return Fail<NtfsGeometry>(error, "the boot sector gives no valid cluster size");
    sectorsPerCluster = uint64_t{1} << (256 - perCluster);
  }
  if (sectorsPerCluster == 0 || !std::has_single_bit(sectorsPerCluster))
    return Fail<NtfsGeometry>(error, "the boot sector gives no valid cluster size");
  g.clusterBytes = g.bytesPerSector * sectorsPerCluster;
  g.clusterCount = boot.U64Le(40) / sectorsPerCluster;
  g.mftCluster = boot.U64Le(48);
  // A positive value counts clusters, a negative one is a negated power of two: 0xF6 is -10, so a
  // record has 1 << 10 = 1024 bytes. Zero and exponents from 32 up leave recordBytes at 0, which
  // is refused below.
  const auto perRecord = static_cast<int8_t>(boot.U8(64));
  if (perRecord > 0)
    g.recordBytes = static_cast<uint64_t>(perRecord) * g.clusterBytes;
  else if (perRecord < 0 && -perRecord < 32)
    g.recordBytes = uint64_t{1} << -perRecord;
  if (g.recordBytes == 0) return Fail<NtfsGeometry>(error, "the boot sector gives no file record size");
  if (g.clusterCount == 0 || g.mftCluster >= g.clusterCount)
    return Fail<NtfsGeometry>(error, "the master file table lies outside the volume");
  return g;
}

// Lengths add up to the vcn and signed offsets to the lcn. The bytes 21 10 00 01 11 08 F0 00 give
// 16 clusters at lcn 256 for vcn 0, then 8 clusters at 256 - 16 = 240 for vcn 16.
std::optional<std::vector<DataRun>> DecodeRunList(ByteView runs, std::string* error) {
  std::vector<DataRun> out;
  uint64_t vcn = 0;
  int64_t lcn = 0;
  for (std::size_t pos = 0; runs.U8(pos) != 0;) {
    const uint8_t header = runs.U8(pos);
    const std::size_t lengthBytes = header & 0x0F, offsetBytes = header >> 4;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 || !runs.Has(pos + 1, lengthBytes + offsetBytes))
      return Fail<std::vector<DataRun>>(error, "a run of the run list is malformed");
    DataRun run;
    run.vcn = vcn;
    run.length = UnsignedLe(runs, pos + 1, lengthBytes);
    // Keeps the running vcn at or below UINT64_MAX / 2, so vcn + length cannot wrap here or in
    // ReadThroughRuns.
    if (run.length == 0 || run.length > UINT64_MAX / 2 - vcn)
      return Fail<std::vector<DataRun>>(error, "a run of the run list has no valid length");
    run.sparse = offsetBytes == 0;
    if (!run.sparse) {
      const int64_t delta = SignedLe(runs, pos + 1 + lengthBytes, offsetBytes);
      // Tested before adding, because signed overflow is undefined; INT64_MIN is caught first as
      // it cannot be negated. A sparse run skips this and leaves lcn alone, so the next offset
      // counts from the last run that has clusters.
      if ((delta < 0 && (delta == INT64_MIN || lcn < -delta)) || (delta > 0 && lcn > INT64_MAX - delta))
        return Fail<std::vector<DataRun>>(error, "a run of the run list lies outside the volume");
      lcn += delta;
      run.lcn = static_cast<uint64_t>(lcn);
    }
    out.push_back(run);
    vcn += run.length;
    pos += 1 + lengthBytes + offsetBytes;
  }
  return out;
}

std::optional<NonResidentData> FindUnnamedData(ByteView record, std::string* error) {
  for (std::size_t off = record.U16Le(20); record.Has(off, 8);) {
    const uint32_t type = record.U32Le(off);
    if (type == kEndOfAttributes) break;
    const uint32_t length = record.U32Le(off + 4);
    // A length below 16 would not get past the attribute's own header, and 0 would keep the loop
    // on the same attribute forever.
    if (length < 16 || !record.Has(off, length)) break;
    if (type == kDataAttribute && record.U8(off + 9) == 0) {
      const ByteView attribute = record.Sub(off, length);
      if (attribute.U8(8) != 1) return Fail<NonResidentData>(error, "the data attribute is resident");
      // DecodeRunList numbers its runs from vcn 0, so a piece of the data that starts later would
      // be mapped to the wrong offsets.
      if (attribute.U64Le(16) != 0) return Fail<NonResidentData>(error, "the data attribute does not start at 0");
      const std::size_t runsAt = attribute.U16Le(32);
      if (runsAt < 64 || runsAt >= length) return Fail<NonResidentData>(error, "the data attribute has no run list");
      // The run list is a view into the record's bytes, so the caller's buffer must outlive it.
      return NonResidentData{attribute.Sub(runsAt), attribute.U64Le(48)};
    }
    off += length;
  }
  return Fail<NonResidentData>(error, "the file record has no data attribute");
}

std::optional<FreeSpaceList> BuildNtfsFreeList(const VolumeView& volume, std::string* error) {
  std::vector<std::byte> boot(512);
  if (const ReadOutcome r = volume.Read(0, boot); !r.ok || r.bytesRead != boot.size())
    return Fail<FreeSpaceList>(error, "the boot sector cannot be read");
  const auto g = ParseNtfsGeometry(ByteView(boot), error);
  if (!g) return std::nullopt;
  if (g->recordBytes != kFileRecordBytes)
    return Fail<FreeSpaceList>(error, "file records of " + std::to_string(g->recordBytes) + " bytes are not supported");

  // Record 0 ($MFT) maps the master file table; record 6 is the bitmap file. The data found
  // points into the record's buffer.
  std::vector<std::byte> mftRecord(kFileRecordBytes), bitmapRecord(kFileRecordBytes);
  // One run from the table's first cluster to the volume's end, good enough for record 0 at the
  // table's start. Later records may lie in other runs, so record 6 is read through the decoded
  // list.
  const std::vector<DataRun> mftStart{{0, g->mftCluster, g->clusterCount - g->mftCluster, false}};
  auto readRecord = [&](std::vector<std::byte>& record, const std::vector<DataRun>& mft, uint64_t number,
                        const std::string& name) -> std::optional<NonResidentData> {
    if (!ReadThroughRuns(volume, mft, g->clusterBytes, number * kFileRecordBytes, record))
      return Fail<NonResidentData>(error, "the file record of " + name + " cannot be read");
    if (!CheckFileRecord(record)) return Fail<NonResidentData>(error, "the file record of " + name + " is damaged");
    std::string why;
    auto data = FindUnnamedData(ByteView(record), &why);
    if (!data) return Fail<NonResidentData>(error, name + ": " + why);
    return data;
  };
  const auto mftData = readRecord(mftRecord, mftStart, 0, "$MFT");
  if (!mftData) return std::nullopt;
  const auto mftRuns = DecodeRunList(mftData->runList, error);
  if (!mftRuns) return std::nullopt;
  const auto bitmapData = readRecord(bitmapRecord, *mftRuns, kBitmapRecord, "$Bitmap");
  if (!bitmapData) return std::nullopt;
  const auto bitmapRuns = DecodeRunList(bitmapData->runList, error);
  if (!bitmapRuns) return std::nullopt;

  FreeSpaceList list;
  list.fs = "NTFS";
  list.clusterBytes = g->clusterBytes;
  // Clusters past the end of the volume's bytes are no free space that can be copied.
  const uint64_t clusterCount = std::min(g->clusterCount, volume.Size() / g->clusterBytes);
  const uint64_t needed = (clusterCount + 7) / 8;
  const uint64_t present = std::min(needed, bitmapData->dataSize);
  // A bitmap shorter than the volume needs leaves clusters of unknown state; its missing bytes
  // count as unreadable. 10 clusters need (10 + 7) / 8 = 2 bytes.
  list.unreadableTableBytes = needed - present;
  std::vector<std::byte> chunk;
  for (uint64_t at = 0; at < present; at += chunk.size()) {
    chunk.resize(std::min(kBitmapChunkBytes, present - at));
    if (!ReadThroughRuns(volume, *bitmapRuns, g->clusterBytes, at, chunk)) {
      // The whole chunk is counted, and the loop still moves on by its size.
      list.unreadableTableBytes += chunk.size();
      continue;
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      const auto bits = static_cast<uint8_t>(chunk[i]);
      if (bits == 0xFF) continue;
      for (unsigned b = 0; b < 8; ++b) {
        const uint64_t cluster = (at + i) * 8 + b;
        // Bits are taken from the lowest up, which gives AddFree its ascending order: the value
        // 0xFC in bitmap byte 2 frees clusters 16 and 17. The bound drops the padding bits of the
        // last byte.
        if (cluster < clusterCount && !(bits & (1u << b))) list.AddFree(cluster);
      }
    }
  }
  return list;
}

}  // namespace vellumar
