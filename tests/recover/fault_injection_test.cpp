// Every engine over a failing device: real images made by mkfs.xfs, mkfs.vfat and mkntfs
// (tests/fixtures), wrapped in a FaultDevice whose plan puts unreadable, partial and noisy
// sectors into their metadata and file data, or makes the device vanish halfway. The open,
// every scan, the delivery of every file and the save walk of the whole tree must end; every
// byte delivered must be the original's unless reported unreadable; a file whose data sectors
// fail is listed damaged once, with the count of its bytes there; every other file written is
// SHA-256-equal to the original. A stop asked for while the device serves slow reads ends the
// open, each scan and the save within a few reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/safe_name.h"
#include "core/sha256.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "recover/file_workers.h"
#include "recover/fix_file_name.h"
#include "recover/save_node.h"
#include "support/fault_device.h"
#include "support/node_tree.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "xfs/ordered_work.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kFaultBytes = 4096;  // one fault region: 8 sectors
constexpr int kMetadataRounds = 6;

struct Fixture {
  const char* name;
  const char* file;  // below tests/fixtures: a bare volume
  FsKind kind;
  bool checksummed = false;  // every structure the reads rest on carries a checksum (XFS v5)
};

const Fixture kFixtures[] = {
    {"xfs_v5", "xfs/live-v5.img.xz", FsKind::kXfs, true}, {"fat16_s4", "fat/fat16-s4.img.xz", FsKind::kFat16},
    {"fat32_s1", "fat/fat32-s1.img.xz", FsKind::kFat32},  {"ntfs_4k", "ntfs/ntfs-4k.img.xz", FsKind::kNtfs},
    {"ntfs_1k", "ntfs/ntfs-1k.img.xz", FsKind::kNtfs},
};

const MemoryDevice& FixtureDevice(const Fixture& f) {
  static std::map<std::string, std::unique_ptr<MemoryDevice>> devices;
  auto& device = devices[f.file];
  if (!device) {
    const ToolResult r = RunTool({"xz", "-dc", std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/" + f.file});
    const auto* p = reinterpret_cast<const std::byte*>(r.out.data());
    device = std::make_unique<MemoryDevice>(std::vector<std::byte>(p, p + r.out.size()), f.file);
  }
  return *device;
}

struct ByteRun {
  uint64_t fileOffset, volumeOffset, length;
};

// One file as its engine delivered it.
struct Delivered {
  std::string bytes;  // cut to the node's size; what was not delivered reads as zeros
  std::map<uint64_t, uint64_t> unreadable;
  std::vector<ByteRun> runs;
  NodeReadResult result;
  bool operator==(const Delivered& o) const {
    return bytes == o.bytes && unreadable == o.unreadable && result.ok == o.result.ok &&
           result.unreadableBytes == o.result.unreadableBytes;
  }
};

class RecordingSink : public ByteSink {
 public:
  explicit RecordingSink(Delivered& out) : out_(out) {}
  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    if (out_.bytes.size() < offset + data.size()) out_.bytes.resize(offset + data.size());
    std::memcpy(out_.bytes.data() + offset, data.data(), data.size());
    return true;
  }
  void Unreadable(uint64_t offset, uint64_t length) override { out_.unreadable[offset] += length; }
  bool FromVolume(uint64_t offset, uint64_t volumeOffset, uint64_t length) override {
    out_.runs.push_back({offset, volumeOffset, length});
    return false;
  }

 private:
  Delivered& out_;
};

class CountingMessages : public Messages {
 public:
  void Show(MessageKind, const MessageText& title, const MessageText& text) override {
    std::lock_guard lock(mutex_);
    ++shown[title.Source() + ": " + text.Source()];
  }
  std::map<std::string, int> shown;

 private:
  std::mutex mutex_;
};

// An engine over a device, its tree built by one scan.
struct Opened {
  std::unique_ptr<VolumeView> view;
  CountingMessages messages;
  std::unique_ptr<FsEngine> engine;
  bool built = false;
};

std::unique_ptr<Opened> Open(const BlockDevice& device, FsKind kind, ScanKind scan) {
  auto o = std::make_unique<Opened>();
  o->view = OpenRangeView(device, 0, device.Size());
  o->engine = MakeEngine(kind, *o->view, o->messages);
  NullProgress progress;
  o->built = o->engine->Build(scan, progress);
  return o;
}

// The path below the destination folder that the save walk gives node.
std::string SavedPath(const FsEngine& engine, const FsNode& node) {
  std::string path;
  for (const FsNode* at = &node; at->parent != nullptr; at = at->parent) {
    std::string name = at->name.str();
    if (engine.NamesNeedFixing()) FixFileName(name, DamagedNameState{});
    path = path.empty() ? SafeComponent(name) : SafeComponent(name) + "/" + path;
  }
  return path;
}

// The files of the tree by the path the save walk writes them to.
std::vector<std::pair<std::string, const FsNode*>> Files(const FsEngine& engine) {
  std::vector<std::pair<std::string, const FsNode*>> out;
  for (const auto& [path, node] : TreePaths(engine.Root())) {
    if (node->IsFile() && !node->IsSymlink()) out.emplace_back(SavedPath(engine, *node), node);
  }
  return out;
}

Delivered Deliver(const FsEngine& engine, const FsNode& node) {
  Delivered d;
  RecordingSink sink(d);
  d.result = engine.ReadFile(node, sink);
  d.bytes.resize(node.size);
  return d;
}

// Every file of the tree, delivered by threads threads at once.
std::map<std::string, Delivered> DeliverAll(const FsEngine& engine, int threads = 1) {
  const auto files = Files(engine);
  std::vector<Delivered> delivered(files.size());
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (std::size_t i = t; i < files.size(); i += threads) delivered[i] = Deliver(engine, *files[i].second);
      });
    }
  }
  std::map<std::string, Delivered> out;
  for (std::size_t i = 0; i < files.size(); ++i) out.emplace(files[i].first, std::move(delivered[i]));
  engine.EndOperation();
  return out;
}

