/*
 * Turns a command's parameter text into the ordered string list a CPScriptCommand carries.
 */
#include "script/CPScriptCommand.h"

#include "core/CPTokenizer.h"

std::vector<std::string> SplitParameters(const std::string &text) {
  std::vector<std::string> params;
  CPTokenizer tokenizer(text, ",", true);
  std::string token;
  while (tokenizer.NextToken(token))
    params.push_back(token);
  return params;
}
