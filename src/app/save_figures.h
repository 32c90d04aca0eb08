// The line of a save's progress dialog that says how far the save is: files and bytes
// written against the save's totals, the rate so far and the time left at that rate.
#pragma once

#include <QString>
#include <optional>

#include "browse/subtree_totals.h"

namespace vellumar::app {

// Bytes per second over the seconds the save has run; none before any time or byte counts.
std::optional<double> SaveRate(uint64_t bytesDone, double seconds);

// Seconds left at rate for the bytes not yet written; none without a rate.
std::optional<double> SecondsLeft(uint64_t bytesDone, uint64_t bytesTotal, std::optional<double> rate);

// "已保存 3 / 10 个文件，1.5KB / 4.0KB，1.0KB/秒，剩余 0:00:02"; "--" for a rate or a time
// left not known yet.
QString SaveFiguresText(const SizeTotals& done, const SizeTotals& total, double seconds);

}  // namespace vellumar::app