// What a scan gives over the intact image, the reference of every faulty run.
struct Reference {
  std::map<std::string, Delivered> files;
  std::set<uint64_t> dataSectors;     // sectors holding file data
  std::vector<uint64_t> openSectors;  // sectors the open and the reads touched, in order
};

// The sectors of the fault region that starts at sector.
std::set<uint64_t> Region(uint64_t sector) {
  std::set<uint64_t> sectors;
  for (uint64_t s = sector; s < sector + kFaultBytes / SECTOR_SIZE; ++s) sectors.insert(s);
  return sectors;
}

uint64_t Overlap(uint64_t a, uint64_t aEnd, uint64_t b, uint64_t bEnd) {
  return std::max(a, b) < std::min(aEnd, bEnd) ? std::min(aEnd, bEnd) - std::max(a, b) : 0;
}

std::string Sha(const std::string& bytes) {
  vellumar::Sha256 hash;
  hash.Update(std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
  return hash.HexDigest();
}

struct Figures {
  int runs = 0;
  uint64_t faults = 0;  // fault regions planted
  uint64_t faultedReads = 0;
  uint64_t filesChecked = 0;
  uint64_t damagedListed = 0;
  int judgedNoise = 0;  // noisy metadata regions whose runs were judged byte for byte
  int judgedStops = 0;  // stops during slow reads whose reads after the stop were judged
  void Add(const FaultDevice& d) {
    faultedReads += d.ErrorReads() + d.ShortReads() + d.GarbageReads() + d.VanishedReads();
  }
};

class FaultInjection : public ::testing::TestWithParam<Fixture> {
 protected:
  // The references of a fixture, made once per process.
  struct Intact {
    FsKind kind = FsKind::kNone;
    std::vector<ScanKind> scans;
    std::map<ScanKind, Reference> references;
    std::set<uint64_t> dataSectors;
  };

  static const Intact& IntactOf(const Fixture& f) {
    static std::map<std::string, Intact> made;
    if (const auto it = made.find(f.file); it != made.end()) return it->second;
    Intact& in = made[f.file];
    const MemoryDevice& device = FixtureDevice(f);
    in.kind = f.kind;
    if (!HasEngine(in.kind)) return in;
    in.scans = {ScanKind::kOpen};
    for (ScanKind s : Open(device, in.kind, ScanKind::kOpen)->engine->Scans()) in.scans.push_back(s);
    for (ScanKind scan : in.scans) {
      FaultDevice recorder(device, {});
      if (scan == ScanKind::kOpen) recorder.Record();
      const auto o = Open(recorder, in.kind, scan);
      Reference& ref = in.references[scan];
      ref.files = DeliverAll(*o->engine);
      ref.openSectors = recorder.TakeTouched();
      for (const auto& [path, d] : ref.files) {
        for (const ByteRun& r : d.runs) {
          for (uint64_t s = r.volumeOffset / SECTOR_SIZE; s * SECTOR_SIZE < r.volumeOffset + r.length; ++s)
            in.dataSectors.insert(s);
        }
      }
    }
    return in;
  }

  void SetUp() override {
    device_ = &FixtureDevice(GetParam());
    const Intact& in = IntactOf(GetParam());
    kind_ = in.kind;
    ASSERT_TRUE(HasEngine(kind_)) << GetParam().file;
    scans_ = in.scans;
    references_ = in.references;
    dataSectors_ = in.dataSectors;
    ASSERT_TRUE(Open(*device_, kind_, ScanKind::kOpen)->built);
    ASSERT_GT(references_[ScanKind::kOpen].files.size(), 5u);
  }

  void TearDown() override {
    std::printf(
        "fault injection %s: %d runs, %llu fault regions, %llu faulted reads, %llu files checked, "
        "%llu listed damaged, %d noisy regions judged, %d stops judged\n",
        GetParam().name, figures_.runs, static_cast<unsigned long long>(figures_.faults),
        static_cast<unsigned long long>(figures_.faultedReads), static_cast<unsigned long long>(figures_.filesChecked),
        static_cast<unsigned long long>(figures_.damagedListed), figures_.judgedNoise,
        figures_.judgedStops);
  }

  // Every scan over device: each delivered file holds the original's bytes wherever it was
  // not reported unreadable (a file refused as a whole is not judged), and each message is
  // shown once. Returns the deliveries by scan.
  std::map<ScanKind, std::map<std::string, Delivered>> RunScans(const FaultDevice& device, bool judgeBytes,
                                                                int threads = 1) {
    std::map<ScanKind, std::map<std::string, Delivered>> out;
    for (ScanKind scan : scans_) {
      SCOPED_TRACE(static_cast<int>(scan));
      const auto o = Open(device, kind_, scan);
      auto& files = out[scan] = DeliverAll(*o->engine, threads);
      for (const auto& [text, count] : o->messages.shown) EXPECT_EQ(count, 1) << text;
      ++figures_.runs;
      const auto& ref = references_[scan].files;
      for (const auto& [path, d] : files) {
        const auto it = ref.find(path);
        if (!judgeBytes || !d.result.ok || !d.result.damage.empty() || it == ref.end() ||
            it->second.bytes.size() != d.bytes.size())
          continue;
        std::string expected = it->second.bytes;
        for (const auto& [at, length] : d.unreadable) {
          EXPECT_LE(at + length, expected.size()) << path;
          if (at < expected.size())
            std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), std::min(length, expected.size() - at),
                        '\0');
        }
        EXPECT_TRUE(d.bytes == expected) << path << ": bytes differ from the original outside the unreadable ranges";
        ++figures_.filesChecked;
      }
    }
    figures_.Add(device);
    return out;
  }

  // The save walk of the whole tree over device: returns the damaged files by their path in the
  // tree, each listed once, with their unreadable bytes (those whose bytes are not trusted go to
  // untrusted_ as well); with judgeBytes, every file written whole must be SHA-256-equal to the
  // original.
  std::map<std::string, uint64_t> SaveAll(const FaultDevice& device, bool judgeBytes = true) {
    const auto o = Open(device, kind_, ScanKind::kOpen);
    TempDir dir;
    NullProgress progress;
    std::vector<ItemFailure> failures;
    SaveTally tally;
    SaveNode(*o->engine, o->engine->Root(), dir.path().string(), progress, 0, nullptr, &failures, &tally);
    o->engine->EndOperation();
    std::map<std::string, uint64_t> damaged;
    untrusted_.clear();
    for (const DamagedFile& f : tally.damaged) {
      const std::string path = fs::relative(f.path, dir.path()).string();
      EXPECT_TRUE(damaged.emplace(path, f.unreadableBytes).second) << path << " listed twice";
      if (!f.damage.empty()) untrusted_.insert(path);
    }
    figures_.damagedListed += damaged.size();
    const auto& ref = references_[ScanKind::kOpen].files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      const std::string path = fs::relative(entry.path(), dir.path()).string();
      const auto it = ref.find(path);
      if (!judgeBytes || damaged.contains(path) || it == ref.end()) continue;
      EXPECT_EQ(Sha(ReadFile(entry.path().string())), Sha(it->second.bytes)) << path << " written whole but differs";
      ++figures_.filesChecked;
    }
    return damaged;
  }

  // One fault region at the second 4 KiB of a data run of up to count files spread over the
  // tree (the first when the run is shorter), with the bytes of every file it falls in.
  std::set<uint64_t> DataFaults(std::map<std::string, uint64_t>& expected, std::size_t count) {
    std::vector<const ByteRun*> candidates;
    for (const auto& [path, d] : references_[ScanKind::kOpen].files) {
      for (const ByteRun& r : d.runs) {
        if (r.length >= kFaultBytes) {
          candidates.push_back(&r);
          break;
        }
      }
    }
    std::set<uint64_t> sectors;
    for (std::size_t i = 0; i < count && !candidates.empty(); ++i) {
      const ByteRun& r = *candidates[i * candidates.size() / count];
      const uint64_t start = r.volumeOffset + (r.length >= 2 * kFaultBytes ? kFaultBytes : 0);
      sectors.merge(Region(start / SECTOR_SIZE));
    }
    for (const auto& [path, d] : references_[ScanKind::kOpen].files) {
      uint64_t bytes = 0;
      for (const ByteRun& r : d.runs) {
        for (uint64_t s : sectors)
          bytes += Overlap(r.volumeOffset, r.volumeOffset + r.length, s * SECTOR_SIZE, (s + 1) * SECTOR_SIZE);
      }
      if (bytes != 0) expected[path] = bytes;
    }
    figures_.faults += count;
    return sectors;
  }

  // Sectors the open reads that hold no file data, count of them spread over the list.
  std::vector<uint64_t> MetadataSectors(std::size_t count) const {
    std::vector<uint64_t> metadata;
    std::set<uint64_t> seen;
    for (uint64_t s : references_.at(ScanKind::kOpen).openSectors) {
      if (!dataSectors_.contains(s) && seen.insert(s).second) metadata.push_back(s);
    }
    std::vector<uint64_t> out;
    for (std::size_t i = 0; i < count && !metadata.empty(); ++i) out.push_back(metadata[i * metadata.size() / count]);
    return out;
  }

  const MemoryDevice* device_ = nullptr;
  FsKind kind_ = FsKind::kNone;
  std::vector<ScanKind> scans_;
  std::map<ScanKind, Reference> references_;
  std::set<uint64_t> dataSectors_;
  std::set<std::string> untrusted_;
  Figures figures_;
};

