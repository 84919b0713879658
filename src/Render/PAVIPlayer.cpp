/*
 * Plays a video file from Data\Video into a reserved texture of the texture manager, "video" for
 * the first player and "video1" for the second, running as a kernel task. Play opens the decoder,
 * works out the letterboxed rect, and makes or reuses the texture and an optional sound stream.
 * Start runs BeginPlayback, and each Update hands the frame time to Advance, which shows frames as
 * they fall due, loops or ends. Finish logs a reason and stops the task.
 */
#include "Render/PAVIPlayer.h"

#include "Render/CPTextureManager.h"
#include "Render/PRender.h"
#include "Sound/CNSound.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPSettings.h"
#include "platform/audio/PAudioDevice.h"
#include "platform/audio/PAudioStream.h"
#include "platform/audio/PMediaAudio.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/video/PVideoDecoder.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames one update may decode to catch up after a long frame.
constexpr int kMaxFramesPerUpdate = 256;
// Frame times are sums of float steps; a frame due within this is due.
constexpr double kDueSlack = 1e-6;

} // namespace

PAVIPlayer *PAVIPlayer::instance_ = nullptr;
PAVIPlayer1 *PAVIPlayer1::instance1_ = nullptr;

// Returns the smallest power of two strictly above n, at least 2: 640 gives 1024, 512 also gives
// 1024, and 0 gives 2.
int VideoTextureSide(int n) {
  int side = 2;
  while (side <= n)
    side *= 2;
  return side;
}

// Scales the video to fit both sides and centres it: a 640 x 480 video in a 1280 x 720 window
// scales by 1.5 to 960 x 720, at left 160 and top 0. A video without a positive size gives the
// default rect.
PVideoRect VideoDestRect(int windowWidth, int windowHeight, int videoWidth, int videoHeight) {
  PVideoRect r;
  if (videoWidth <= 0 || videoHeight <= 0)
    return r;
  double s = std::min(static_cast<double>(windowWidth) / videoWidth, static_cast<double>(windowHeight) / videoHeight);
  auto w = static_cast<std::int32_t>(std::lround(videoWidth * s));
  auto h = static_cast<std::int32_t>(std::lround(videoHeight * s));
  r.left = (windowWidth - w) / 2;
  r.top = (windowHeight - h) / 2;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

PAVIPlayer::PAVIPlayer() : PAVIPlayer("video", "VIDEO", "PAVIPlayer") { instance_ = this; }

PAVIPlayer::PAVIPlayer(const char *entry, const char *published, const char *typeName)
    : entry_(entry), publishedName_(published), typeName_(typeName) {
  priority = 400;
}

PAVIPlayer::~PAVIPlayer() {
  ReleaseAll();
  if (instance_ == this)
    instance_ = nullptr;
}

PAVIPlayer1::PAVIPlayer1() : PAVIPlayer("video1", "VIDEO1", "PAVIPlayer1") { instance1_ = this; }

PAVIPlayer1::~PAVIPlayer1() {
  if (instance1_ == this)
    instance1_ = nullptr;
}

// The texture and entry are kept, so the next Play can reuse a texture of the same size.
void PAVIPlayer::ReleaseAll() {
  sound_.reset();
  decoder_.reset();
  pending_ = false;
  atEnd_ = false;
}

bool PAVIPlayer::Initialise() {
  ReleaseAll();
  return true;
}

// If the entry was given another texture through Set2D, the stored pointer no longer matches and
// null is returned.
PGfxTexture *PAVIPlayer::GetTexture() const {
  // The entry owns the texture; it may have been destroyed with the manager.
  if (!entryTexture_ || !CPManagedObject::IsLive(entryTexture_) || entryTexture_->Get2D() != texture_)
    return nullptr;
  return texture_;
}

bool PAVIPlayer::PlayFullScreen(const std::string &name, bool noSound) {
  if (!Play(name, noSound))
    return false;
  fullScreen_ = true;
  return true;
}

bool PAVIPlayer::IsShownFullScreen() const { return fullScreen_ && IsRunning() && GetTexture(); }

// The rect is recomputed only when the window size changes, using the size of the video last
// played.
const PVideoRect &PAVIPlayer::DestRectFor(int windowWidth, int windowHeight) {
  if (windowWidth != windowWidth_ || windowHeight != windowHeight_) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    dest_ = VideoDestRect(windowWidth, windowHeight, videoWidth_, videoHeight_);
  }
  return dest_;
}

