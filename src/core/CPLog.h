#pragma once

#include "core/CPResult.h"

#include <cstdio>
#include <functional>
#include <string>

// The process-wide log. Reports are discarded unless a file is attached
// (the environment variable VELBROOK_LOG names one, appended to) or an echo
// stream is set, as the headless runner does with standard error.
class CPLog {
public:
  // severity, formatted text
  using Listener = std::function<void(int, const std::string &)>;

  void Print(int severity, const char *format, ...) __attribute__((format(printf, 3, 4)));

  // Appends to the file from now on; an empty name detaches. False when the
  // file cannot be opened.
  bool AttachFile(const std::string &path);
  void SetEcho(std::FILE *stream) { echo_ = stream; }
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  const Listener &GetListener() const { return listener_; }
  bool IsAttached() const { return file_ != nullptr; }

  ~CPLog();

private:
  friend CPLog &GetLog();
  CPLog();

  std::FILE *file_ = nullptr;
  std::FILE *echo_ = nullptr;
  Listener listener_;
};

CPLog &GetLog();

// "DXError if %s on line %d\n%s\n%s\n": source file, line, result name and
// description.
void ReportDXError(const char *file, int line, HRESULT hr);
#define DXERROR(hr) ReportDXError(__FILE__, __LINE__, (hr))

// "\nScript Error!\n%s\n"
void ReportScriptError(const std::string &message);
