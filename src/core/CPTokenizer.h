#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Splits one line at a delimiter of one or more characters; with quoting on,
// double quotes group text and "" inside quotes stands for one quote.
//
// Given a named string, the tokenizer reads it in place (it must outlive the
// tokenizer); given a temporary, it keeps its own copy.
class CPTokenizer {
public:
  CPTokenizer(const std::string &text, std::string_view delimiter, bool quoting);
  CPTokenizer(std::string &&text, std::string_view delimiter, bool quoting);
  CPTokenizer(const CPTokenizer &) = delete;
  CPTokenizer &operator=(const CPTokenizer &) = delete;

  bool NextToken(std::string &token);

private:
  void Init(std::string_view delimiter);
  bool NextGeneral(std::string &token);
  static void Finish(std::string &token);

  std::string owned_;
  std::string_view text_;
  std::string_view delimiter_; // points into shortDelimiter_ or longDelimiter_
  char shortDelimiter_[16];
  std::string longDelimiter_;
  bool quoting_;
  std::size_t pos_ = 0;
};
