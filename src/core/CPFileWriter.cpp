#include "core/CPFileWriter.h"

#include "core/CPPath.h"
#include "core/CPScrambler.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

HRESULT CPFileWriter::Save() const {
  const std::string target = ResolvePathForWrite(path_);
  std::string temp = target + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());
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
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok)
    ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return E_FAIL;
  }
  return S_OK;
}
