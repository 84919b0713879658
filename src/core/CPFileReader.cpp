/*
 * Loads a whole file into memory, first from disk and otherwise from the packages, then serves it
 * through little-endian reads that advance a cursor. Disk lookup uses the path as given, through
 * ResolvePath, and package lookup uses the lowercase copy. Load must run before any read, and
 * reads past the end return zeros rather than failing.
 */
#include "core/CPFileReader.h"

#include "core/CPLog.h"
#include "core/CPPackage.h"
#include "core/CPPath.h"
#include "core/CPScrambler.h"
#include "core/CPStringUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

CPFileReader::CPFileReader(const std::string &path, bool scrambled)
    : originalPath_(path), path_(Lowered(path)), scrambled_(scrambled) {}

int OpenRegularFile(const std::string &path, std::string &why) {
  why.clear();
  // O_NONBLOCK keeps the open from waiting on a FIFO or device; it is cleared once the target is
  // known to be a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // A missing file leaves why empty, which Load takes as a silent miss.
    if (errno != ENOENT && errno != ENOTDIR)
      why = std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

namespace {

// Reads to the end of the file, whatever size it claimed when opened.
bool ReadAll(int fd, std::string &image, std::string &why) {
  struct stat st;
  std::size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  try {
    image.resize(expected > 0 ? expected : 4096);
    std::size_t done = 0;
    for (;;) {
      // Grows by half plus 4096 when full, since the fstat size may be stale: a file reporting 0
      // starts at 4096 and grows to 10240.
      if (done == image.size())
        image.resize(image.size() + image.size() / 2 + 4096);
      ssize_t n = ::read(fd, image.data() + done, image.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0) {
        why = std::strerror(errno);
        image.clear();
        return false;
      }
      if (n == 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    image.resize(done);
  } catch (const std::bad_alloc &) {
    image.clear();
    image.shrink_to_fit();
    why = "not enough memory to read it";
    return false;
  }
  return true;
}

} // namespace

HRESULT CPFileReader::Load() {
  // Cleared first so a failed load leaves an empty image and later reads return zeros.
  image_.clear();
  cursor_ = 0;
  const std::string real = ResolvePath(originalPath_);
  std::string why;
  int fd = OpenRegularFile(real, why);
  if (fd < 0) {
    if (!why.empty())
      GetLog().Print(0, "%s: %s; taken as missing\n", real.c_str(), why.c_str());
    // Package indexes use backslashes or slashes as the package was built;
    // try the path as given first, then with forward slashes.
    if (LoadFromPackages(path_, image_))
      return S_OK;
    std::string slashed = path_;
    for (char &c : slashed)
      if (c == '\\')
        c = '/';
    if (slashed != path_ && LoadFromPackages(slashed, image_))
      return S_OK;
    return E_FAIL;
  }
  bool ok = ReadAll(fd, image_, why);
  ::close(fd);
  if (!ok) {
    GetLog().Print(0, "%s: cannot be read: %s\n", real.c_str(), why.c_str());
    return E_FAIL;
  }
  // Only data read from disk is unscrambled here.
  if (scrambled_)
    Unscramble(reinterpret_cast<std::uint8_t *>(image_.data()), image_.size());
  return S_OK;
}

std::size_t CPFileReader::ReadBytes(void *destination, std::size_t n) {
  std::size_t available = Remaining();
  std::size_t take = n < available ? n : available;
  if (take > 0)
    std::memcpy(destination, image_.data() + cursor_, take);
  // Short reads are zero-filled: with 3 bytes left, a 4-byte read copies them, zeroes the fourth
  // and returns 3.
  if (take < n)
    std::memset(static_cast<char *>(destination) + take, 0, n - take);
  cursor_ += take;
  return take;
}

namespace {
// The first byte is least significant: bytes 0x01, 0x02 give 0x0201, that is 513.
template <class T> T LoadLE(const std::uint8_t *b) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return static_cast<T>(v);
}
} // namespace

std::int32_t CPFileReader::ReadInt() { return static_cast<std::int32_t>(ReadUInt()); }

std::uint32_t CPFileReader::ReadUInt() {
  std::uint8_t b[4];
  ReadBytes(b, 4);
  return LoadLE<std::uint32_t>(b);
}

std::int16_t CPFileReader::ReadShort() { return static_cast<std::int16_t>(ReadWord()); }

std::uint16_t CPFileReader::ReadWord() {
  std::uint8_t b[2];
  ReadBytes(b, 2);
  return LoadLE<std::uint16_t>(b);
}

std::uint8_t CPFileReader::ReadByte() {
  std::uint8_t b;
  ReadBytes(&b, 1);
  return b;
}

float CPFileReader::ReadFloat() {
  std::uint32_t bits = ReadUInt();
  // Reinterprets the 32 stored bits as a float.
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string CPFileReader::ReadString() {
  std::int32_t n = ReadInt();
  // A length of zero or less yields an empty string after reading only the 4-byte prefix.
  if (n <= 0)
    return {};
  std::size_t take = static_cast<std::size_t>(n);
  if (take > Remaining())
    take = Remaining();
  const char *start = image_.data() + cursor_;
  cursor_ += take;
  // The text stops at the first NUL but the cursor moves past the whole field: length 6 over
  // "abc", a NUL, then "xy" gives "abc" and advances 6.
  const void *nul = std::memchr(start, '\0', take);
  return std::string(start, nul ? static_cast<const char *>(nul) - start : take);
}
