/*
 * Formats each report once, then hands the text to whichever of the attached file, the echo stream
 * and the listener are set. Both streams are flushed after every write. The single instance comes
 * from GetLog, whose constructor attaches the file named by VELBROOK_LOG when that variable is set
 * and non-empty.
 */
#include "core/CPLog.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>

CPLog::CPLog() {
  if (const char *path = std::getenv("VELBROOK_LOG"); path && *path)
    AttachFile(path);
}

CPLog::~CPLog() {
  if (file_)
    std::fclose(file_);
}

bool CPLog::AttachFile(const std::string &path) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (path.empty())
    return true;
  file_ = std::fopen(path.c_str(), "ab");
  return file_ != nullptr;
}

void CPLog::Print(int severity, const char *format, ...) {
  if (!file_ && !echo_ && !listener_)
    return;
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring call consumes its va_list, so it measures on a copy and the second call formats
  // from the original.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  // Negative or zero length leaves text empty, and that empty text is still passed on.
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    text.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
  if (file_) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }
  if (echo_) {
    std::fwrite(text.data(), 1, text.size(), echo_);
    std::fflush(echo_);
  }
  if (listener_)
    listener_(severity, text);
}

CPLog &GetLog() {
  // Constructed on first use; destroyed at exit in reverse order of static
  // construction.
  static CPLog log;
  return log;
}

void ReportDXError(const char *file, int line, HRESULT hr) {
  GetLog().Print(0, "DXError if %s on line %d\n%s\n%s\n", file, line, ResultName(hr).c_str(),
                 ResultDescription(hr).c_str());
}

void ReportScriptError(const std::string &message) {
  GetLog().Print(0, "\nScript Error!\n%s\n", message.c_str());
}
