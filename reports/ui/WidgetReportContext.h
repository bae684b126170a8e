#pragma once

// The run's context for a report started from a window: the period dialogs
// owned by the window, the clicked button disabled meanwhile, the
// hourglass, the window brought to the front before a message, and the
// office suite's conversions followed by a window with a cancel, the event
// loop running.

#include "reports/core/ReportRun.h"

class QWidget;

namespace quendal {

reports::ReportContext widgetReportContext(QWidget* owner, QWidget* sender);

} // namespace quendal
