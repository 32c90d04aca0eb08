#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

constexpr uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024, TiB = GiB * 1024, PiB = TiB * 1024;

// The three size rules side by side: the disk list's, the status bar's and the statistics'.
TEST(SizeTexts, EachRuleGivesItsOwnText) {
  const struct {
    uint64_t bytes;
    const char* disk;
    const char* statusBar;
    const char* statistics;
  } cases[] = {
      {0, "0.0 KB", "0", "0B"},
      {1, "0.0 KB", "1.0B", "1.0B"},
      {1023, "1.0 KB", "1023.0B", "1023.0B"},
      {1024, "1.0 KB", "1.0KB", "1.0KB"},
      {1500, "1.5 KB", "1.5KB", "1.5KB"},
      {1536, "1.5 KB", "1.5KB", "1.5KB"},
      {3 * MiB, "3.0 MB", "3.0MB", "3.0MB"},
      {2 * GiB, "2.0 GB", "2.0GB", "2.0GB"},
      {50000, "48.8 KB", "48.8KB", "48.8KB"},
      {50000000, "47.7 MB", "47.7MB", "47.7MB"},
      {500000000, "0.5 GB", "476.8MB", "476.8MB"},
      {200 * GiB, "200.0 GB", "200.0GB", "200.0GB"},
      {5 * TiB / 2, "2560.0 GB", "2.5TB", "2.5TB"},
      {PiB - 1, "1048576.0 GB", "1024.0TB", "1024.0TB"},
      {PiB, "1048576.0 GB", "1125899906842624", "0B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeText(c.bytes), c.disk) << c.bytes;
    EXPECT_EQ(StatusBarSizeText(c.bytes), c.statusBar) << c.bytes;
    EXPECT_EQ(StatisticsSizeText(c.bytes), c.statistics) << c.bytes;
  }
}

// The disk list's rule switches units at 0.0001 GB and 0.1 GB.
TEST(SizeTexts, DiskListUnitBoundaries) {
  EXPECT_EQ(SizeText(GiB / 10 + 1), "0.1 GB");  // just above 0.1 GB
  EXPECT_EQ(SizeText(GiB / 10), "102.4 MB");    // just below
  EXPECT_EQ(SizeText(107374), "104.9 KB");      // just below 0.0001 GB
  EXPECT_EQ(SizeText(107375), "0.1 MB");        // just above
}

}  // namespace
}  // namespace vellumar