// Initialise drops the previous video first, so a failed Play leaves none. The new decoder and
// sound are stored only after every check has passed.
bool PAVIPlayer::Play(const std::string &name, bool noSound) {
  noSound_ = noSound;
  fullScreen_ = false;
  Initialise();
  const std::string gamePath = "Data\\Video\\" + name;
  PRender *render = PRender::Instance();
  PGfxDevice *device = render ? render->GetDevice() : nullptr;
  CPTextureManager *textures = CPTextureManager::Instance();
  CPTexture *entry = textures ? textures->FindTexture(entry_) : nullptr;
  if (!device || !entry) {
    GetLog().Print(0, "Video %s: no graphics device or texture \"%s\" to play into\n", gamePath.c_str(),
                   entry_.c_str());
    return false;
  }

  path_ = ResolvePath(gamePath);
  std::string why;
  std::unique_ptr<PVideoDecoder> decoder = PVideoDecoder::Open(path_, why);
  if (!decoder) {
    GetLog().Print(0, "Video %s %s\n", gamePath.c_str(), why.c_str());
    return false;
  }
  videoWidth_ = decoder->GetWidth();
  videoHeight_ = decoder->GetHeight();
  windowWidth_ = static_cast<int>(device->BackBufferWidth());
  windowHeight_ = static_cast<int>(device->BackBufferHeight());
  dest_ = VideoDestRect(windowWidth_, windowHeight_, videoWidth_, videoHeight_);

  // A 640 x 480 video needs a 1024 x 512 texture, which is rebuilt only when the size or screen
  // depth differs or the old texture is gone.
  const int width = VideoTextureSide(videoWidth_), height = VideoTextureSide(videoHeight_);
  std::unique_ptr<PGfxTexture> created;
  if (!(GetTexture() && textureDepth_ == g_screenBPP && textureWidth_ == width && textureHeight_ == height)) {
    const PGfxFormat format = g_screenBPP == 32 ? PGfxFormat::X8R8G8B8 : PGfxFormat::R5G6B5;
    HRESULT hr = device->CreateTexture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1, 0,
                                       format, &created);
    if (FAILED(hr)) {
      DXERROR(hr);
      GetLog().Print(0, "Video %s: no %d x %d texture\n", gamePath.c_str(), width, height);
      return false;
    }
  }

  std::unique_ptr<PAudioStream> sound;
  PAudioDevice *audio = PAudioDevice::Current();
  if (!noSound_ && audio && decoder->HasSound()) {
    // A video whose sound cannot be played still shows its pictures.
    sound = PAudioStream::Create(OpenMediaAudio(path_, audio->GetFrequency()));
    if (sound)
      sound->SetGain(VolumeToGain(g_soundVolume));
  }

  decoder_ = std::move(decoder);
  sound_ = std::move(sound);
  // Marks the decoder as just opened so that BeginPlayback does not rewind it.
  fresh_ = true;
  atEnd_ = false;
  ended_ = false;
  if (created) {
    texture_ = created.get();
    entry->Set2D(std::move(created));
    textureWidth_ = width;
    textureHeight_ = height;
    textureDepth_ = g_screenBPP;
  }
  entryTexture_ = entry;
  entry->SetName(publishedName_);
  // A player that is already running goes on with the new video.
  if (IsRunning())
    BeginPlayback();
  return true;
}

// If the player is already a kernel task it starts again; otherwise it joins the kernel. Without a
// kernel, nothing plays.
bool PAVIPlayer::RunOnKernel() {
  SetPriority(400);
  CPKernel *kernel = CPKernel::Instance();
  if (!kernel)
    return false;
  if (kernel->Contains(this))
    return Start();
  return kernel->AddTask(this);
}

