/*
 * Loads the file image, then serves lines from a reader that points into the loader's buffer.
 */
#include "core/CPTextFile.h"

bool CPTextFile::Load() {
  // Dropped first so that a failed reload yields no lines instead of old ones.
  reader_.reset();
  if (FAILED(file_.Load()))
    return false;
  reader_ = std::make_unique<CPTextReader>(file_.Data(), file_.Size());
  return true;
}

bool CPTextFile::ReadValueLine(std::string &line) {
  while (ReadLine(line))
    if (reader_->IsValueLine())
      return true;
  return false;
}
