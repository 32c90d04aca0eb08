// The two save operations: save one chosen item, save every checked item. They decide (busy,
// destination, room) on the caller's thread and hand the jobs to the scheduler.
#pragma once

#include <vector>

#include "core/messages.h"
#include "recover/save_scheduler.h"

namespace vellumar {

enum class SaveStart {
  kStarted,
  kBusy,           // a save of the same kind runs
  kNoDestination,  // "选择保存路径"
  kNothing,        // no item to save
  kNoRoom,         // the room test refused (or could not ask the destination's volume)
};

// One job on the single-save worker, progress over the job's bytes. The room test counts the node's
// bytes and refuses a total that is not smaller than the free space. A job that cannot run
// (node gone, source not opened) starts anyway and ends reported as skipped.
SaveStart SaveSelected(SaveScheduler& scheduler, SaveJob job, Progress& progress, Messages& messages,
                       JobEnded ended = {});

// A batch of one job per item on up to threads workers (at most 10). The room test counts
// the bytes of every job that can run and accepts a total equal to the free space.
SaveStart SaveChecked(SaveScheduler& scheduler, std::vector<SaveJob> jobs, int threads, Progress& progress,
                      Messages& messages, JobEnded ended = {});

}  // namespace vellumar
