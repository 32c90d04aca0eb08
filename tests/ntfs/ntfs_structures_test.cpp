// The NTFS parsers on hand-made bytes: boot sector, record fix-up of any record size, data
// runs, LZNT1, times and the MFT record summary.
#include <gtest/gtest.h>

#include <cstring>

#include "ntfs/boot_sector.h"
#include "ntfs/data_runs.h"
#include "ntfs/file_record.h"
#include "ntfs/lznt1.h"
#include "ntfs/mft_summary.h"
#include "ntfs/ntfs_time.h"
#include "record_builder.h"

namespace vellumar {
namespace {

std::vector<std::byte> Bytes(const std::vector<uint8_t>& v) {
  std::vector<std::byte> out(v.size());
  std::memcpy(out.data(), v.data(), v.size());
  return out;
}

std::vector<std::byte> Boot(uint16_t bytesPerSector, uint8_t spc, uint8_t perRecord) {
  std::vector<std::byte> b(512);
  std::memcpy(b.data() + 3, "NTFS    ", 8);
  test::PutLe(b, 0x0B, bytesPerSector, 2);
  b[0x0D] = static_cast<std::byte>(spc);
  test::PutLe(b, 0x28, 32767, 8);
  test::PutLe(b, 0x30, 4, 8);
  b[0x40] = static_cast<std::byte>(perRecord);
  return b;
}

TEST(NtfsBootSector, GeometryByItsEncodings) {
  struct Case {
    uint16_t bps;
    uint8_t spc, perRecord;
    bool ok;
    uint32_t cluster, record;
  };
  const Case cases[] = {
      {512, 8, 0xF6, true, 4096, 1024},        // mkntfs default
      {4096, 2, 0xF4, true, 8192, 4096},       // 4K sectors, 4 KiB records
      {512, 2, 0x01, true, 1024, 1024},        // one cluster per record
      {512, 0xF4, 0xF6, true, 2097152, 1024},  // 2^12 sectors per cluster
      {512, 8, 0x02, false, 0, 0},             // 8 KiB records: not read
      {500, 8, 0xF6, false, 0, 0},             // sector size not a power of two
      {512, 0, 0xF6, false, 0, 0},
      {512, 3, 0xF6, false, 0, 0},
      {512, 8, 0xF0, false, 0, 0},  // 64 KiB records
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bps << " " << int(c.spc) << " " << int(c.perRecord));
    const auto g = ReadNtfsBootSector(ByteView(Boot(c.bps, c.spc, c.perRecord)));
    ASSERT_EQ(g.has_value(), c.ok);
    if (!g) continue;
    EXPECT_EQ(g->clusterBytes, c.cluster);
    EXPECT_EQ(g->recordBytes, c.record);
    EXPECT_EQ(g->mftCluster, 4u);
  }
  auto wrong = Boot(512, 8, 0xF6);
  wrong[3] = std::byte{'X'};
  EXPECT_FALSE(ReadNtfsBootSector(ByteView(wrong)));
}

TEST(NtfsFileRecordCheck, FourKiBRecordsHaveEightFixups) {
  auto record = test::RecordBuilder(30, 1, 4096).FileName(5, "x", 1).Finish();
  // Saved words: the builder put the bytes that stood at each stride end into the array.
  record[0x30 + 2 * 8] = std::byte{0x5A};
  auto torn = record;
  ASSERT_TRUE(CheckFileRecord(record, 4096));
  EXPECT_EQ(record[4094], std::byte{0x5A});
  test::PutLe(torn, 7 * 512 - 2, 9, 2);
  EXPECT_FALSE(CheckFileRecord(torn, 4096));
}

TEST(NtfsDataRuns, DecodesLengthsOffsetsAndHoles) {
  // 10 clusters at 0x2228; a hole of 5; 4-byte length 0x01000000 at 0x2228 - 0x28; end.
  const auto runs =
      DecodeDataRuns(ByteView(Bytes({0x21, 0x0A, 0x28, 0x22, 0x01, 0x05, 0x14, 0x00, 0x00, 0x00, 0x01, 0xD8, 0x00})));
  EXPECT_FALSE(runs.damaged);
  ASSERT_EQ(runs.runs.size(), 3u);
  EXPECT_EQ(runs.runs[0].lcn, 0x2228u);
  EXPECT_EQ(runs.runs[0].length, 10u);
  EXPECT_TRUE(runs.runs[1].sparse);
  EXPECT_EQ(runs.runs[1].vcn, 10u);
  EXPECT_EQ(runs.runs[2].vcn, 15u);
  EXPECT_EQ(runs.runs[2].length, 0x01000000u);
  EXPECT_EQ(runs.runs[2].lcn, 0x2228u - 0x28u);
}

TEST(NtfsDataRuns, DamagedListsKeepTheRunsBefore) {
  const std::vector<std::vector<uint8_t>> damaged = {
      {0x11, 0x04, 0x10, 0x11, 0x02},                                // no end marker, last run cut
      {0x11, 0x04, 0x10, 0x11, 0x02, 0xE0},                          // delta below cluster 0
      {0x11, 0x04, 0x10, 0x10, 0x00},                                // zero length field
      {0x11, 0x04, 0x10, 0x91, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},  // 9-byte offset field
  };
  for (const auto& bytes : damaged) {
    const auto runs = DecodeDataRuns(ByteView(Bytes(bytes)));
    EXPECT_TRUE(runs.damaged);
    ASSERT_EQ(runs.runs.size(), 1u);
    EXPECT_EQ(runs.runs[0].lcn, 0x10u);
  }
}

// One compressed chunk: a literal c, then a back-reference of displacement 1 repeating it
// to the chunk's 4096 bytes.
std::vector<uint8_t> RepeatChunk(uint8_t c) { return {0x03, 0xB0, 0x02, c, 0xFF, 0x0F}; }

TEST(NtfsLznt1, DecodesCompressedAndStoredChunks) {
  std::vector<uint8_t> in = RepeatChunk('x');
  // A stored chunk: header 0x3FFF and 4096 raw bytes.
  in.push_back(0xFF);
  in.push_back(0x3F);
  for (int i = 0; i < 4096; ++i) in.push_back(static_cast<uint8_t>(i));
  std::vector<std::byte> out(3 * 4096, std::byte{0xEE});
  const Lznt1Result r = DecompressLznt1(ByteView(Bytes(in)), out);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.produced, 8192u);
  EXPECT_EQ(out[0], std::byte{'x'});
  EXPECT_EQ(out[4095], std::byte{'x'});
  EXPECT_EQ(out[4096 + 300], std::byte{300 & 0xFF});
  EXPECT_EQ(out[8192], std::byte{0xEE});  // the caller's zeroing stands past the data
}