TEST_P(FaultInjection, UnreadableFileDataIsListedDamagedWithItsByteCount) {
  std::map<std::string, uint64_t> expected;
  FaultPlan plan;
  plan.errorSectors = DataFaults(expected, 4);
  ASSERT_FALSE(expected.empty());
  const FaultDevice device(*device_, plan);
  const auto delivered = RunScans(device, true);
  for (const auto& [path, bytes] : expected) {
    const auto it = delivered.at(ScanKind::kOpen).find(path);
    ASSERT_NE(it, delivered.at(ScanKind::kOpen).end()) << path;
    EXPECT_EQ(it->second.result.unreadableBytes, bytes) << path;
  }
  EXPECT_EQ(SaveAll(device), expected);
  EXPECT_GT(device.ErrorReads(), 0u);
}

// Where a file's bytes begin, as every engine tells it for the disk order of a save, is the
// first run its read delivers (XFS does not walk a block-map btree for it), and telling it
// reports nothing.
TEST_P(FaultInjection, DataStartIsWhereTheFirstRunLies) {
  const auto o = Open(*device_, kind_, ScanKind::kOpen);
  const auto& ref = references_[ScanKind::kOpen].files;
  std::size_t located = 0;
  for (const auto& [path, node] : Files(*o->engine)) {
    const std::vector<ByteRun>& runs = ref.at(path).runs;
    const std::optional<uint64_t> start = o->engine->DataStart(*node);
    if (start) {
      ASSERT_FALSE(runs.empty()) << path;
      EXPECT_EQ(*start, runs.front().volumeOffset) << path;
      ++located;
    } else {
      EXPECT_TRUE(runs.empty() || kind_ == FsKind::kXfs) << path;
    }
  }
  EXPECT_GT(located, 5u);
  o->engine->EndOperation();
  EXPECT_TRUE(o->messages.shown.empty());
}

