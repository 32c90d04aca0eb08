/*
 * Runs a job through SaveNode with what all jobs of this writer share (the byte counter, the file
 * workers, the hard-link names), then adds the job's own tally to its report.
 */
#include "recover/node_writer.h"

#include <utility>

namespace vellumar {

bool FsNodeWriter::Write(const SaveJob& job, Progress& progress, JobReport& report) {
  if (job.node == nullptr) {
    report.failures.push_back({job.label, "no node"});
    return false;
  }
  SaveTally tally;
  const bool ok = SaveNode(engine_, *job.node, job.destination, progress, job.step, &batchBytes_, &report.failures,
                           &tally, files_.get(), &links_, records_, SaveRules{keepModeAndTimes_, job.cutOnStop});
  report.saved.files += tally.files;
  report.saved.folders += tally.folders;
  report.saved.bytes += tally.bytes;
  for (DamagedFile& d : tally.damaged) report.damaged.push_back(std::move(d));
  // Tested before the count below grows, so the reason stays that of the first refusal.
  if (tally.attributesRefused != 0 && report.attributesRefused == 0) report.attributesReason = tally.attributesReason;
  report.attributesRefused += tally.attributesRefused;
  return ok;
}

}  // namespace vellumar
