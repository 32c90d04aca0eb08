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
  explicit FsNodeWriter(const FsEngine& engine, int fileThreads = 1, WrittenRecords* records = nullptr)
      : engine_(engine),
        files_(fileThreads > 1 ? std::make_unique<FileWorkers>(fileThreads) : nullptr),
        records_(records) {}

  // A batch counts its progress from zero.
  void BeginBatch() override { batchBytes_.Reset(); }
  bool Write(const SaveJob& job, Progress& progress, JobReport& report) override;
  // Bytes of the running batch not yet shown as a step.
  uint64_t PendingBatchBytes() const { return batchBytes_.Pending(); }

 private:
  const FsEngine& engine_;
  BatchByteCounter batchBytes_;
  std::unique_ptr<FileWorkers> files_;
  HardLinks links_;  // the names of hard-linked files written by this writer's jobs
  WrittenRecords* records_;
};

}  // namespace vellumar
