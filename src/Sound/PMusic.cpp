/*
 * Plays one piece of music at a time as a stream on the current audio device, and the newest
 * player becomes the instance. Play replaces the stream and starts it, while Stop keeps the stream
 * so Start can run it again. The volume is remembered and reapplied to each new stream.
 */
#include "Sound/PMusic.h"

#include "Sound/CNSound.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPSettings.h"
#include "platform/audio/PAudioDevice.h"
#include "platform/audio/PAudioStream.h"
#include "platform/audio/PMediaAudio.h"

PMusic *PMusic::instance_ = nullptr;

PMusic::PMusic() {
  instance_ = this;
  volume_ = g_musicVolume;
}

PMusic::~PMusic() {
  ReleaseStream();
  if (instance_ == this)
    instance_ = nullptr;
}

void PMusic::ReleaseStream() {
  stream_.reset();
  playing_ = false;
}

HRESULT PMusic::Play(const std::string &fileName, bool loop) {
  // The old piece is released first, so a failed Play leaves no music, while the file name and
  // loop flag are still recorded.
  ReleaseStream();
  fileName_ = fileName;
  loop_ = loop;
  PAudioDevice *device = PAudioDevice::Current();
  if (!device) {
    GetLog().Print(0, "Music: no sound device for %s\n", fileName.c_str());
    return E_FAIL;
  }
  std::string path = ResolvePath("Data\\Music\\" + fileName);
  stream_ = PAudioStream::Create(OpenMediaAudio(path, device->GetFrequency()));
  if (!stream_) {
    DXERROR(E_FAIL);
    return E_FAIL;
  }
  stream_->SetLoop(loop_);
  playing_ = true;
  // The gain is set before the stream starts.
  SetVolume(volume_);
  stream_->Play();
  return S_OK;
}

bool PMusic::Start() {
  bool started = CPTaskBase::Start();
  if (stream_) {
    stream_->Play();
    playing_ = true;
  }
  return started;
}

void PMusic::Stop() {
  if (stream_)
    stream_->Stop();
  playing_ = false;
  CPTaskBase::Stop();
}

void PMusic::SetVolume(float volume) {
  volume_ = volume;
  if (stream_)
    stream_->SetGain(VolumeToGain(volume));
}

bool PMusic::IsPlaying() const { return playing_ && stream_ && stream_->IsPlaying(); }

void PMusic::Pause() {
  if (stream_ && playing_)
    stream_->Pause();
}

void PMusic::Resume() {
  if (stream_)
    stream_->Resume();
}

bool PMusic::IsPaused() const { return stream_ && stream_->IsPaused(); }