TEST(NtfsLznt1, MalformedChunksFail) {
  const std::vector<std::vector<uint8_t>> bad = {
      {0x03, 0xB0, 0x01, 0x00, 0x10, 0x00},  // a back-reference before any byte
      {0x10, 0xB0, 0x00, 'a'},               // a chunk longer than the input
  };
  for (const auto& in : bad) {
    std::vector<std::byte> out(4096);
    EXPECT_FALSE(DecompressLznt1(ByteView(Bytes(in)), out).ok);
  }
}

TEST(NtfsTime, FiletimesInUnixSeconds) {
  // 2024-02-29 20:30:15 UTC.
  const uint64_t unix = 1709238615;
  EXPECT_EQ(NtfsTimeToUnix((unix + 11644473600ull) * 10000000ull + 9999999), static_cast<int64_t>(unix));
  EXPECT_EQ(NtfsTimeToUnix(0), 0);
  EXPECT_EQ(NtfsTimeToUnix(0x8000000000000000ull), 0);                 // negative counts as 0
  EXPECT_EQ(NtfsTimeToUnix(uint64_t{126227808000000000}), 978307200);  // 2001-01-01
}

TEST(NtfsMftSummary, NameFirstClusterAndClusterCount) {
  auto record = test::RecordBuilder(0, 1)
                    .FileName(5, "$MFT", 3)
                    .NonResidentData({0x21, 0x10, 0x00, 0x01, 0x01, 0x04, 0x11, 0x08, 0x20, 0x00}, 0x18000)
                    .Finish();
  ASSERT_TRUE(CheckFileRecord(record));
  const auto s = SummarizeMftRecord(ByteView(record));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "$MFT");
  EXPECT_EQ(s->firstCluster, 0x100u);
  EXPECT_EQ(s->clusterCount, 0x10u + 4 + 8);
  test::PutLe(record, 0x38 + 4, 0, 4);  // an attribute of length 0 ends the walk as damage
  EXPECT_FALSE(SummarizeMftRecord(ByteView(record)));
}

}  // namespace
}  // namespace vellumar