TEST_P(FaultInjection, UnreadableMetadataLosesNoReadableByteAndEnds) {
  for (uint64_t sector : MetadataSectors(kMetadataRounds)) {
    SCOPED_TRACE(sector);
    FaultPlan plan;
    plan.errorSectors = Region(sector);
    ++figures_.faults;
    const FaultDevice device(*device_, plan);
    RunScans(device, true);
    const auto damaged = SaveAll(device);
    for (const auto& [path, bytes] : damaged) EXPECT_TRUE(bytes > 0 || untrusted_.contains(path)) << path;
  }
}

TEST_P(FaultInjection, PartialTransfersLoseNothing) {
  std::map<std::string, uint64_t> unused;
  FaultPlan plan;
  plan.shortSectors = DataFaults(unused, 4);
  for (uint64_t s : MetadataSectors(64)) plan.shortSectors.insert(s);
  figures_.faults += 64;
  const FaultDevice device(*device_, plan);
  const auto delivered = RunScans(device, true);
  for (ScanKind scan : scans_) EXPECT_TRUE(delivered.at(scan) == references_[scan].files) << static_cast<int>(scan);
  EXPECT_TRUE(SaveAll(device).empty());
  EXPECT_GT(device.ShortReads(), 0u);
}

TEST_P(FaultInjection, NoiseInMetadataEnds) {
  for (uint64_t sector : MetadataSectors(kMetadataRounds)) {
    SCOPED_TRACE(sector);
    FaultPlan noisy;
    noisy.garbageSectors = Region(sector);
    ++figures_.faults;
    const FaultDevice device(*device_, noisy);
    // Noise is undetectable where nothing checks it (file data, a FAT, an NTFS record whose
    // fix-ups hold): the run must only end, with each message shown once. Where every structure
    // carries a checksum and the noise spares file data, no file resting on it is called whole.
    const std::set<uint64_t> region = Region(sector);
    const bool judge = GetParam().checksummed && std::none_of(region.begin(), region.end(), [&](uint64_t s) {
      return dataSectors_.contains(s);
    });
    figures_.judgedNoise += judge ? 1 : 0;
    RunScans(device, judge);
    SaveAll(device, judge);
    EXPECT_GT(device.GarbageReads(), 0u);
  }
}

