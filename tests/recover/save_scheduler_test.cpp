// The batch scheduler, observed through a writer that blocks each job until the test releases
// it and through the job-end reports: slots, the next job in the freed slot, stop, skips.
#include "recover/save_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vellumar {
namespace {

// What happened, in order: "start NAME SLOT" by the writer, "end NAME SLOT" by the report.
class EventLog {
 public:
  void Add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  // Waits (bounded, so that a fault fails instead of hanging) until count events match prefix.
  bool WaitFor(const std::string& prefix, std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return CountLocked(prefix) >= count; });
  }
  std::size_t Count(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    return CountLocked(prefix);
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::size_t CountLocked(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& e : events_) n += e.rfind(prefix, 0) == 0;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// Blocks every job until its label is released; counts how many run at once.
class GateWriter : public NodeWriter {
 public:
  explicit GateWriter(EventLog& log) : log_(log) {}
  void BeginBatch() override {
    ++batches;
    batchBytes = 0;
  }
  bool Write(const SaveJob& job, Progress& progress, JobReport& report) override {
    std::unique_lock lock(mutex_);
    maxRunning = std::max(maxRunning, ++running_);
    steps.push_back(job.step);
    cuts.push_back(job.cutOnStop);
    log_.Add("start " + job.label + " " + std::to_string(job.slot));
    open_.wait(lock, [&] { return all_ || released_.count(job.label) != 0; });
    --running_;
    progress.Step();
    batchBytes += 100;
    report.saved.files = 1;
    report.saved.bytes = 100;
    return true;
  }
  void Release(const std::string& label) {
    std::lock_guard lock(mutex_);
    released_.insert(label);
    open_.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard lock(mutex_);
    all_ = true;
    open_.notify_all();
  }

  int maxRunning = 0;
  int batches = 0;
  std::atomic<uint64_t> batchBytes{0};  // as a writer counts its batch
  std::vector<int32_t> steps;
  std::vector<bool> cuts;  // each job's cutOnStop

 private:
  EventLog& log_;
  std::mutex mutex_;
  std::condition_variable open_;
  std::set<std::string> released_;
  bool all_ = false;
  int running_ = 0;
};

class FlagProgress : public NullProgress {
 public:
  void BeginRange(uint64_t range, uint64_t) override { this->range = range; }
  void Step() override { ++steps; }
  bool StopRequested() const override { return stop; }
  std::atomic<bool> stop{false};
  std::atomic<int> steps{0};
  uint64_t range = 0;
};

struct Batch {
  FsChildren folders;  // one node per job
  std::vector<SaveJob> jobs;
};

Batch Folders(int count, const std::shared_ptr<NodeWriter>& writer) {
  Batch b;
  for (int i = 0; i < count; ++i) {
    FsNode& n = b.folders.emplace_back();
    n.name = "f" + std::to_string(i);
    n.SetNodeType(node_type::kFolder);
    b.jobs.push_back(MakeSaveJob(&n, writer, "/nonexistent-destination", n.name.str()));
  }
  return b;
}

JobEnded Recorder(EventLog& log, std::vector<JobReport>& reports) {
  return [&log, &reports](const JobReport& r) {
    reports.push_back(r);
    log.Add("end " + r.label + " " + std::to_string(r.slot));
  };
}

std::string StartOf(EventLog& log, const std::string& label) {
  for (const auto& e : log.Events()) {
    if (e.rfind("start " + label + " ", 0) == 0) return e;
  }
  return {};
}

int SlotOf(EventLog& log, const std::string& label) {
  const std::string e = StartOf(log, label);
  return e.empty() ? -1 : std::stoi(e.substr(e.rfind(' ') + 1));
}

// Twelve folder jobs of 100 bytes each on ten slots, started, with the first ten running.
class TwelveFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scheduler.StartBatch(std::move(batch.jobs), 1200, 10, progress, Recorder(log, reports)));
    ASSERT_TRUE(log.WaitFor("start ", 10));
  }
  void TearDown() override {
    writer->ReleaseAll();  // a failed check must not leave the slots blocked
    scheduler.WaitBatch();
  }

  EventLog log;
  std::shared_ptr<GateWriter> writer = std::make_shared<GateWriter>(log);
  Batch batch = Folders(12, writer);
  FlagProgress progress;
  std::vector<JobReport> reports;
  SaveScheduler scheduler;
};

