// A save job: one chosen item, the writer of its volume's file system, and what came of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "browse/subtree_totals.h"
#include "core/progress.h"
#include "xfs/xfs_node.h"

namespace vellumar {

// Which writer a job runs.
enum class SaveKind : int { kNothing = -1, kFat = 0, kNtfs = 1, kXfs = 2 };

// The node a job copies, of whichever engine holds it; monostate when there is none.
using SaveNodeRef = std::variant<std::monostate, const XfsNode*>;

// Totals of a node and everything below it (nothing for no node).
SizeTotals TotalOf(const SaveNodeRef& node);

class NodeWriter;

struct SaveJob {
  std::string label;          // how reports name the item (its path in the volume)
  std::string destination;    // folder the item is written into, without a trailing "/"
  SaveNodeRef node;           // monostate: the node is gone
  std::shared_ptr<NodeWriter> writer;  // none: the source could not be opened
  std::string skipReason;     // set when nothing can be copied, with why
  uint64_t item = 0;          // the caller's token for the item, handed back in the report
  int slot = -1;              // batch slot (0-9) that ran the job
  int32_t step = 0;           // bytes per batch progress step; 0: per-file progress
};

// One item that could not be written.
struct ItemFailure {
  std::string path;    // the item's label or the destination path meant
  std::string reason;
};

// The end of one job (the place of the job-end message).
struct JobReport {
  std::size_t index = 0;  // the job's position in its batch
  int slot = -1;
  uint64_t item = 0;
  std::string label;
  bool skipped = false;   // nothing was tried; skipReason says why
  std::string skipReason;
  bool complete = false;  // everything below the item was written
  bool stopped = false;   // the stop came while the job ran
  SizeTotals saved;       // what was written
  std::vector<ItemFailure> failures;
};

// One file system's writer over one open source volume. Write runs on a worker thread, and
// several at once in a batch: implementations must allow that.
class NodeWriter {
 public:
  virtual ~NodeWriter() = default;
  virtual SaveKind Kind() const = 0;
  // Called once before the jobs of a batch start.
  virtual void BeginBatch() {}
  // Writes the job's node with everything below it into job.destination; false when
  // anything was not written. Fills report.saved and report.failures.
  virtual bool Write(const SaveJob& job, Progress& progress, JobReport& report) = 0;
};

// A job for node through writer into destination, labelled with the node's path. A null
// node or writer makes a job that will be skipped, with the reason given.
SaveJob MakeSaveJob(SaveNodeRef node, std::shared_ptr<NodeWriter> writer, std::string destination,
                    std::string label, std::string skipReason = {});

// Runs one job on the calling thread; a job that cannot run is reported skipped.
JobReport RunSaveJob(const SaveJob& job, Progress& progress);

}  // namespace vellumar