// BeginPlayback comes after the base Start so that IsRunning holds and Advance can show the first
// frame.
bool PAVIPlayer::Start() {
  if (!CPTaskBase::Start())
    return false;
  BeginPlayback();
  return true;
}

void PAVIPlayer::Stop() {
  if (sound_)
    sound_->Stop();
  CPTaskBase::Stop();
}

void PAVIPlayer::BeginPlayback() {
  clock_ = 0.0;
  framesShown_ = 0;
  ended_ = false;
  if (decoder_ && !fresh_) {
    // Started again after an earlier play: from the first frame.
    pending_ = false;
    atEnd_ = false;
    decoder_->Rewind();
  }
  fresh_ = false;
  if (sound_) {
    sound_->Stop();
    sound_->Play();
  }
  // Shows any frame due at clock 0 right away, not at the next update.
  Advance(0.0);
}

void PAVIPlayer::Update() {
  CPKernel *kernel = CPKernel::Instance();
  Advance(kernel ? kernel->GetFrameTime() : 0.0);
}

void PAVIPlayer::Advance(double seconds) {
  if (!IsRunning())
    return;
  if (!decoder_) {
    Finish(nullptr);
    return;
  }
  if (seconds > 0.0)
    clock_ += seconds;
  const double frame = decoder_->GetFrameDuration();
  for (int step = 0; step < kMaxFramesPerUpdate; ++step) {
    if (!pending_) {
      double time = 0.0;
      // Once the end has been seen, the decoder is not asked again while the last frame is held.
      PVideoDecoder::Status status = atEnd_ ? PVideoDecoder::Status::End : decoder_->Next(&time);
      if (status == PVideoDecoder::Status::Damaged) {
        Finish("is damaged");
        return;
      }
      if (status == PVideoDecoder::Status::End) {
        // The last frame stays up for its time before the video ends.
        const double length = lastTime_ + frame;
        // With the last frame at 3.96 and 0.04 s frames, the video lasts 4.0, so at clock 3.99 it
        // waits.
        if (clock_ + kDueSlack < length) {
          atEnd_ = true;
          return;
        }
        atEnd_ = false;
        if (!loop_) {
          Finish(nullptr);
          return;
        }
        if (decoder_->FrameCount() == 0 || !decoder_->Rewind()) {
          Finish("cannot be played again from its start");
          return;
        }
        // When looping, the overshoot carries over: clock 4.01 becomes 0.01 after the rewind.
        clock_ -= length;
        if (sound_) {
          sound_->Stop();
          sound_->Play();
        }
        continue;
      }
      pending_ = true;
      pendingTime_ = time;
    }
    if (pendingTime_ > clock_ + kDueSlack)
      return;
    // A frame whose successor is due as well is skipped, not drawn.
    if (pendingTime_ + frame > clock_ + kDueSlack && !ShowFrame()) {
      Finish("cannot be copied into its texture");
      return;
    }
    lastTime_ = pendingTime_;
    pending_ = false;
  }
}

// The decoder writes in the layout of the texture's format. The texture is unlocked whether or not
// the copy worked, and only copied frames are counted.
bool PAVIPlayer::ShowFrame() {
  PGfxTexture *texture = GetTexture();
  if (!texture)
    return false;
  PGfxLockedRect rect;
  HRESULT hr = texture->LockRect(0, &rect, 0);
  if (FAILED(hr)) {
    DXERROR(hr);
    return false;
  }
  const PVideoDecoder::Pixels pixels =
      texture->Format() == PGfxFormat::R5G6B5 ? PVideoDecoder::Pixels::Rgb565 : PVideoDecoder::Pixels::Bgrx32;
  bool copied = decoder_->CopyFrame(static_cast<std::uint8_t *>(rect.bits), rect.pitch, pixels);
  texture->UnlockRect(0);
  if (copied)
    ++framesShown_;
  return copied;
}

// A null reason ends the video quietly, as at its natural end.
void PAVIPlayer::Finish(const char *why) {
  if (why)
    GetLog().Print(0, "Video %s %s; it stops\n", path_.c_str(), why);
  ended_ = true;
  Stop();
}
