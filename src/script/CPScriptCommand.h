#pragma once

#include <string>
#include <vector>

// A command between scripts and the engine: a name and text parameters.
struct CPScriptCommand {
  std::string name;
  std::vector<std::string> params;
};

// Splits a parameter text at every comma (double quotes group, each parameter
// trimmed). An empty text gives no parameters.
std::vector<std::string> SplitParameters(const std::string &text);
