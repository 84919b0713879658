#pragma once

#include "platform/input/PInput.h"

#include <deque>

// Events from a text file, read as it grows, one command a line:
//   wait N                 let N frames pass
//   key K                  K goes down this frame and up the next
//   keydown K / keyup K    K a key name or a decimal scan code
//   text STRING            typed characters
//   mouse X Y              the pointer to (X, Y) in screen pixels
//   move DX DY [DZ]        the pointer by (DX, DY), the wheel by DZ
//   press B / release B    mouse button B (0 primary, 1 secondary, 2 middle)
//   click B                B down this frame and up the next
//   quit                   the player closes the game
// Blank lines and lines starting with # are skipped; a line that is none of
// these is named in the log and skipped.
class PInputScript : public PInputSource {
public:
  PInputScript(std::string path, std::function<int(const std::string &)> keyCode);
  const char *Name() const override { return "script"; }
  void Read(PInput &input) override;

  const std::string &Path() const { return path_; }
  // Lines done so far (a test waits on it).
  int LinesRead() const { return lineNumber_; }

private:
  void Run(const std::string &line, PInput &input);
  int Key(const std::string &text) const;

  std::string path_;
  std::function<int(const std::string &)> keyCode_;
  long offset_ = 0;
  int lineNumber_ = 0;
  long wait_ = 0;
  bool reportedMissing_ = false;
  std::deque<PInputEvent> nextFrame_;
};