TEST_P(FaultInjection, VanishingDeviceCallsNothingWholeThatIsNot) {
  const uint64_t cleanReads = [&] {
    const FaultDevice counter(*device_, {});
    DeliverAll(*Open(counter, kind_, ScanKind::kOpen)->engine);
    return counter.Reads();
  }();
  for (uint64_t after : {uint64_t{0}, cleanReads / 4, cleanReads / 2, cleanReads * 9 / 10}) {
    SCOPED_TRACE(after);
    FaultPlan plan;
    plan.vanishAfterReads = after;
    const FaultDevice device(*device_, plan);
    ++figures_.faults;
    RunScans(device, true);
    const FaultDevice saving(*device_, plan);
    SaveAll(saving);
    figures_.Add(saving);
  }
}

TEST_P(FaultInjection, SlowReadsOnSeveralThreadsGiveTheSameResult) {
  std::map<std::string, uint64_t> expected;
  FaultPlan plan;
  plan.errorSectors = DataFaults(expected, 4);
  const FaultDevice fast(*device_, plan);
  const auto once = DeliverAll(*Open(fast, kind_, ScanKind::kOpen)->engine);
  plan.delay = std::chrono::microseconds(50);
  const FaultDevice slow(*device_, plan);
  const auto o = Open(slow, kind_, ScanKind::kOpen);
  ASSERT_TRUE(o->built);
  EXPECT_TRUE(DeliverAll(*o->engine, 4) == once);
  ++figures_.runs;
  figures_.Add(slow);
}

// Asks to stop once the device has answered a number of reads.
class StopAtRead : public NullProgress {
 public:
  StopAtRead(const FaultDevice& device, uint64_t reads) : device_(device), reads_(reads) {}
  bool StopRequested() const override { return device_.Reads() >= reads_; }

