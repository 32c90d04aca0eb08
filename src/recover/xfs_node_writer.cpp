#include "recover/xfs_node_writer.h"

#include "xfs/save_node.h"

namespace vellumar {

bool XfsNodeWriter::Write(const SaveJob& job, Progress& progress, JobReport& report) {
  const XfsNode* const* node = std::get_if<const XfsNode*>(&job.node);
  if (node == nullptr || *node == nullptr) {
    report.failures.push_back({job.label, "not an XFS node"});
    return false;
  }
  std::vector<SaveFailure> failures;
  SaveTally tally;
  const bool ok = SaveNode(volume_, view_, **node, job.destination, progress, job.step, &failures, &tally);
  report.saved.files += tally.files;
  report.saved.folders += tally.folders;
  report.saved.bytes += tally.bytes;
  for (SaveFailure& f : failures) report.failures.push_back({std::move(f.path), std::move(f.reason)});
  return ok;
}

}  // namespace vellumar
