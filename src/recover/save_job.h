// A save job: one chosen item, the writer of its volume's file system, and what came of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browse/subtree_totals.h"
#include "core/progress.h"
#include "fs/fs_node.h"
#include "recover/save_node.h"

namespace vellumar {

// The node a job copies; nullptr when there is none.
using SaveNodeRef = const FsNode*;

// Totals of a node and everything below it (nothing for no node).
SizeTotals TotalOf(const SaveNodeRef& node);

class NodeWriter;

struct SaveJob {
  std::string label;                   // how reports name the item (its path in the volume)
  std::string destination;             // folder the item is written into, without a trailing "/"
  SaveNodeRef node = nullptr;          // none: the node is gone
  std::shared_ptr<NodeWriter> writer;  // none: the source could not be opened
  std::string skipReason;              // set when nothing can be copied, with why
  uint64_t item = 0;                   // the caller's token for the item, handed back in the report
  int slot = -1;                       // batch slot (0-9) that ran the job
  int32_t step = 0;                    // bytes per batch progress step; 0: per-file progress
  bool cutOnStop = false;              // a stop cuts the running files off (a single save)
};

// The end of one job (the place of the job-end message).
struct JobReport {
  std::size_t index = 0;  // the job's position in its batch
  int slot = -1;
  uint64_t item = 0;
  std::string label;
  bool skipped = false;  // nothing was tried; skipReason says why
  std::string skipReason;
  bool complete = false;  // everything below the item was written
  bool stopped = false;   // the stop came while the job ran
  SizeTotals saved;       // what was written
  std::vector<ItemFailure> failures;
  std::vector<DamagedFile> damaged;  // files written with unreadable ranges
  uint64_t attributesRefused = 0;    // items written whose extended attributes were refused
  std::string attributesReason;      // why, for the first of them
};

// The writer over one open source volume. Write runs on a worker thread, and several at once
// in a batch: implementations must allow that.
class NodeWriter {
 public:
  virtual ~NodeWriter() = default;
  // Called once before the jobs of a batch start.
  virtual void BeginBatch() {}
  // Writes the job's node with everything below it into job.destination; false when
  // anything was not written whole. Fills report.saved, report.failures and report.damaged.
  virtual bool Write(const SaveJob& job, Progress& progress, JobReport& report) = 0;
};

// A job for node through writer into destination, labelled with the node's path. A null
// node or writer makes a job that will be skipped, with the reason given.
SaveJob MakeSaveJob(SaveNodeRef node, std::shared_ptr<NodeWriter> writer, std::string destination, std::string label,
                    std::string skipReason = {});

// Runs one job on the calling thread; a job that cannot run is reported skipped.
JobReport RunSaveJob(const SaveJob& job, Progress& progress);

}  // namespace vellumar
