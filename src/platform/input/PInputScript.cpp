/*
 * Plays a text file of commands as input, reopening it every frame and reading on from where it
 * stopped, so lines appended while the game runs are picked up. Read first delivers events held
 * over from the last frame, then counts down a wait, then runs each complete new line through Run,
 * which parses one command and pushes events to the PInput. The byte offset, line count, wait and
 * held events persist between calls.
 */
#include "platform/input/PInputScript.h"

#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPStringUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

// Accepts only text IsInteger allows and strtol consumes whole, strictly inside half of int's
// range, so 2000000000 is refused; errno catches strtol's own overflow.
bool ParseInt(const std::string &text, long &value) {
  if (text.empty() || !IsInteger(text))
    return false;
  errno = 0;
  char *end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value > INT_MIN / 2 && value < INT_MAX / 2;
}

} // namespace

PInputScript::PInputScript(std::string path, std::function<int(const std::string &)> keyCode)
    : path_(std::move(path)), keyCode_(std::move(keyCode)) {}

// A decimal number wins over a name; only 1 to 255 are keys, anything else gives -1, e.g. "0",
// "300" or a name when no keyCode lookup was given.
int PInputScript::Key(const std::string &text) const {
  long code = 0;
  if (ParseInt(text, code))
    return code > 0 && code < kPInputKeys ? static_cast<int>(code) : -1;
  int named = keyCode_ ? keyCode_(text) : -1;
  return named > 0 && named < kPInputKeys ? named : -1;
}

void PInputScript::Read(PInput &input) {
  // Held-over events (the up half of key and click) are delivered before the wait countdown, so
  // they always land on the frame after their down.
  while (!nextFrame_.empty()) {
    input.Push(nextFrame_.front());
    nextFrame_.pop_front();
  }
  // A wait line stops the line loop below; each later Read uses up one frame, so "wait 2" leaves
  // the next two Reads with no lines and lines resume on the third.
  if (wait_ > 0) {
    --wait_;
    return;
  }

  std::string why;
  int fd = OpenRegularFile(path_, why);
  // The file is retried each frame, so a script that appears later still runs; the message is
  // logged only once.
  if (fd < 0) {
    if (!reportedMissing_)
      GetLog().Print(1, "Input script %s: %s\n", path_.c_str(), why.empty() ? "no such file (yet)" : why.c_str());
    reportedMissing_ = true;
    return;
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  // Reading starts at the first byte no line has used; if the seek does not land there nothing is
  // read this frame, and a read interrupted by EINTR is retried.
  if (::lseek(fd, offset_, SEEK_SET) == offset_)
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0)
        text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);

  std::size_t start = 0;
  // A line without its end is still being written.
  for (std::size_t end; wait_ == 0 && (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    // Adds the line plus its newline: "key 57\n" moves the offset by 7.
    offset_ += static_cast<long>(end + 1 - start);
    ++lineNumber_;
    Run(text.substr(start, end - start), input);
  }
}

void PInputScript::Run(const std::string &raw, PInput &input) {
  std::string line = raw;
  Trim(line);
  // Blank and comment lines were already counted in lineNumber_, so logged line numbers match the
  // file.
  if (line.empty() || line[0] == '#')
    return;
  // The command is the first word; rest keeps the remainder whole for key names with spaces and
  // for text, while args splits it on whitespace.
  std::string command = line.substr(0, line.find_first_of(" \t"));
  std::string rest = line.size() > command.size() ? line.substr(command.size()) : "";
  Trim(rest);
  std::istringstream words(rest);
  std::vector<std::string> args;
  for (std::string w; words >> w;)
    args.push_back(w);
  auto number = [&](std::size_t i, long &v) { return i < args.size() && ParseInt(args[i], v); };

  long a = 0, b = 0, c = 0;
  const PInputState &s = input.State();
  bool ok = true;
  // A wait with a bad or missing count matches no branch and is logged.
  if (command == "wait" && args.size() == 1 && number(0, a) && a >= 0) {
    wait_ = a;
  } else if (command == "key" || command == "keydown" || command == "keyup") {
    // "key" pushes the down now and queues the up for the next Read; an unknown key pushes nothing
    // and the line is logged.
    int key = Key(rest);
    ok = key > 0;
    if (ok && command != "keyup")
      input.Push({PInputEvent::KeyDown, key});
    if (ok && command == "keyup")
      input.Push({PInputEvent::KeyUp, key});
    if (ok && command == "key")
      nextFrame_.push_back({PInputEvent::KeyUp, key});
  } else if (command == "text" && !rest.empty()) {
    // One Char per byte of the trimmed rest, spaces between words included; bytes are not decoded
    // from UTF-8.
    for (unsigned char ch : rest)
      input.Push({PInputEvent::Char, ch});
  } else if (command == "mouse" && args.size() == 2 && number(0, a) && number(1, b)) {
    PInputEvent e{PInputEvent::MouseMove};
    e.x = static_cast<int>(a);
    e.y = static_cast<int>(b);
    // The movement is measured from the state before this push: pointer at (100, 100), "mouse 50
    // 80" gives dx -50, dy -20.
    e.dx = e.x - s.mouseX;
    e.dy = e.y - s.mouseY;
    input.Push(e);
  } else if (command == "move" && (args.size() == 2 || args.size() == 3) && number(0, a) && number(1, b) &&
             (args.size() == 2 || number(2, c))) {
    // Zero parts push nothing, so "move 0 0 120" only turns the wheel.
    if (a || b) {
      PInputEvent e{PInputEvent::MouseMove};
      e.x = s.mouseX + static_cast<int>(a);
      e.y = s.mouseY + static_cast<int>(b);
      e.dx = static_cast<int>(a);
      e.dy = static_cast<int>(b);
      input.Push(e);
    }
    if (c) {
      PInputEvent e{PInputEvent::MouseWheel};
      e.dz = static_cast<int>(c);
      input.Push(e);
    }
  } else if ((command == "press" || command == "release" || command == "click") && args.size() == 1 &&
             number(0, a) && a >= 0 && a < kPInputMouseButtons) {
    // The button range is checked here so a bad button is logged rather than silently dropped by
    // Push.
    int button = static_cast<int>(a);
    input.Push({command == "release" ? PInputEvent::MouseUp : PInputEvent::MouseDown, button});
    if (command == "click")
      nextFrame_.push_back({PInputEvent::MouseUp, button});
  } else if (command == "quit" && args.empty()) {
    input.Push({PInputEvent::Quit});
  } else {
    ok = false;
  }
  // A rejected line is logged with its number and skipped; reading goes on with the next line.
  if (!ok)
    GetLog().Print(1, "Input script %s, line %d: cannot use \"%s\"\n", path_.c_str(), lineNumber_, line.c_str());
}
