/*
 * Holds the process-wide flag that marks the end of the launcher's run.
 */
#include "core/CPShutdown.h"

bool ShuttingDown = false;
