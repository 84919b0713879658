#include "core/CPFileReader.h"

#include "core/CPPackage.h"
#include "core/CPPath.h"
#include "core/CPScrambler.h"
#include "core/CPStringUtils.h"

#include <cstdio>
#include <cstring>

CPFileReader::CPFileReader(const std::string &path, bool scrambled)
    : originalPath_(path), path_(Lowered(path)), scrambled_(scrambled) {}

HRESULT CPFileReader::Load() {
  image_.clear();
  cursor_ = 0;
  std::FILE *f = std::fopen(ResolvePath(originalPath_).c_str(), "rb");
  if (!f) {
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
  HRESULT result = E_FAIL;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      image_.resize(static_cast<std::size_t>(size));
      if (std::fread(image_.data(), 1, image_.size(), f) == image_.size()) {
        if (scrambled_)
          Unscramble(reinterpret_cast<std::uint8_t *>(image_.data()), image_.size());
        result = S_OK;
      } else {
        image_.clear();
      }
    }
  }
  std::fclose(f);
  return result;
}

std::size_t CPFileReader::ReadBytes(void *destination, std::size_t n) {
  std::size_t available = Remaining();
  std::size_t take = n < available ? n : available;
  if (take > 0)
    std::memcpy(destination, image_.data() + cursor_, take);
  if (take < n)
    std::memset(static_cast<char *>(destination) + take, 0, n - take);
  cursor_ += take;
  return take;
}

namespace {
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
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string CPFileReader::ReadString() {
  std::int32_t n = ReadInt();
  if (n <= 0)
    return {};
  std::size_t take = static_cast<std::size_t>(n);
  if (take > Remaining())
    take = Remaining();
  const char *start = image_.data() + cursor_;
  cursor_ += take;
  const void *nul = std::memchr(start, '\0', take);
  return std::string(start, nul ? static_cast<const char *>(nul) - start : take);
}
