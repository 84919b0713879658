/*
 * Builds the PInput with its screen size set before any source, adds the window source when asked,
 * then a script source from options.script or, when that is empty, the VELBROOK_INPUT_SCRIPT
 * environment variable. Sources are read in that order each Poll.
 */
#include "core/CPLog.h"
#include "platform/input/PInput.h"
#include "platform/input/PInputScript.h"
#include "platform/input/PInputSdl.h"

#include <cstdlib>

std::unique_ptr<PInput> PInputCreate(const PInputOptions &options) {
  auto input = std::make_unique<PInput>();
  input->SetScreenSize(options.screenWidth, options.screenHeight);
  if (options.window)
    input->AddSource(std::make_unique<PInputSdl>());
  std::string script = options.script;
  if (script.empty())
    if (const char *named = std::getenv("VELBROOK_INPUT_SCRIPT"))
      script = named;
  if (!script.empty()) {
    GetLog().Print(0, "Input: events from %s\n", script.c_str());
    input->AddSource(std::make_unique<PInputScript>(script, options.keyCode));
  }
  return input;
}
