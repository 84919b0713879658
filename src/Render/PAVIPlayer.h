#pragma once

#include "core/CPTaskBase.h"

#include <cstdint>
#include <memory>
#include <string>

class CPTexture;
class PAudioStream;
class PGfxTexture;
class PVideoDecoder;

// Where a video would sit, letterboxed, in the main window.
struct PVideoRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Plays a video of "Data\Video" into the texture that materials name
// "video", frame by frame, with its sound. A task at priority 400 while the
// video runs.
class PAVIPlayer : public CPTaskBase {
public:
  PAVIPlayer();
  ~PAVIPlayer() override;

  std::uint32_t GetMemorySize() const override { return sizeof(PAVIPlayer); }
  std::string GetTypeName() const override { return typeName_; }
  int GetType() const override { return type; }

  static PAVIPlayer *Instance() { return instance_; }

  // A fresh start: drops the file and sound of the last play.
  bool Initialise();
  void ReleaseAll();
  // Prepares "Data\Video\" + name: decoder, texture (kept when its size and
  // colour depth still fit), sound unless noSound, and publishes the
  // texture. False, with the file named in the log, when any step fails;
  // the texture entry is then left as it was.
  bool Play(const std::string &name, bool noSound);
  // Play, and while the video runs the frame shows it over everything else,
  // letterboxed on black (the intro, a cut scene).
  bool PlayFullScreen(const std::string &name, bool noSound);

  // Puts the prepared player on the kernel's task list at priority 400; one
  // stopped but still listed runs again in place. False without a kernel.
  bool RunOnKernel();
  // Runs the prepared video from its first frame.
  bool Start() override;
  // Shows the frames that are due after the kernel's frame time; at the end
  // plays again when looping, else sets the end flag and stops.
  void Update() override;
  void Stop() override;

  // Advances the video by `seconds` at once (Update uses the frame time).
  void Advance(double seconds);

  void SetLoop(bool loop) { loop_ = loop; }
  bool GetLoop() const { return loop_; }
  bool IsEnded() const { return ended_; }
  bool HasSound() const { return sound_ != nullptr; }
  int GetVideoWidth() const { return videoWidth_; }
  int GetVideoHeight() const { return videoHeight_; }
  int GetTextureWidth() const { return textureWidth_; }
  int GetTextureHeight() const { return textureHeight_; }
  int GetTextureDepth() const { return textureDepth_; }
  const PVideoRect &GetDestRect() const { return dest_; }
  // Whether the frame shows this video over the whole window now.
  bool IsShownFullScreen() const;
  // The destination rectangle, recomputed when the window is no longer the
  // size it had at Play.
  const PVideoRect &DestRectFor(int windowWidth, int windowHeight);
  // The texture the frames go into (null before the first successful Play).
  PGfxTexture *GetTexture() const;
  // Frames copied into the texture since play started.
  std::int64_t FramesShown() const { return framesShown_; }

protected:
  PAVIPlayer(const char *entry, const char *published, const char *typeName);

private:
  void BeginPlayback();
  bool ShowFrame();
  void Finish(const char *why);

  static PAVIPlayer *instance_;
  std::string entry_, publishedName_, typeName_;
  std::string path_;
  std::unique_ptr<PVideoDecoder> decoder_;
  std::unique_ptr<PAudioStream> sound_;
  CPTexture *entryTexture_ = nullptr;
  PGfxTexture *texture_ = nullptr; // owned by the published entry
  int videoWidth_ = 0, videoHeight_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0, textureDepth_ = 0;
  bool ended_ = false;
  bool loop_ = false;
  bool noSound_ = false;
  PVideoRect dest_;
  int windowWidth_ = 0, windowHeight_ = 0;
  bool fullScreen_ = false;
  double clock_ = 0.0;
  double pendingTime_ = 0.0;
  bool pending_ = false;
  bool fresh_ = false; // the decoder has not been played from yet
  bool atEnd_ = false;  // the decoder ended; the last frame is still up
  double lastTime_ = 0.0;
  std::int64_t framesShown_ = 0;
};

// The second player: the texture "video1", always with sound.
class PAVIPlayer1 : public PAVIPlayer {
public:
  PAVIPlayer1();
  ~PAVIPlayer1() override;

  std::uint32_t GetMemorySize() const override { return sizeof(PAVIPlayer1); }
  static PAVIPlayer1 *Instance() { return instance1_; }

  bool Play(const std::string &name) { return PAVIPlayer::Play(name, false); }

private:
  static PAVIPlayer1 *instance1_;
};

// The smallest power of two strictly above n, 2 below 2: texture sides for
// a video of n pixels.
int VideoTextureSide(int n);

// Letterboxes a video into a window of that size, keeping its aspect.
PVideoRect VideoDestRect(int windowWidth, int windowHeight, int videoWidth, int videoHeight);

// Registers the "Video" script family.
void RegisterVideoFunctions();
