#include "launcher/CPStartup.h"

#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"

#include <new>

void StartEngine() {
  GetLog();

  // A failed allocation leaves that manager absent; the rest are still made.
  if (auto *settings = new (std::nothrow) CPSettings) {
    // The player's earlier choices survive the launcher's own saves.
    settings->Load("config.cfg");
  }
  (void)new (std::nothrow) CPKernel;
}
