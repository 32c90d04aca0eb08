// The account given at the end of every save (single, batch, stopped): the totals written, and
// every item not written and every file written with unreadable bytes, with the reasons.
#pragma once

#include <QString>

#include "recover/save_scheduler.h"

class QWidget;

namespace vellumar::app {

// The text of the summary box.
QString SaveSummaryText(const SaveTotals& totals);

// The summary as one box: information when everything was written, a warning otherwise.
void ShowSaveSummary(QWidget* parent, const SaveTotals& totals);

}  // namespace vellumar::app
