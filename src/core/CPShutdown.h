#pragma once

// Set once the launcher's run has returned; interface text setters test it
// and do nothing from then on.
extern bool ShuttingDown;
