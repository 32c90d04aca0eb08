// The preview's reading of a file's first bytes: what was read, holes and unreadable ranges
// kept apart, the volume offset of every byte, the limits (more for a picture) and the stop;
// through a scripted engine for the cases no tool makes, and through the XFS engine on a volume
// made by mkfs.xfs, with and without an unreadable sector.
#include "browse/preview_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "support/fault_device.h"
#include "support/node_tree.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

// One delivery of the script: bytes that were read, placed at an offset in the file.
struct Put {
  uint64_t offset;
  std::string bytes;
  uint64_t volumeOffset = UINT64_MAX;  // told through FromVolume first, unless UINT64_MAX
};
// A range of the file the engine reports as unreadable instead of delivering it.
struct Lost {
  uint64_t offset;
  uint64_t length;
};
using Step = std::variant<Put, Lost>;

// An engine that delivers the steps of its script for every node and ends with result.
class ScriptEngine : public FsEngine {
 public:
  ScriptEngine(std::vector<Step> steps, NodeReadResult result = {}) : steps_(std::move(steps)), result_(result) {
    root_.name = ".";
    root_.SetNodeType(node_type::kFolder);
  }
  FsKind Kind() const override { return FsKind::kNone; }
  std::vector<ScanKind> Scans() const override { return {}; }
  bool Build(ScanKind, Progress&) override { return true; }
  FsNode& Root() override { return root_; }
  const FsNode& Root() const override { return root_; }
  std::optional<std::string> ReadLinkTarget(const FsNode&, std::string*) const override { return std::nullopt; }
  // Replays the steps in order, whatever the node. A range that no step mentions stays silent,
  // which is how a script expresses a hole.
  NodeReadResult ReadFile(const FsNode&, ByteSink& sink) const override {
    ++calls;
    // A copy, because the method is const and a stop must not change the scripted result for a
    // later call.
    NodeReadResult result = result_;
    for (const Step& step : steps_) {
      if (const Lost* lost = std::get_if<Lost>(&step)) {
        sink.Unreadable(lost->offset, lost->length);
        continue;
      }
      const Put& put = std::get<Put>(step);
      // Without this call the bytes count as read but have no volume offset, as with data stored
      // outside the file's own blocks.
      if (put.volumeOffset != UINT64_MAX) sink.FromVolume(put.offset, put.volumeOffset, put.bytes.size());
      // Counted before the sink answers, so a refused delivery is included; the stop test relies
      // on this when it expects 1.
      ++writes;
      if (!sink.Write(put.offset, std::as_bytes(std::span(put.bytes.data(), put.bytes.size())))) {
        result.stopped = true;
        break;
      }
    }
    return result;
  }

  // Mutable because ReadFile is const, yet the tests need to see how often the engine was asked
  // and how much it delivered.
  mutable int calls = 0;
  mutable int writes = 0;

 private:
  FsNode root_;
  std::vector<Step> steps_;
  NodeReadResult result_;
};

// The size alone decides how many bytes the preview expects, whatever the script delivers: size 6
// with two bytes delivered gives four more zeros.
FsNode FileOf(uint64_t size) {
  FsNode node;
  node.SetNodeType(node_type::kFile);
  node.size = size;
  return node;
}

std::string Text(const PreviewBytes& p) { return std::string(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size()); }

