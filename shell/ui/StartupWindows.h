#pragma once

#include "shell/core/Startup.h"

namespace quendal {

// The windows of start-up: the instance chooser, the connection dialog, the
// version chain window, the organisation and laboratory dialogs, the office
// suite chooser; the monitors as Qt reports them.
StartupHost windowStartupHost();

} // namespace quendal
