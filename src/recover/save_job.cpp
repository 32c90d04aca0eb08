/*
 * Builds save jobs and runs them, carrying each job's slot, item and label into its report whether
 * it is skipped or handed to its writer.
 */
#include "recover/save_job.h"

#include <utility>

namespace vellumar {

SizeTotals TotalOf(const SaveNodeRef& node) { return node ? TotalSubtree(*node) : SizeTotals{}; }

SaveJob MakeSaveJob(SaveNodeRef node, std::shared_ptr<NodeWriter> writer, std::string destination, std::string label,
                    std::string skipReason) {
  SaveJob job;
  job.label = std::move(label);
  job.destination = std::move(destination);
  job.node = node;
  job.writer = std::move(writer);
  job.skipReason = std::move(skipReason);
  return job;
}

JobReport RunSaveJob(const SaveJob& job, Progress& progress) {
  JobReport report;
  report.slot = job.slot;
  report.item = job.item;
  report.label = job.label;
  // A skip reason alone is enough to skip, even with node and writer present, and it wins over the
  // two default texts.
  if (!job.skipReason.empty() || job.node == nullptr || !job.writer) {
    report.skipped = true;
    report.skipReason = !job.skipReason.empty() ? job.skipReason
                        : job.node == nullptr   ? "not found in the volume"
                                                : "the source could not be opened";
    return report;
  }
  report.complete = job.writer->Write(job, progress, report);
  report.stopped = progress.StopRequested();
  // A stop seen after Write returns makes the job incomplete, even if Write returned true.
  if (report.stopped) report.complete = false;
  return report;
}

}  // namespace vellumar
