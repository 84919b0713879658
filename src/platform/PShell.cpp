/*
 * Runs the platform shell on POSIX. SystemShell sorts a target into address, folder, program or
 * document, then starts it directly (a Windows program through wine) or hands it to xdg-open.
 * Every launch goes through Spawn, which forks twice so the started process is orphaned away from
 * the launcher and reports a failed exec back through a close-on-exec pipe. The active shell is
 * created on first use and can be replaced with SetShell; the free Shell functions route through
 * it and copy the reason out only when the caller passed somewhere to put it.
 */
#include "platform/PShell.h"

#include "core/CPFileReader.h"
#include "core/CPPath.h"
#include "core/CPStringUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Finds an executable on PATH.
bool OnPath(const std::string &name) {
  const char *path = std::getenv("PATH");
  if (!path)
    return false;
  std::string all = path;
  std::size_t start = 0;
  // The loop runs while start <= size, so a trailing ':' yields a last empty entry, and any empty
  // entry means the current directory: "/bin::/usr/bin:" checks /bin, ., /usr/bin and . in turn.
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos)
      end = all.size();
    std::string dir = all.substr(start, end - start);
    if (dir.empty())
      dir = ".";
    std::string full = dir + "/" + name;
    struct stat st {};
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// Starts argv detached (a grandchild, so no zombie is left behind) and
// reports whether exec succeeded.
bool Spawn(const std::vector<std::string> &args, std::string &why) {
  int fds[2];
  // With O_CLOEXEC a successful exec closes the write end, so the parent reads 0 bytes; only a
  // failed fork or exec in the children writes an errno into the pipe.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  std::vector<char *> argv;
  for (auto &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) {
    why = std::string("cannot fork: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    // The intermediate child exits at once after forking, so the parent's waitpid returns quickly
    // and the grandchild is left with no parent to wait for it; setsid puts it in a session of its
    // own.
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
      int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
      ::_exit(1);
    }
    if (grandchild > 0)
      ::_exit(0);
    ::setsid();
    ::execvp(argv[0], argv.data());
    int err = errno;
    (void)!::write(fds[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  // The read blocks until every write end is closed or an errno arrives, which settles whether the
  // grandchild's exec succeeded.
  while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  // Only a full errno-sized read counts as a failure; a read of 0 bytes means exec went through.
  if (n == static_cast<ssize_t>(sizeof err)) {
    why = "cannot run " + args[0] + ": " + std::strerror(err);
    return false;
  }
  return true;
}

bool OpenWithOpener(const std::string &what, std::string &why) {
  if (!OnPath("xdg-open")) {
    why = "xdg-open is not on the PATH";
    return false;
  }
  return Spawn({"xdg-open", what}, why);
}

// Why the file at path (resolved) cannot be started as a program, or "" when
// it can; `windows` tells whether it is a Windows program.
std::string WhyNotAProgram(const std::string &path, bool &windows) {
  windows = false;
  std::string why;
  int fd = OpenRegularFile(path, why);
  if (fd < 0)
    return why.empty() ? "no such file" : why;
  char magic[2] = {};
  ssize_t got;
  while ((got = ::read(fd, magic, sizeof magic)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (got <= 0)
    return "the file is empty";
  // The first two bytes "MZ" mark a Windows program, which needs no execute bit because wine runs
  // it.
  windows = got == 2 && magic[0] == 'M' && magic[1] == 'Z';
  if (!windows && ::access(path.c_str(), X_OK) != 0)
    return "not a program (neither executable nor a Windows program)";
  return {};
}

class SystemShell : public PShell {
public:
  bool Open(const std::string &target, std::string &why) override {
    if (target.empty()) {
      why = "nothing to open";
      return false;
    }
    if (IsAddress(target))
      return OpenWithOpener(target, why);

    std::string path = LocalPath(target);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      why = path + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode))
      return OpenWithOpener(path, why);
    bool windows = false;
    // A file that qualifies as a program is started, as is any non-regular entry other than a
    // folder, leaving Start to refuse it; other regular files go to the opener as documents.
    if (!S_ISREG(st.st_mode) || WhyNotAProgram(path, windows).empty())
      return Start(target, why);
    return OpenWithOpener(path, why);
  }

  bool Start(const std::string &program, std::string &why) override {
    std::string path = LocalPath(program);
    bool windows = false;
    std::string reason = WhyNotAProgram(path, windows);
    if (!reason.empty()) {
      why = reason;
      return false;
    }
    if (!windows)
      return Spawn({path}, why);
    if (!OnPath("wine")) {
      why = "a Windows program, and wine is not on the PATH";
      return false;
    }
    return Spawn({"wine", path}, why);
  }

private:
  // A relative path must not be looked up on PATH.
  static std::string LocalPath(const std::string &target) {
    std::string path = ResolvePath(target);
    // A resolved path without a slash gets "./" in front, so "game" becomes "./game" and execvp
    // runs that file instead of searching PATH.
    return path.find('/') == std::string::npos ? "./" + path : path;
  }
};

std::unique_ptr<PShell> &Active() {
  static std::unique_ptr<PShell> shell;
  return shell;
}

bool StartsWith(const std::string &s, const char *prefix) {
  std::string head = s.substr(0, std::strlen(prefix));
  ToLower(head);
  return head == prefix;
}

}  // namespace

PShell::~PShell() = default;

PShell &GetShell() {
  if (!Active())
    Active() = std::make_unique<SystemShell>();
  return *Active();
}

void SetShell(std::unique_ptr<PShell> shell) { Active() = std::move(shell); }

bool IsAddress(const std::string &target) {
  std::size_t colon = target.find(':');
  // Rejecting a colon before index 2 keeps drive letters as paths; "mailto:x" passes, while "1a:x"
  // fails below because the first character must be a letter.
  if (colon == std::string::npos || colon < 2)
    return false;
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(target[i]);
    bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok)
      return false;
  }
  return true;
}

bool IsWebAddress(const std::string &target) {
  // Whitespace anywhere in the text rejects it, so an address with a space or line break in it is
  // never handed to the opener.
  return (StartsWith(target, "http://") || StartsWith(target, "https://")) &&
         target.find_first_of(" \t\r\n") == std::string::npos;
}

std::string OwnProgramFolder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0)
    return {};
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  // A program directly in "/" gives "/" rather than an empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool ShellOpen(const std::string &target, std::string *why) {
  std::string reason;
  bool ok = GetShell().Open(target, reason);
  if (why)
    *why = reason;
  return ok;
}

bool ShellStart(const std::string &program, std::string *why) {
  std::string reason;
  bool ok = GetShell().Start(program, reason);
  if (why)
    *why = reason;
  return ok;
}

bool ShellOpenWebAddress(const std::string &address, std::string *why) {
  if (!IsWebAddress(address)) {
    if (why)
      *why = "\"" + address + "\" is not a web address";
    return false;
  }
  return ShellOpen(address, why);
}