// Each row is compared byte by byte with its picture. In "engine failed" the script reads bytes 0
// and 1 and reports byte 3, but because the result is a failure, all of 2 to 6 must be unreadable:
// one range {2, 5}, where a successful engine would have left holes at 2 and 4 to 6.
TEST(PreviewBytes, ReadHolesAndUnreadableBytesAreTold) {
  struct Case {
    const char* name;
    uint64_t size;
    std::vector<Step> steps;
    NodeReadResult result;
    std::string bytes;                   // expected, '-' for a zero that is no read byte
    std::vector<FileRange> unreadable;
    std::string failure;
  };
  const std::string k(1000, 'k');
  const std::vector<Case> cases = {
      {"tiny", 3, {Put{0, "abc", 4096}}, {}, "abc", {}, ""},
      {"hole between reads", 9, {Put{0, "ab", 100}, Put{6, "xyz", 900}}, {}, "ab----xyz", {}, ""},
      {"hole at the end", 6, {Put{0, "ab", 100}}, {}, "ab----", {}, ""},
      {"unreadable middle", 8, {Put{0, "ab"}, Lost{2, 3}, Put{5, "cde"}}, {}, "ab---cde", {{2, 3}}, ""},
      {"unreadable adjacent reports joined", 6, {Lost{0, 2}, Lost{2, 2}, Put{4, "zz"}}, {}, "----zz", {{0, 4}}, ""},
      // A failed engine's silence is no hole.
      {"engine failed", 7, {Put{0, "ab"}, Lost{3, 1}}, {false, "unreadable block map"}, "ab-----", {{2, 5}},
       "unreadable block map"},
      {"engine refused", 4, {}, {false, "no data found for the deleted file"}, "----", {{0, 4}},
       "no data found for the deleted file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptEngine engine(c.steps, c.result);
    const FsNode node = FileOf(c.size);
    const PreviewBytes p = ReadPreviewBytes(engine, node);
    ASSERT_EQ(p.bytes.size(), c.bytes.size());
    // Whole speaks of the length covered and not of gaps: even the refused file, without a single
    // byte read, is whole.
    EXPECT_TRUE(p.Whole());
    EXPECT_EQ(p.unreadable, c.unreadable);
    EXPECT_EQ(p.failure, c.failure);
    uint64_t unreadable = 0;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      const ByteState state = p.StateAt(i);
      if (c.bytes[i] == '-') {
        EXPECT_EQ(p.bytes[i], std::byte{0}) << i;
        // A dash stands for a hole or an unreadable byte alike; the ranges above and the count
        // below tell the two apart.
        EXPECT_NE(state, ByteState::kRead) << i;
        EXPECT_FALSE(p.VolumeOffsetOf(i)) << i;
        unreadable += state == ByteState::kUnreadable;
      } else {
        EXPECT_EQ(static_cast<char>(p.bytes[i]), c.bytes[i]) << i;
        EXPECT_EQ(state, ByteState::kRead) << i;
      }
    }
    EXPECT_EQ(p.UnreadableBytes(), unreadable);
  }
}

TEST(PreviewBytes, EachReadByteKnowsItsVolumeOffset) {
  // The second piece lies before the first on the volume, so offsets must come from each piece's
  // own start: byte 3 is 8192 + 3 = 8195, byte 7 is 512 + 3 = 515. Byte 10 is past the end and has
  // none.
  ScriptEngine engine({Put{0, "abcd", 8192}, Put{4, "efgh", 512}, Put{8, "ij"}});  // the last one resident
  const FsNode node = FileOf(10);
  const PreviewBytes p = ReadPreviewBytes(engine, node);
  EXPECT_EQ(Text(p), "abcdefghij");
  EXPECT_EQ(p.VolumeOffsetOf(0), 8192u);
  EXPECT_EQ(p.VolumeOffsetOf(3), 8195u);
  EXPECT_EQ(p.VolumeOffsetOf(4), 512u);
  EXPECT_EQ(p.VolumeOffsetOf(7), 515u);
  EXPECT_FALSE(p.VolumeOffsetOf(8));
  EXPECT_FALSE(p.VolumeOffsetOf(10));
}

TEST(PreviewBytes, AnEmptyFileIsNotRead) {
  // The script would deliver bytes if asked, so an empty preview and zero calls show that the size
  // check comes first.
  ScriptEngine engine({Put{0, "never"}});
  const FsNode node = FileOf(0);
  const PreviewBytes p = ReadPreviewBytes(engine, node);
  EXPECT_EQ(engine.calls, 0);
  EXPECT_TRUE(p.bytes.empty());
  EXPECT_TRUE(p.Whole());
}