 private:
  const FaultDevice& device_;
  uint64_t reads_;
};

TEST_P(FaultInjection, StopDuringSlowReadsEndsEachOperationPromptly) {
  // Each read the device answers after the stop was asked for costs the delay again: an
  // operation that ends promptly makes only the reads of the unit of work it was in. The XFS
  // sweeps' workers may each have read ahead into their window (two reads per worker) when
  // the stop is seen.
  constexpr uint64_t kReadsAfterStop = 16;
  const auto readsAllowed = [this](ScanKind scan) {
    const bool sweep = kind_ == FsKind::kXfs && (scan == ScanKind::kLost || scan == ScanKind::kDeleted);
    return kReadsAfterStop + (sweep ? 2 * uint64_t{SweepThreads()} : 0);
  };
  FaultPlan plan;
  plan.delay = std::chrono::microseconds(200);
  std::map<ScanKind, uint64_t> cleanReads;
  for (ScanKind scan : scans_) {
    const FaultDevice counter(*device_, {});
    Open(counter, kind_, scan);
    cleanReads[scan] = counter.Reads();
  }
  const auto readsAfter = [](const FaultDevice& device, uint64_t stopAt) {
    return device.Reads() > stopAt ? device.Reads() - stopAt : 0;
  };
  for (ScanKind scan : scans_) {
    for (uint64_t stopAt : {cleanReads[scan] / 3, cleanReads[scan] * 2 / 3}) {
      // Where less is left than the bound, an operation that ignores the stop would pass.
      if (cleanReads[scan] - stopAt <= readsAllowed(scan)) continue;
      SCOPED_TRACE(std::to_string(static_cast<int>(scan)) + " stopped at read " + std::to_string(stopAt));
      const FaultDevice slow(*device_, plan);
      const auto view = OpenRangeView(slow, 0, slow.Size());
      CountingMessages messages;
      const auto engine = MakeEngine(kind_, *view, messages);
      StopAtRead progress(slow, stopAt);
      engine->Build(scan, progress);
      EXPECT_LE(readsAfter(slow, stopAt), readsAllowed(scan));
      ++figures_.runs;
      ++figures_.judgedStops;
    }
  }
  // The save of the whole tree: a single save stops inside the running file, a batch lets it
  // finish (at most the reads of the costliest file) and begins no other.
  uint64_t costliestFile = 0;
  {
    const FaultDevice counter(*device_, {});
    const auto o = Open(counter, kind_, ScanKind::kOpen);
    for (const auto& [path, node] : Files(*o->engine)) {
      const uint64_t before = counter.Reads();
      Deliver(*o->engine, *node);
      costliestFile = std::max(costliestFile, counter.Reads() - before);
    }
  }
  // With workers, each may be inside a look-up or a file of its own when the stop comes.
  for (const auto& [batchStep, threads] : {std::pair{0, 0}, {1 << 20, 0}, {0, 4}, {1 << 20, 4}}) {
    SCOPED_TRACE(std::to_string(batchStep) + " step, " + std::to_string(threads) + " workers");
    std::optional<FileWorkers> workers;
    if (threads != 0) workers.emplace(threads);
    const FaultDevice slow(*device_, plan);
    const auto view = OpenRangeView(slow, 0, slow.Size());
    CountingMessages messages;
    const auto engine = MakeEngine(kind_, *view, messages);
    NullProgress quiet;
    ASSERT_TRUE(engine->Build(ScanKind::kOpen, quiet));
    const uint64_t stopAt = slow.Reads() + 20;
    TempDir dir;
    StopAtRead progress(slow, stopAt);
    BatchByteCounter bytes;
    EXPECT_FALSE(SaveNode(*engine, engine->Root(), dir.path().string(), progress, batchStep,
                          batchStep != 0 ? &bytes : nullptr, nullptr, nullptr, workers ? &*workers : nullptr));
    workers.reset();
    const uint64_t perFile = batchStep != 0 ? costliestFile : 0;
    EXPECT_LE(readsAfter(slow, stopAt), kReadsAfterStop + perFile + threads * (perFile + 4));
    engine->EndOperation();
    ++figures_.runs;
    ++figures_.judgedStops;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FaultInjection, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::test
