#include "core/CPFileWriter.h"

#include "core/CPPath.h"
#include "core/CPScrambler.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void CPFileWriter::Write(const void *bytes, std::size_t n) {
  const auto *b = static_cast<const std::uint8_t *>(bytes);
  buffer_.insert(buffer_.end(), b, b + n);
}

void CPFileWriter::WriteUInt(std::uint32_t value) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  Write(b, 4);
}

void CPFileWriter::WriteInt(std::int32_t value) { WriteUInt(static_cast<std::uint32_t>(value)); }

void CPFileWriter::WriteShort(std::int16_t value) {
  auto v = static_cast<std::uint16_t>(value);
  std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  Write(b, 2);
}

void CPFileWriter::WriteByte(std::uint8_t value) { Write(&value, 1); }

void CPFileWriter::WriteFloat(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteUInt(bits);
}

void CPFileWriter::WriteString(const std::string &value) {
  WriteInt(static_cast<std::int32_t>(value.size()));
  Write(value.data(), value.size());
}

namespace {

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A writer holds an exclusive lock on its temporary file from creation to
// rename, and the lock ends with the process; a temporary of the target that
// can be locked was left behind by a writer that died, and goes.
void RemoveStaleTemporaries(const std::string &target) {
  std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + CPFileWriter::kTemporaryMark;
  DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return;
  std::vector<std::string> stale;
  while (struct dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      stale.push_back(folder + name);
  }
  ::closedir(dir);
  for (const std::string &path : stale) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat opened, named;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

// A locked temporary file beside the target; -1 when none can be made.
int MakeTemporary(const std::string &target, std::string &temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = target + CPFileWriter::kTemporaryMark + "XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
      return -1;
    // Between mkstemp and the lock a cleaner may take the file for stale;
    // then it is gone from its name and another is made.
    struct stat opened, named;
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
        SameFile(opened, named))
      return fd;
    ::close(fd);
  }
  return -1;
}

} // namespace

HRESULT CPFileWriter::Save() const {
  const std::string target = ResolvePathForWrite(path_);
  RemoveStaleTemporaries(target);
  std::string temp;
  int fd = MakeTemporary(target, temp);
  if (fd < 0)
    return E_FAIL;
  // mkstemp makes the file private; give it the usual mode for new files.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  // Scramble a copy: the buffer stays as written, so saving twice gives the
  // same file.
  std::vector<std::uint8_t> scrambledCopy;
  const std::uint8_t *data = buffer_.data();
  if (scrambled_) {
    scrambledCopy = buffer_;
    Scramble(scrambledCopy.data(), scrambledCopy.size());
    data = scrambledCopy.data();
  }
  std::size_t done = 0;
  bool ok = true;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd, data + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // Renamed while still locked, so no cleaner takes it for stale.
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok)
    ::unlink(temp.c_str());
  ::close(fd);
  return ok ? S_OK : E_FAIL;
}
