// The scans read the volume in large reads examined on worker threads, and the open reads the
// inodes of large folders ahead on workers: what they find must not depend on the read size,
// the thread count or the folder window. Each fixture is opened and scanned (lost and deleted)
// with one thread and reads of 4 MiB, then with reads of one block (a directory block spanning
// two reads) and of 64 KiB, on one and on five threads, with every folder of two entries or
// more read ahead in windows of two; the trees, in order, and the deleted data must be the
// same, and so must the messages.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/xfs_fixture.h"
#include "xfs/deleted_scan.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

enum class Scan { kLost, kDeleted };

struct Outcome {
  std::string tree;
  std::vector<std::string> messages;
  std::size_t nodes = 0;
};

// Every node in tree order with all it carries; a deleted file with its extents and lost ranges.
std::string Describe(const CXfsVolume& volume, std::size_t& nodes) {
  std::ostringstream out;
  std::vector<std::pair<const FsNode*, int>> pending{{&volume.rootNode, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    ++nodes;
    out << std::string(depth, ' ') << node->name << ' ' << node->number << ' ' << int(node->flags) << ' '
        << node->mode << ' ' << node->size << ' ' << node->sizeEstimated << ' ' << node->linkCount << ' '
        << node->accessTime << ' ' << node->modifyTime << ' ' << node->changeTime;
    if (node->IsDeleted() && node->handle != 0) {
      const XfsDeletedData& data = volume.deletedData.at(node->handle - 1);
      for (const XfsExtent& e : data.extents) {
        out << " e" << e.logicalBlock << ':' << e.startBlock << '+' << e.blockCount << (e.unwritten ? "u" : "");
      }
      for (const auto& [first, end] : data.lost) out << " l" << first << '-' << end;
    }
    out << '\n';
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back({&*it, depth + 1});
  }
  return out.str();
}

Outcome ScanWith(const std::string& fixture, Scan scan, XfsSweepSettings settings) {
  const OpenImage image = OpenImageFile(xfs::Image(fixture));
  Outcome outcome;
  if (!image.view) {
    ADD_FAILURE() << "cannot open " << fixture;
    return outcome;
  }
  RecordingMessages messages;
  CXfsVolume volume(messages);
  volume.sweepSettings = settings;
  NullProgress progress;
  volume.OpenVolume(*image.view, progress);
  if (scan == Scan::kLost) {
    EXPECT_TRUE(volume.ScanVolume(*image.view, progress));
  } else {
    ScanDeletedInodes(volume, *image.view, progress);
  }
  outcome.tree = Describe(volume, outcome.nodes);
  outcome.messages = messages.texts;
  return outcome;
}

// The first line where two descriptions part, or "" when they agree.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    const bool moreLeft = static_cast<bool>(std::getline(left, l));
    const bool moreRight = static_cast<bool>(std::getline(right, r));
    if (!moreLeft && !moreRight) return {};
    if (!moreLeft || !moreRight || l != r) return "line " + std::to_string(line) + ": " + l + " | " + r;
  }
}

class XfsSweepSettingsFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(XfsSweepSettingsFixtures, ScansFindTheSameWhateverTheReadsAndThreads) {
  for (const Scan scan : {Scan::kLost, Scan::kDeleted}) {
    const Outcome reference = ScanWith(GetParam(), scan, {4u << 20, 1});
    EXPECT_GT(reference.nodes, 3U);
    for (const uint64_t readBytes : {uint64_t{1}, uint64_t{64} << 10}) {
      for (const unsigned threads : {1u, 5u}) {
        const Outcome other = ScanWith(GetParam(), scan, {readBytes, threads, 2});
        EXPECT_EQ(FirstDifference(other.tree, reference.tree), "") << "scan " << int(scan) << " reads " << readBytes << " threads " << threads;
        EXPECT_EQ(other.messages, reference.messages) << "scan " << int(scan) << " reads " << readBytes;
      }
    }
  }
}

// 8 KiB directory blocks over 4 KiB blocks; 1 KiB blocks; a lost folder; deleted files.
INSTANTIATE_TEST_SUITE_P(Fixtures, XfsSweepSettingsFixtures,
                         ::testing::Values("live-v4-d8k", "live-v4-1k", "sweep-v5", "orphan-v5", "undelete-v5"),
                         xfs::FixtureParamName);

}  // namespace
}  // namespace vellumar::test
