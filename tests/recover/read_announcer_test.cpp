// The read-ahead of a disk-order save: which spans it announces for the files of sorted
// batches, that it stays within its window of the files begun, and that a stop ends it.
#include "recover/read_announcer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vellumar::test {
namespace {

using Files = std::vector<std::pair<uint64_t, uint64_t>>;  // volume offset, size
using Spans = std::vector<std::pair<uint64_t, uint64_t>>;  // volume offset, length

// An engine with no tree that records what it is told will be read.
class AnnouncedEngine : public FsEngine {
 public:
  FsKind Kind() const override { return FsKind::kNone; }
  std::vector<ScanKind> Scans() const override { return {}; }
  bool Build(ScanKind, Progress&) override { return true; }
  FsNode& Root() override { return root_; }
  const FsNode& Root() const override { return root_; }
  NodeReadResult ReadFile(const FsNode&, ByteSink&) const override { return {}; }
  std::optional<std::string> ReadLinkTarget(const FsNode&, std::string*) const override { return std::nullopt; }
  void WillRead(uint64_t offset, uint64_t length) const override {
    {
      const std::lock_guard lock(mutex_);
      spans_.emplace_back(offset, length);
    }
    changed_.notify_all();
  }

  // The spans announced once there are at least count of them (or after a second).
  Spans WaitFor(std::size_t count) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(1), [&] { return spans_.size() >= count; });
    return spans_;
  }
  Spans Announced() const {
    const std::lock_guard lock(mutex_);
    return spans_;
  }

 private:
  FsNode root_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable Spans spans_;
};

class StopFlag : public NullProgress {
 public:
  bool StopRequested() const override { return stop; }
  std::atomic<bool> stop = false;
};

constexpr uint64_t kKiB = 1024;
constexpr ReadAnnouncer::Limits kLimits{64 * kKiB, 4 * kKiB, 1 << 30};

TEST(ReadAnnouncer, JoinsNeighboursIntoSpansAndLeavesTheRestToTheEngine) {
  const struct {
    const char* what;
    Files files;
    Spans spans;
  } cases[] = {
      {"neighbours and a small gap share a span", {{100 * kKiB, 8 * kKiB}, {108 * kKiB, 2 * kKiB}, {114 * kKiB, kKiB}},
       {{100 * kKiB, 15 * kKiB}}},
      {"a gap wider than the limit splits", {{100 * kKiB, 8 * kKiB}, {113 * kKiB, kKiB}},
       {{100 * kKiB, 8 * kKiB}, {113 * kKiB, kKiB}}},
      {"a span ends before it passes its limit", {{0x100000, 40 * kKiB}, {0x10A000, 30 * kKiB}, {0x112000, kKiB}},
       {{0x100000, 40 * kKiB}, {0x10A000, 33 * kKiB}}},
      {"a file inside the one before it", {{100 * kKiB, 20 * kKiB}, {104 * kKiB, kKiB}, {121 * kKiB, kKiB}},
       {{100 * kKiB, 22 * kKiB}}},
      {"large, empty and unlocated files are not announced",
       {{0, 8 * kKiB}, {50 * kKiB, 0}, {60 * kKiB, 64 * kKiB}, {200 * kKiB, kKiB}, {~uint64_t{0} - 10, 100}},
       {{200 * kKiB, kKiB}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnnouncedEngine engine;
    NullProgress progress;
    {
      ReadAnnouncer announcer(engine, progress, kLimits);
      const std::vector<uint64_t> marks = announcer.Add(c.files);
      EXPECT_EQ(marks.size(), c.files.size());
      EXPECT_EQ(engine.WaitFor(c.spans.size()), c.spans);
    }
    EXPECT_EQ(engine.Announced(), c.spans);  // and nothing more
  }
}

// Spans are announced while fewer than the window's file bytes lie between the last file
// begun and them: the first files at once, the later ones as the copies reach them, batch
// after batch.
TEST(ReadAnnouncer, StaysWithinItsWindowOfTheFilesBegun) {
  AnnouncedEngine engine;
  NullProgress progress;
  ReadAnnouncer announcer(engine, progress, {64 * kKiB, 4 * kKiB, 16 * kKiB});
  // Four files of 8 KiB far apart: one span each; marks count the file bytes before each.
  const Files first{{1 << 20, 8 * kKiB}, {2 << 20, 8 * kKiB}, {3 << 20, 8 * kKiB}, {4 << 20, 8 * kKiB}};
  const std::vector<uint64_t> marks = announcer.Add(first);
  EXPECT_EQ(marks, (std::vector<uint64_t>{0, 8 * kKiB, 16 * kKiB, 24 * kKiB}));
  const Spans ahead{{1 << 20, 8 * kKiB}, {2 << 20, 8 * kKiB}, {3 << 20, 8 * kKiB}};
  EXPECT_EQ(engine.WaitFor(3), ahead);  // the fourth lies 24 KiB past the first file begun
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(engine.Announced(), ahead);
  announcer.Begun(marks[1]);
  EXPECT_EQ(engine.WaitFor(4).size(), 4u);
  // The next batch starts low on the volume again; its marks go on from the first one's.
  const std::vector<uint64_t> next = announcer.Add({{5 * kKiB, 8 * kKiB}, {1 << 22, 8 * kKiB}});
  EXPECT_EQ(next, (std::vector<uint64_t>{32 * kKiB, 40 * kKiB}));
  announcer.Begun(marks[2]);
  EXPECT_EQ(engine.WaitFor(5).back(), std::make_pair(5 * kKiB, 8 * kKiB));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(engine.Announced().size(), 5u);
  announcer.Begun(next[0]);
  EXPECT_EQ(engine.WaitFor(6).back(), std::make_pair(uint64_t{1} << 22, 8 * kKiB));
}

TEST(ReadAnnouncer, AnnouncesNothingOnceAStopIsAsked) {
  AnnouncedEngine engine;
  StopFlag progress;
  ReadAnnouncer announcer(engine, progress, {64 * kKiB, 4 * kKiB, 16 * kKiB});
  const std::vector<uint64_t> marks =
      announcer.Add({{1 << 20, 8 * kKiB}, {2 << 20, 8 * kKiB}, {3 << 20, 8 * kKiB}, {4 << 20, 8 * kKiB}});
  EXPECT_EQ(engine.WaitFor(3).size(), 3u);
  progress.stop = true;
  announcer.Begun(marks[3]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(engine.Announced().size(), 3u);
}

}  // namespace
}  // namespace vellumar::test
