// The ddrescue mapfile: marking ranges, reading and writing the text.
#include "tools/imaging_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellumar {

// Stands outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup in
// the namespace of MapBlock. Otherwise a failed comparison would not print blocks in this form.
void PrintTo(const MapBlock& b, std::ostream* out) {
  *out << "{" << b.pos << "," << b.size << ",'" << b.status << "'}";
}

namespace {

using Blocks = std::vector<MapBlock>;

// Each case applies its marks in order to an empty map. The expected blocks run from 0 without
// gaps, and neighbours of equal status are joined. In "over several blocks" the last mark covers 5
// to 25: it cuts the first block to 5 bytes, replaces the middle one and leaves 5 bytes of the
// third. In the last case the size 100 is cut to 10, so that the block's end doesn't wrap round.
TEST(ImagingMap, MarksSplitAndMergeBlocks) {
  struct Mark {
    uint64_t pos, size;
    char status;
  };
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    Blocks expected;
  } cases[] = {
      {"growing from 0", {{0, 100, '+'}, {100, 50, '+'}}, {{0, 150, '+'}}},
      {"a gap before the first mark is non-tried", {{64, 16, '+'}}, {{0, 64, '?'}, {64, 16, '+'}}},
      {"a hole in the middle", {{0, 100, '?'}, {40, 10, '-'}}, {{0, 40, '?'}, {40, 10, '-'}, {50, 50, '?'}}},
      {"over several blocks",
       {{0, 10, '+'}, {10, 10, '-'}, {20, 10, '+'}, {5, 20, '?'}},
       {{0, 5, '+'}, {5, 20, '?'}, {25, 5, '+'}}},
      {"a retried sector joins its neighbours", {{0, 30, '+'}, {10, 10, '-'}, {10, 10, '+'}}, {{0, 30, '+'}}},
      {"at the end exactly", {{0, 30, '?'}, {20, 10, '+'}}, {{0, 20, '?'}, {20, 10, '+'}}},
      {"past the end", {{0, 10, '+'}, {20, 10, '-'}}, {{0, 10, '+'}, {10, 10, '?'}, {20, 10, '-'}}},
      {"an empty mark changes nothing", {{0, 10, '+'}, {5, 0, '-'}}, {{0, 10, '+'}}},
      {"a size up to the end of the numbers",
       {{UINT64_MAX - 10, 100, '+'}},
       {{0, UINT64_MAX - 10, '?'}, {UINT64_MAX - 10, 10, '+'}}},
  };
  for (const Case& c : cases) {
    ImagingMap map;
    for (const Mark& m : c.marks) map.Mark(m.pos, m.size, m.status);
    EXPECT_EQ(map.Blocks(), c.expected) << c.what;
  }
}

TEST(ImagingMap, UnfinishedPartsOfARange) {
  ImagingMap map;
  map.Mark(0, 100, '+');
  map.Mark(30, 10, '-');
  map.Mark(50, 10, '?');
  // The arguments are a position and a size, so the range is 20 to 220. The map ends at 100, and
  // the 120 bytes beyond it are returned as non-tried.
  EXPECT_EQ(map.Unfinished(20, 200), (Blocks{{30, 10, '-'}, {50, 10, '?'}, {100, 120, '?'}}));
  // The range ends at 30, exactly where the bad block begins, so nothing of that block is
  // returned.
  EXPECT_EQ(map.Unfinished(0, 30), Blocks{});
  // A block that reaches out of the range is cut to it: of 30 to 40, only 35 to 40 remains.
  EXPECT_EQ(map.Unfinished(35, 10), (Blocks{{35, 5, '-'}}));
}

TEST(ImagingMap, ReadsWhatDdrescueWritesAndWritesWhatItReads) {
  // Besides comments, the text mixes in a CRLF line end, a decimal line, an empty line and a last
  // line without a line break, all of which must be accepted.
  const char* text =
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# Command line: ddrescue /dev/sdb disk.img disk.img.map\n"
      "# current_pos  current_status  current_pass\n"
      "0x00003400     /               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x00003400  +\r\n"
      "0x00003400  0x00000200  -\n"
      "0x00003600  0x00000800  *\n"
      "15872  512  /\n"
      "\n"
      "0x00004000  0x00100000  ?";
  std::string error;
  const auto map = ParseImagingMap(text, &error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->currentPos, 0x3400u);
  EXPECT_EQ(map->currentStatus, '/');
  EXPECT_EQ(map->currentPass, 1u);
  const Blocks expected{
      {0, 0x3400, '+'}, {0x3400, 0x200, '-'}, {0x3600, 0x800, '*'}, {0x3E00, 0x200, '/'}, {0x4000, 0x100000, '?'}};
  EXPECT_EQ(map->Blocks(), expected) << "15872 is 0x3E00: decimal numbers are read";
  // A line break in the command (a file name may hold one) stays inside the comment.
  const auto again = ParseImagingMap(FormatImagingMap(*map, "vellumar image 0 -o disk\n0x0 + 1\n.img"), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->Blocks(), map->Blocks());
  // Had the "0x0 + 1" inside the command been taken for the status line, this would be '+'.
  EXPECT_EQ(again->currentStatus, '/');
}

TEST(ImagingMap, RefusesWhatIsNoMapfile) {
  // In the overlap case the second block starts at 0x100, inside the first, which ends at 0x200.
  // In the case past the end of the numbers, 1 + 0xFFFFFFFFFFFFFFFF wraps to 0.
  const char* cases[] = {
      "",                                       // no status line
      "# only comments\n",                      //
      "0x0 + 1\n0x0 0x100 +\n0x200 0x100 +\n",  // a gap
      "0x0 + 1\n0x0 0x200 +\n0x100 0x100 +\n",  // an overlap
      "0x0 + 1\n0x0 0x200 x\n",                 // unknown status
      "0x0 + 1\n0x0 0x0 +\n",                   // empty block
      "0x0 + 1\n0x1 0xFFFFFFFFFFFFFFFF +\n",    // past the end of the numbers
      "0x0 Q 1\n",                              // unknown current status
      "0x0 + 0\n",                              // pass 0
      "0x0 + 1\n0x0 0x200\n",                   // a field missing
      "0xZZ + 1\n",                             // not a number
      "0x0 + 1\n0x0 0x200 + extra\n",           // a field too many
  };
  for (const char* text : cases) EXPECT_FALSE(ParseImagingMap(text)) << text;
}

}  // namespace
}  // namespace vellumar
