#pragma once

#include <memory>
#include <string>
#include <vector>

// The shell's "open": a web address goes to the desktop's opener (xdg-open);
// a path, in game-path form and relative to the game folder, is started when
// it is a program (a Windows program through wine) and otherwise handed to
// the opener as a document. Programs start in the current directory and run
// on their own; nothing waits for them.
class PShell {
public:
  virtual ~PShell();
  // False with the reason in `why` when nothing could be started.
  virtual bool Open(const std::string &target, std::string &why) = 0;
  // Starts a program only: a folder, an empty file or one that is neither
  // executable nor a Windows program is refused, never handed to the opener.
  virtual bool Start(const std::string &program, std::string &why) = 0;
};

// The system shell unless a test installed another.
PShell &GetShell();
void SetShell(std::unique_ptr<PShell> shell);

// "open" through the active shell.
bool ShellOpen(const std::string &target, std::string *why = nullptr);
// Start through the active shell.
bool ShellStart(const std::string &program, std::string *why = nullptr);
// As ShellOpen, for addresses from data files and scripts: only http and
// https addresses are handed on, so such text can never start a program.
bool ShellOpenWebAddress(const std::string &address, std::string *why = nullptr);

// The folder the running program was started from; empty when unknown.
std::string OwnProgramFolder();

// "scheme:" with a scheme of two or more letters (so "C:\x" is a path).
bool IsAddress(const std::string &target);
bool IsWebAddress(const std::string &target);

// Records every request; answers `succeed`.
class PRecordingShell : public PShell {
public:
  bool Open(const std::string &target, std::string &why) override {
    requests.push_back(target);
    if (!succeed)
      why = "refused by the test";
    return succeed;
  }
  bool Start(const std::string &program, std::string &why) override { return Open(program, why); }
  std::vector<std::string> requests;
  bool succeed = true;
};
