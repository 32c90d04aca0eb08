// The writer of every engine: SaveNode over one open volume's engine.
#pragma once

#include <memory>

#include "fs/fs_engine.h"
#include "recover/batch_byte_counter.h"
#include "recover/file_workers.h"
#include "recover/hard_links.h"
#include "recover/save_job.h"

namespace vellumar {

class FsNodeWriter : public NodeWriter {
 public:
  // engine must outlive the writer; its reads are positional, so jobs may run at once. With
  // fileThreads above 1 the files of every job go to that many workers, shared by the jobs.
  // With records (which must outlive the writer), every file and link written is recorded.
  // keepModeAndTimes false: the items written keep the destination's own permission bits
  // and times.
  explicit FsNodeWriter(const FsEngine& engine, int fileThreads = 1, WrittenRecords* records = nullptr,
                        bool keepModeAndTimes = true)
      : engine_(engine),
        files_(fileThreads > 1 ? std::make_unique<FileWorkers>(fileThreads) : nullptr),
        records_(records),
        keepModeAndTimes_(keepModeAndTimes) {}

  // A batch counts its progress from zero.
  void BeginBatch() override { batchBytes_.Reset(); }
  bool Write(const SaveJob& job, Progress& progress, JobReport& report) override;
  // Bytes of the running batch not yet shown as a step.
  uint64_t PendingBatchBytes() const { return batchBytes_.Pending(); }
  // Files and bytes the running save has written so far; any thread may ask at any time.
  SizeTotals Written() const { return batchBytes_.Written(); }

 private:
  const FsEngine& engine_;
  BatchByteCounter batchBytes_;
  std::unique_ptr<FileWorkers> files_;
  HardLinks links_;  // the names of hard-linked files written by this writer's jobs
  WrittenRecords* records_;
  bool keepModeAndTimes_;
};

}  // namespace vellumar
