/*
 * Loads one WAVE file into a platform audio buffer and plays it, with a shared effects volume and
 * a list of successfully created sounds. The constructor reads and decodes the file, creates a
 * buffer and fills it through Refill. Only then does it mark the sound created and add it to the
 * list. Play, Stop, Rewind and SetFrequencyScale fail with E_FAIL until that flag is set, and 3-D
 * parameters live in params_ and reach the buffer as one block through Set3DParams.
 */
#include "Sound/CNSound.h"

#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "platform/audio/PWaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::vector<CNSound *> &SoundList() {
  static std::vector<CNSound *> list;
  return list;
}

float g_effectsVolume = 0.0f;

// The smallest buffer a sound gets, even for a file without samples.
constexpr std::size_t kMinBufferBytes = 4;

} // namespace

// Values are clamped to 0..1 first; for example 0.5 gives -7000 * 0.0625 = -437.5, truncated to
// -437.
int VolumeToMillibels(float volume) {
  double v = std::clamp(static_cast<double>(volume), 0.0, 1.0);
  return static_cast<int>(-7000.0 * std::pow(1.0 - v, 4.0));
}

float VolumeToGain(float volume) { return GainFromMillibels(VolumeToMillibels(volume)); }

const std::vector<CNSound *> &CNSound::List() { return SoundList(); }
float CNSound::GetEffectsVolume() { return g_effectsVolume; }
void CNSound::SetEffectsVolume(float volume) { g_effectsVolume = volume; }

CNSound::CNSound(const std::string &path, int mode) : mode_(mode), path_(path) {
  CPFileReader file(path, false);
  if (FAILED(file.Load())) {
    GetLog().Print(0, "Sound: %s cannot be read\n", path.c_str());
    return;
  }
  std::string error;
  reader_ = PWaveFile::Open(std::string(reinterpret_cast<const char *>(file.Data()), file.Size()),
                            error);
  if (!reader_) {
    GetLog().Print(0, "Sound: %s is not a playable WAVE file: %s\n", path.c_str(), error.c_str());
    return;
  }
  dataSize_ = reader_->GetDataSize();
  buffer_ = PAudioBuffer::Create(reader_->GetFormat(), mode_ == k3D);
  if (!buffer_) {
    GetLog().Print(0, "Sound: no buffer for %s\n", path.c_str());
    DXERROR(E_FAIL);
    return;
  }
  std::size_t block = static_cast<std::size_t>(reader_->GetFormat().BlockAlign());
  std::size_t bytes = std::max(dataSize_, kMinBufferBytes);
  // Rounds the buffer up to whole sample frames: 10 data bytes with a block of 4 give (10 + 3) / 4
  // * 4 = 12 bytes, and an empty file still gets 4.
  samples_.resize((bytes + block - 1) / block * block);
  Refill(false);
  buffer_->Rewind();
  // A 3-D sound sends its default position, velocity and distances to the buffer right away.
  if (mode_ == k3D) {
    params_.mode = 0;
    Set3DParams(params_);
  }
  SoundList().push_back(this);
  created_ = true;
  // Uses the shared effects volume, which is 0, that is -7000, until SetEffectsVolume is first
  // called.
  ApplyVolume();
}

CNSound::~CNSound() {
  auto &list = SoundList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::uint32_t CNSound::GetMemorySize() const {
  return static_cast<std::uint32_t>(sizeof(CNSound) + samples_.size());
}

const PAudioFormat *CNSound::GetFormat() const {
  return reader_ ? &reader_->GetFormat() : nullptr;
}

HRESULT CNSound::Refill(bool loop) {
  if (!buffer_ || !reader_)
    return E_FAIL;
  // Silence is the midpoint 128 for unsigned 8-bit samples and 0 for wider ones.
  const std::uint8_t silence = reader_->GetFormat().bitsPerSample == 8 ? 128 : 0;
  reader_->Reset();
  std::size_t filled = reader_->Read(samples_.data(), samples_.size());
  // A read that returns nothing ends the loop, so an empty file cannot spin forever.
  if (filled > 0 && loop) {
    while (filled < samples_.size()) {
      reader_->Reset();
      std::size_t n = reader_->Read(samples_.data() + filled, samples_.size() - filled);
      if (n == 0)
        break;
      filled += n;
    }
  }
  std::memset(samples_.data() + filled, silence, samples_.size() - filled);
  if (!buffer_->Upload(samples_.data(), samples_.size())) {
    DXERROR(E_FAIL);
    return E_FAIL;
  }
  frequency_ = buffer_->GetFrequency();
  return S_OK;
}

HRESULT CNSound::Play(std::uint32_t /*priority*/, std::uint32_t flags) {
  if (!created_)
    return E_FAIL;
  // Restores the base frequency, undoing any earlier SetFrequencyScale; a failure here is logged
  // but playback still starts, and the priority argument is ignored.
  if (!buffer_->SetFrequency(frequency_))
    DXERROR(DSERR_INVALIDPARAM);
  if (!buffer_->Play((flags & kLooping) != 0)) {
    DXERROR(E_FAIL);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CNSound::Stop() {
  if (!created_)
    return E_FAIL;
  buffer_->Stop();
  return S_OK;
}

HRESULT CNSound::Rewind() {
  if (!created_)
    return E_FAIL;
  buffer_->Rewind();
  return S_OK;
}

bool CNSound::IsPlaying() const { return created_ && buffer_->IsPlaying(); }

HRESULT CNSound::SetFrequencyScale(float factor) {
  if (!created_)
    return E_FAIL;
  // The scaled rate is truncated: 22050 Hz times 1.5 gives 33075.
  if (!buffer_->SetFrequency(static_cast<int>(frequency_ * factor))) {
    DXERROR(DSERR_INVALIDPARAM);
    return DSERR_INVALIDPARAM;
  }
  return S_OK;
}

void CNSound::ApplyVolume() { SetVolume(g_effectsVolume); }

void CNSound::SetVolume(float volume) {
  if (buffer_)
    buffer_->SetGain(VolumeToGain(volume));
}

bool CNSound::Get3DParams(CNSound3DParams &params) const {
  if (!buffer_ || mode_ != k3D)
    return false;
  params = params_;
  return true;
}

bool CNSound::Set3DParams(const CNSound3DParams &params) {
  if (!buffer_ || mode_ != k3D)
    return false;
  params_ = params;
  buffer_->SetPosition(params_.position);
  buffer_->SetVelocity(params_.velocity);
  buffer_->SetDistances(params_.minDistance, params_.maxDistance);
  return true;
}
