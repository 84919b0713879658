#pragma once

#include "core/CPResult.h"
#include "core/CPTaskBase.h"

#include <memory>
#include <string>

class PAudioStream;

// The music player: one piece from "Data\Music" at a time, any format FFmpeg
// reads, streamed to the output device.
class PMusic : public CPTaskBase {
public:
  PMusic();
  ~PMusic() override;

  std::uint32_t GetMemorySize() const override { return sizeof(PMusic); }
  std::string GetTypeName() const override { return "PMusic"; }
  int GetType() const override { return type; }

  static PMusic *Instance() { return instance_; }

  // Replaces the current piece with "Data\Music\" + fileName and plays it;
  // with loop it starts again at its end. A file that cannot be played leaves
  // the player without music (E_FAIL, and the file named in the log).
  HRESULT Play(const std::string &fileName, bool loop);

  // Runs the current piece (from the start when it had been stopped).
  bool Start() override;
  // Halts the current piece; the next Start plays it from the beginning.
  void Stop() override;
  void Update() override {}

  // Holds the piece where it is (the game out of focus); Resume goes on from
  // there. A new piece or Stop ends the pause.
  void Pause();
  void Resume();
  bool IsPaused() const;

  void SetVolume(float volume);
  float GetVolume() const { return volume_; }
  const std::string &GetFileName() const { return fileName_; }
  bool GetLoop() const { return loop_; }
  // A piece is loaded and has not played to its end.
  bool IsPlaying() const;

private:
  void ReleaseStream();

  static PMusic *instance_;
  std::unique_ptr<PAudioStream> stream_;
  bool loop_ = false;
  std::string fileName_;
  bool playing_ = false;
  float volume_ = 0.0f;
};
