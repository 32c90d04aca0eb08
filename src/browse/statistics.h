// Size statistics of a folder or a file: the totals below it and the text that reports them.
#pragma once

#include <functional>
#include <string>

#include "browse/subtree_totals.h"
#include "core/messages.h"
#include "fs/fs_node.h"

namespace vellumar {

// "文件统计： 1.5KB在0个文件夹中包含 1个文件".
MessageText StatisticsText(const SizeTotals& totals);

// Runs compute on the statistics worker and hands its totals and text to done, on that
// worker. One worker per process: while one runs, a second start shows "正在计算，请稍后..."
// (caption "waiting") and returns false.
bool StartStatistics(std::function<SizeTotals()> compute,
                     std::function<void(const SizeTotals&, const MessageText&)> done, Messages& messages);

// Waits until the running statistics worker, if any, has ended.
void WaitForStatistics();

}  // namespace vellumar
