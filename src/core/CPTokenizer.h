#pragma once

#include <cstddef>
#include <string>

// Splits one line at a delimiter of one or more characters; with quoting on,
// double quotes group text and "" inside quotes stands for one quote.
class CPTokenizer {
public:
  CPTokenizer(std::string text, std::string delimiter, bool quoting);

  bool NextToken(std::string &token);

private:
  std::string text_;
  std::string delimiter_;
  bool quoting_;
  std::size_t pos_ = 0;
};