TEST_F(TwelveFolders, TenRunAtOnceAndTheLastTwoInFreedSlots) {
  EXPECT_EQ(scheduler.RunningJobs(), 10);
  EXPECT_EQ(writer->maxRunning, 10);
  EXPECT_TRUE(scheduler.BatchRunning());
  std::set<int> slots;
  for (int i = 0; i < 10; ++i) slots.insert(SlotOf(log, "f" + std::to_string(i)));
  EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(log.Count("start "), 10u);  // the eleventh waits for a free slot

  const int freed = SlotOf(log, "f3");
  writer->Release("f3");
  ASSERT_TRUE(log.WaitFor("start f10 ", 1));
  EXPECT_EQ(SlotOf(log, "f10"), freed);
  const int freed2 = SlotOf(log, "f8");
  writer->Release("f8");
  ASSERT_TRUE(log.WaitFor("start f11 ", 1));
  EXPECT_EQ(SlotOf(log, "f11"), freed2);

  // The end of each freed job was reported before the job that took its slot started.
  const auto events = log.Events();
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("end f3 " + std::to_string(freed)), at("start f10 " + std::to_string(freed)));
  EXPECT_LT(at("end f8 " + std::to_string(freed2)), at("start f11 " + std::to_string(freed2)));

  writer->ReleaseAll();
  scheduler.WaitBatch();
  EXPECT_FALSE(scheduler.BatchRunning());
  EXPECT_EQ(scheduler.RunningJobs(), 0);
  ASSERT_EQ(reports.size(), 12u);
  const SaveTotals totals = scheduler.BatchTotals();
  EXPECT_EQ(totals.jobsEnded, 12u);
  EXPECT_EQ(totals.saved.files, 12u);
  EXPECT_TRUE(totals.skipped.empty());
  EXPECT_FALSE(totals.stopped);
  EXPECT_EQ(writer->maxRunning, 10);
  EXPECT_EQ(writer->batches, 1);  // one writer, begun once
  // 1200 bytes: steps of 12 bytes, 100 of them at most.
  EXPECT_EQ(progress.range, 100u);
  for (int32_t step : writer->steps) EXPECT_EQ(step, 12);
  for (const bool cut : writer->cuts) EXPECT_FALSE(cut) << "a batch lets the running files finish";
}

TEST_F(TwelveFolders, StopStartsNothingMoreAndTheNextBatchRunsNormally) {
  progress.stop = true;
  writer->Release("f0");
  ASSERT_TRUE(log.WaitFor("end f0 ", 1));
  EXPECT_TRUE(scheduler.BatchRunning());  // nine jobs still run
  writer->ReleaseAll();
  scheduler.WaitBatch();
  EXPECT_FALSE(scheduler.BatchRunning());
  EXPECT_EQ(log.Count("start "), 10u);
  EXPECT_EQ(reports.size(), 10u);
  SaveTotals totals = scheduler.BatchTotals();
  EXPECT_TRUE(totals.stopped);
  ASSERT_EQ(totals.skipped.size(), 2u);
  EXPECT_EQ(totals.skipped[0].path, "f10");
  EXPECT_EQ(totals.skipped[1].path, "f11");
  EXPECT_EQ(totals.skipped[0].reason, "stopped before it started");
  EXPECT_EQ(writer->batchBytes.load(), 1000u);

  // The same scheduler runs the next batch in full.
  EventLog log2;
  auto writer2 = std::make_shared<GateWriter>(log2);
  writer2->ReleaseAll();
  Batch next = Folders(12, writer2);
  FlagProgress progress2;
  std::vector<JobReport> reports2;
  ASSERT_TRUE(scheduler.StartBatch(std::move(next.jobs), 1200, 10, progress2, Recorder(log2, reports2)));
  scheduler.WaitBatch();
  EXPECT_EQ(reports2.size(), 12u);
  EXPECT_EQ(writer2->batchBytes.load(), 1200u);
  totals = scheduler.BatchTotals();
  EXPECT_EQ(totals.saved.files, 12u);
  EXPECT_FALSE(totals.stopped);
  EXPECT_TRUE(totals.skipped.empty());
}

