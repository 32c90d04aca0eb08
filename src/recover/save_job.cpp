#include "recover/save_job.h"

#include <type_traits>

namespace vellumar {

SizeTotals TotalOf(const SaveNodeRef& node) {
  return std::visit(
      [](const auto& n) -> SizeTotals {
        if constexpr (std::is_same_v<std::decay_t<decltype(n)>, std::monostate>) {
          return {};
        } else {
          return n ? TotalSubtree(*n) : SizeTotals{};
        }
      },
      node);
}

SaveJob MakeSaveJob(SaveNodeRef node, std::shared_ptr<NodeWriter> writer, std::string destination,
                    std::string label, std::string skipReason) {
  SaveJob job;
  job.label = std::move(label);
  job.destination = std::move(destination);
  job.node = node;
  job.writer = std::move(writer);
  job.skipReason = std::move(skipReason);
  return job;
}

namespace {

bool HasNode(const SaveNodeRef& node) {
  return std::visit(
      [](const auto& n) {
        if constexpr (std::is_same_v<std::decay_t<decltype(n)>, std::monostate>) {
          return false;
        } else {
          return n != nullptr;
        }
      },
      node);
}

}  // namespace

JobReport RunSaveJob(const SaveJob& job, Progress& progress) {
  JobReport report;
  report.slot = job.slot;
  report.item = job.item;
  report.label = job.label;
  if (!job.skipReason.empty() || !HasNode(job.node) || !job.writer) {
    report.skipped = true;
    report.skipReason = !job.skipReason.empty() ? job.skipReason
                        : !HasNode(job.node)    ? "not found in the volume"
                                                : "the source could not be opened";
    return report;
  }
  report.complete = job.writer->Write(job, progress, report);
  report.stopped = progress.StopRequested();
  if (report.stopped) report.complete = false;
  return report;
}

}  // namespace vellumar
