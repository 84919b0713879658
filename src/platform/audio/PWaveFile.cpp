/*
 * Decodes a WAVE file held entirely in a string, using libsndfile's virtual I/O. The templated
 * callbacks read, seek and report size over the Memory struct, so libsndfile never touches the
 * file system. Open checks the container, channel count, rate and decoded size, then fills in the
 * format. Read hands out whole frames: 8-bit PCM as the raw stored bytes and everything else as
 * 16-bit samples. position_ counts the decoded bytes handed out against dataSize_.
 */
#include "platform/audio/PWaveFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Decoded sound larger than this is refused rather than allocated.
constexpr std::size_t kMaxDataSize = std::size_t(256) << 20;

template <class M> sf_count_t Length(void *user) {
  return static_cast<sf_count_t>(static_cast<M *>(user)->bytes.size());
}

template <class M> sf_count_t Seek(sf_count_t offset, int whence, void *user) {
  auto *m = static_cast<M *>(user);
  long long size = static_cast<long long>(m->bytes.size());
  // whence picks the base: the current position, the end of the data, or 0 for SEEK_SET.
  long long base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? size : 0;
  long long target = base + offset;
  // Targets beyond either end fail and leave the position unchanged; seeking exactly to the end is
  // allowed.
  if (target < 0 || target > size)
    return -1;
  m->position = target;
  return m->position;
}

template <class M> sf_count_t ReadBytes(void *out, sf_count_t count, void *user) {
  auto *m = static_cast<M *>(user);
  long long left = static_cast<long long>(m->bytes.size()) - m->position;
  // Clamped to what is left, so a read at or past the end copies nothing and returns 0.
  long long n = std::max<long long>(0, std::min<long long>(count, left));
  if (n > 0)
    std::memcpy(out, m->bytes.data() + m->position, static_cast<std::size_t>(n));
  m->position += n;
  return n;
}

// The file is opened only for reading, so writes report zero bytes.
sf_count_t NoWrite(const void *, sf_count_t, void *) { return 0; }

template <class M> sf_count_t Tell(void *user) { return static_cast<M *>(user)->position; }

} // namespace

std::unique_ptr<PWaveFile> PWaveFile::Open(std::string bytes, std::string &error) {
  std::unique_ptr<PWaveFile> w(new PWaveFile);
  w->memory_.bytes = std::move(bytes);
  using M = decltype(w->memory_);
  // Built once and shared; each call passes its own Memory as the user pointer, so the table holds
  // no per-file state.
  static SF_VIRTUAL_IO io = {Length<M>, Seek<M>, ReadBytes<M>, NoWrite, Tell<M>};
  SF_INFO info{};
  SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &w->memory_);
  if (!file) {
    // No SNDFILE exists at this point, so the error is fetched with a null handle.
    error = sf_strerror(nullptr);
    return nullptr;
  }
  // Stored before the checks below so that a rejected file is still closed by the destructor when
  // the null return drops w.
  w->file_ = file;
  int major = info.format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
    error = "not a RIFF WAVE file";
    return nullptr;
  }
  if (info.channels < 1 || info.channels > 2) {
    error = "only mono and stereo sounds are played";
    return nullptr;
  }
  if (info.samplerate <= 0 || info.frames < 0) {
    error = "no sample rate";
    return nullptr;
  }
  // WAVE stores 8-bit PCM unsigned; reading it raw keeps those bytes as stored instead of
  // converting them to 16-bit.
  w->raw8_ = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8;
  w->format_.channels = info.channels;
  w->format_.bitsPerSample = w->raw8_ ? 8 : 16;
  w->format_.frequency = info.samplerate;
  std::size_t block = static_cast<std::size_t>(w->format_.BlockAlign());
  // Compares frames against the cap divided by the frame size, so the multiplication below cannot
  // overflow and stays within 256 MiB.
  if (static_cast<unsigned long long>(info.frames) > kMaxDataSize / block) {
    error = "the sound is too long";
    return nullptr;
  }
  w->dataSize_ = static_cast<std::size_t>(info.frames) * block;
  return w;
}

PWaveFile::~PWaveFile() {
  if (file_)
    sf_close(static_cast<SNDFILE *>(file_));
}

std::size_t PWaveFile::Read(void *out, std::size_t bytes) {
  std::size_t block = static_cast<std::size_t>(format_.BlockAlign());
  // Whole frames only: with a 4-byte frame, a request for 10 bytes reads 2 frames, which is 8
  // bytes, and a request smaller than one frame returns 0.
  std::size_t frames = std::min(bytes, dataSize_ - position_) / block;
  if (frames == 0)
    return 0;
  auto *file = static_cast<SNDFILE *>(file_);
  // The raw path reads bytes and divides back to frames, so both paths yield a frame count.
  sf_count_t got = raw8_ ? sf_read_raw(file, out, static_cast<sf_count_t>(frames * block)) /
                               static_cast<sf_count_t>(block)
                         : sf_readf_short(file, static_cast<short *>(out),
                                          static_cast<sf_count_t>(frames));
  if (got <= 0)
    return 0;
  std::size_t n = static_cast<std::size_t>(got) * block;
  position_ += n;
  return n;
}

bool PWaveFile::Reset() {
  // position_ is reset even when the seek fails.
  position_ = 0;
  return sf_seek(static_cast<SNDFILE *>(file_), 0, SEEK_SET) == 0;
}