TEST(PreviewBytes, OnlyTheFirstBytesAreReadMoreForAPicture) {
  // 1024 bytes for ordinary content, 4096 once the first bytes show a picture.
  const PreviewLimits limits{1024, 4096};
  // Builds deliveries of 512 bytes, the first padded after start, so the write counts follow from
  // the limit: 1024 / 512 = 2 and 4096 / 512 = 8. For size 3000 there are six, the last running
  // from 2560 to 3072, past the end of the file.
  const auto chunks = [](const std::string& start, uint64_t total) {
    std::vector<Step> steps;
    std::string first = start + std::string(512 - start.size(), 'x');
    steps.push_back(Put{0, first, 0});
    for (uint64_t at = 512; at < total; at += 512) steps.push_back(Put{at, std::string(512, 'y'), at});
    return steps;
  };
  struct Case {
    const char* name;
    std::string start;
    uint64_t size;
    std::size_t expected;
    int writes;  // deliveries the engine made before the sink stopped it
  };
  const std::vector<Case> cases = {
      {"binary", "\x01\x02", 100000, 1024, 2},
      {"jpeg", "\xFF\xD8\xFF\xE0", 100000, 4096, 8},
      {"png", "\x89PNG\r\n\x1A\n", 100000, 4096, 8},
      {"png smaller than the picture limit", "\x89PNG\r\n\x1A\n", 3000, 3000, 6},
      {"png signature cut", "\x89PNG\r\n", 100000, 1024, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> steps = chunks(c.start, c.size);
    if (std::string(c.name) == "png signature cut") {
      // The first delivery holds six bytes, the next starts further on: no signature read.
      steps[0] = Put{0, c.start, 0};
    }
    ScriptEngine engine(steps);
    const FsNode node = FileOf(c.size);
    const PreviewBytes p = ReadPreviewBytes(engine, node, limits);
    EXPECT_EQ(p.bytes.size(), c.expected);
    EXPECT_EQ(engine.writes, c.writes);
    EXPECT_EQ(p.Whole(), c.expected == c.size);
    // The last run must be clipped to the expected length: for the 3000-byte file it keeps 440 of
    // the 512 bytes delivered at 2560.
    EXPECT_EQ(p.runs.back().fileOffset + p.runs.back().length, c.expected);
  }
}

TEST(PreviewBytes, AStopRequestEndsTheReading) {
  std::stop_source stop;
  // Requested before the reading starts, so the engine's first Write is already refused and
  // nothing is stored. Byte 0 is then a hole and not unreadable, because no read failed.
  stop.request_stop();
  ScriptEngine engine({Put{0, "abc"}, Put{3, "def"}});
  const FsNode node = FileOf(6);
  const PreviewBytes p = ReadPreviewBytes(engine, node, {}, stop.get_token());
  EXPECT_TRUE(p.stopped);
  EXPECT_FALSE(p.Whole());
  EXPECT_EQ(engine.writes, 1);
  EXPECT_EQ(p.StateAt(0), ByteState::kHole);
}

// A volume made by mkfs.xfs: the preview of its files equals their first bytes, each read
// byte is the byte at its volume offset, and a sector that cannot be read is told as such.
TEST(PreviewBytes, XfsFilesReadWholeOrInPartAndMapToTheirVolumeBytes) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  // Larger than the default limit of 64 KiB, so the preview of this file has to be cut.
  std::string big(300000, '\0');
  const std::vector<std::byte> pattern = PatternBytes(big.size());
  std::memcpy(big.data(), pattern.data(), big.size());
  const std::string image = MakeXfsImage(dir, "preview", {{"tiny", 'f', "hi\n"}, {"empty", 'f', ""}, {"big", 'f', big}}, {});
  OpenImage opened = OpenImageFile(image);
  ASSERT_TRUE(opened.view);
  RecordingMessages messages;
  auto engine = MakeEngine(FsKind::kXfs, *opened.view, messages);
  NullProgress progress;
  ASSERT_TRUE(engine->Build(ScanKind::kOpen, progress));
  // The pointers lead into the tree that Root returns, so the engine has to stay alive while they
  // are used.
  std::map<std::string, const FsNode*> files;
  for (const FsNode& c : engine->Root().children) files[c.name.str()] = &c;

  const PreviewBytes tiny = ReadPreviewBytes(*engine, *files.at("tiny"));
  EXPECT_EQ(Text(tiny), "hi\n");
  EXPECT_TRUE(tiny.Whole());
  EXPECT_TRUE(ReadPreviewBytes(*engine, *files.at("empty")).bytes.empty());

  const PreviewBytes first = ReadPreviewBytes(*engine, *files.at("big"));
  ASSERT_EQ(first.bytes.size(), 64u * 1024);
  EXPECT_EQ(Text(first), big.substr(0, 64 * 1024));
  EXPECT_FALSE(first.Whole());
  EXPECT_EQ(first.UnreadableBytes(), 0u);
  std::vector<std::byte> onVolume(1);
  // A step just below 4096 moves the sample three bytes back within each following block, so the
  // check does not test only block starts. It takes 17 samples, from 0 to 65488.
  for (uint64_t at = 0; at < first.bytes.size(); at += 4093) {
    const auto volumeOffset = first.VolumeOffsetOf(at);
    ASSERT_TRUE(volumeOffset) << at;
    opened.view->Read(*volumeOffset, onVolume);
    EXPECT_EQ(onVolume[0], first.bytes[at]) << at;
  }

  // The sector holding byte 10000 of the file fails: its block is unreadable, the rest reads.
  const uint64_t badSector = *first.VolumeOffsetOf(10000) / 512;
  FaultDevice faulty(*opened.device, FaultPlan{{badSector}, {}, {}, {}, {}});
  // The view starts at 0 and spans the device, so the sector found through the intact view is the
  // same one here.
  auto faultyView = OpenRangeView(faulty, 0, faulty.Size());
  // A second engine is needed, since the first one reads through the intact view. The tree is
  // built with the fault already in place.
  auto damaged = MakeEngine(FsKind::kXfs, *faultyView, messages);
  ASSERT_TRUE(damaged->Build(ScanKind::kOpen, progress));
  const FsNode* bigAgain = nullptr;
  for (const FsNode& c : damaged->Root().children)
    if (c.name == "big") bigAgain = &c;
  ASSERT_NE(bigAgain, nullptr);
  const PreviewBytes part = ReadPreviewBytes(*damaged, *bigAgain);
  ASSERT_EQ(part.unreadable.size(), 1u);
  const FileRange lost = part.unreadable[0];
  // Together these two lines say that the lost range contains byte 10000. One bad sector of 512
  // bytes costs the whole block of 4096.
  EXPECT_LE(lost.offset, 10000u);
  EXPECT_GT(lost.offset + lost.length, 10000u);
  EXPECT_EQ(lost.length, 4096u);  // one file-system block
  EXPECT_EQ(part.StateAt(10000), ByteState::kUnreadable);
  EXPECT_FALSE(part.VolumeOffsetOf(10000));
  // Compares every byte with the intact preview, so a fault that shifted or blanked neighbouring
  // blocks would show. ASSERT ends the loop at the first difference instead of reporting
  // thousands.
  for (uint64_t at = 0; at < part.bytes.size(); ++at) {
    if (part.StateAt(at) == ByteState::kRead) {
      ASSERT_EQ(part.bytes[at], first.bytes[at]) << at;
    } else {
      ASSERT_EQ(part.bytes[at], std::byte{0}) << at;
    }
  }
}

}  // namespace
}  // namespace vellumar::test