TEST(SaveScheduler, JobsWithoutNodeOrSourceAreSkippedWithTheReasonNeverCountedAsSaved) {
  EventLog log;
  auto writer = std::make_shared<GateWriter>(log);
  writer->ReleaseAll();
  FsNode folder;
  folder.SetNodeType(node_type::kFolder);
  std::vector<SaveJob> jobs;
  jobs.push_back(MakeSaveJob(nullptr, writer, "/d", "/gone"));
  jobs.push_back(MakeSaveJob(&folder, nullptr, "/d", "/unopened", "cannot open /dev/missing"));
  jobs.push_back(MakeSaveJob(&folder, writer, "/d", "/fine"));
  FlagProgress progress;
  SaveScheduler scheduler;
  std::vector<JobReport> reports;
  ASSERT_TRUE(scheduler.StartBatch(std::move(jobs), 0, 3, progress, Recorder(log, reports)));
  scheduler.WaitBatch();
  const SaveTotals totals = scheduler.BatchTotals();
  EXPECT_EQ(totals.jobsEnded, 3u);
  EXPECT_EQ(totals.saved.files, 1u);
  ASSERT_EQ(totals.skipped.size(), 2u);
  std::map<std::string, std::string> reasons;
  for (const auto& s : totals.skipped) reasons[s.path] = s.reason;
  EXPECT_EQ(reasons["/gone"], "not found in the volume");
  EXPECT_EQ(reasons["/unopened"], "cannot open /dev/missing");
  EXPECT_EQ(log.Count("start "), 1u);  // the writer saw only the job that could run
}

// A single save is counted as a batch of one job (100 steps of its bytes ÷ 100, the writer's
// count begun once), except that its stop cuts the running file off.
TEST(SaveScheduler, SingleSaveRunsOneJobAndRefusesASecondWhileItRuns) {
  EventLog log;
  auto writer = std::make_shared<GateWriter>(log);
  FsNode file;
  file.SetNodeType(node_type::kFile);
  file.size = 1200;
  FlagProgress progress;
  SaveScheduler scheduler;
  std::vector<JobReport> reports;
  ASSERT_TRUE(scheduler.StartSingle(MakeSaveJob(&file, writer, "/d", "a"), progress, Recorder(log, reports)));
  ASSERT_TRUE(log.WaitFor("start a ", 1));
  EXPECT_TRUE(scheduler.SingleRunning());
  EXPECT_FALSE(scheduler.StartSingle(MakeSaveJob(&file, writer, "/d", "b"), progress));
  writer->ReleaseAll();
  scheduler.WaitSingle();
  EXPECT_FALSE(scheduler.SingleRunning());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(writer->steps, std::vector<int32_t>{12});
  EXPECT_EQ(writer->cuts, std::vector<bool>{true});
  EXPECT_EQ(writer->batches, 1);
  EXPECT_EQ(progress.range, 100u);
  EXPECT_EQ(progress.steps, 1);  // the writer's one step of 12 bytes
  EXPECT_EQ(scheduler.SingleTotals().saved.files, 1u);
  EXPECT_EQ(log.Count("start b"), 0u);
}

}  // namespace
}  // namespace vellumar
