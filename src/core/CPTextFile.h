#pragma once

#include "core/CPFileReader.h"
#include "core/CPTextReader.h"

#include <memory>
#include <string>

// A text data file read whole, then walked line by line: the usual start of
// every text format's reader.
class CPTextFile {
public:
  explicit CPTextFile(const std::string &path, bool scrambled = false) : file_(path, scrambled) {}

  // False when the file cannot be read (the format takes its fallback).
  bool Load();

  bool ReadLine(std::string &line) { return reader_ && reader_->ReadLine(line); }
  bool IsValueLine() const { return reader_ && reader_->IsValueLine(); }
  // The next ordinary line, passing over section headers.
  bool ReadValueLine(std::string &line);

private:
  CPFileReader file_;
  std::unique_ptr<CPTextReader> reader_;
};
