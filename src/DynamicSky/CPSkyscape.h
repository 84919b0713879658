#pragma once

#include "DynamicSky/CPCloudGroup.h"
#include "DynamicSky/CPSkyFiles.h"
#include "DynamicSky/VertexObject.h"
#include "Render/PRender.h"
#include "core/CPManagedObject.h"

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A level's sky: colours, light and clouds over a cycle of keyframes (times
// of the day), and over them a cycle of weather phases, each bringing its
// group of clouds for a random time. Its lighting reaches the renderer
// through the hooks.
class CPSkyscape : public CPRenderSky, public CPManagedObject {
public:
  // Ambient and fog colours are 0 … 255, the light's colour 0 … 1.
  struct Hooks {
    std::function<void(float r, float g, float b)> setAmbient;
    std::function<void(float r, float g, float b)> setFogColor;
    std::function<void(const CPVector3 &direction, const float colour[4])> setLight;
  };

  static constexpr const char *kFolder = "Data\\Clouds\\";
  static constexpr const char *kLightEffect = "data/effects/skyscape_light.fx";

  CPSkyscape();
  ~CPSkyscape() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPSkyscape); }
  std::string GetTypeName() const override { return "CPSkyscape"; }

  // The renderer's sky factory.
  static std::unique_ptr<CPRenderSky> Create();
  // The hooks that act on the renderer (PRender::Instance when called).
  static Hooks RendererHooks();
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Draws come from rand()-like numbers 0 … 32767: a seeded generator, or a
  // source of the caller's.
  void SetSeed(unsigned seed);
  void SetRandom(std::function<int()> source) { random_ = std::move(source); }

  // "skyscape<level>.txt".
  bool Load(int level) override;
  // A skyscape file of Data\Clouds and the files it names. False when it
  // cannot be read; the sky then has no keyframes and draws nothing.
  bool Load(const std::string &fileName);
  void Update(float frameTime) override;
  void Draw(PRender &render) override;

  bool HasKeyframes() const { return !keyframes_.empty(); }
  float GetTimeScale() const { return timeScale_; }
  const std::vector<CPSkyKeyframe> &Keyframes() const { return keyframes_; }
  int GetKeyframeIndex() const { return keyframe_; }
  float GetKeyframeTime() const { return keyframeTime_; }
  // The interpolated keyframe values with the weather tint.
  const CPSkyKeyframe &GetState() const { return state_; }

  const std::vector<CPWeatherPhase> &Phases() const { return phases_; }
  int GetPhaseIndex() const { return phase_; }
  const CPWeatherPhase &GetPhase() const { return current_; }
  float GetPhaseTime() const { return phaseTime_; }
  float GetPhaseDuration() const { return phaseDuration_; }
  float GetWeatherIntensity() const { return intensity_; }
  bool IsRising() const { return rising_; }
  // A phase's duration, drawn as a new phase starts.
  float DrawDuration(const CPWeatherPhase &phase);

  CPCloudGroup *FindGroup(const std::string &name) const;
  const std::vector<CPCloudGroup *> &ActiveGroups() const { return active_; }
  const std::vector<CPCloudLayer> &Layers() const { return layers_; }

private:
  int Random();
  void SetKeyframe(int index);
  void Interpolate();
  void SendLighting();
  void ChoosePhase();
  void StartPhase(int index);
  void SwitchGroups(const std::string &name);
  void FadeClouds(float step);
  void DrawDome(const CPMatrix &viewProjection, const CPVector3 &eye);
  void DrawLayers(const CPMatrix &viewProjection, const CPVector3 &eye, const CPVector3 &right, const CPVector3 &up);
  void DrawClouds(const CPMatrix &viewProjection, const CPVector3 &eye, const CPVector3 &right, const CPVector3 &up);

  Hooks hooks_;
  std::minstd_rand engine_{1};
  std::function<int()> random_;

  float timeScale_ = 4.0f;
  std::vector<CPSkyKeyframe> keyframes_;
  int keyframe_ = 0;
  float keyframeTime_ = 0.0f;
  CPSkyKeyframe state_;
  bool lightingSent_ = false;
  CPVector3 sentAmbient_{0.0f}, sentFog_{0.0f}, sentDirection_{0.0f}, sentLight_{0.0f};

  std::vector<CPCloudLayer> layers_;
  std::map<std::string, std::unique_ptr<CPCloudGroup>> groups_;
  std::vector<CPWeatherPhase> phases_;
  int phase_ = 0;
  CPWeatherPhase current_;
  float phaseTime_ = 0.0f, phaseDuration_ = 0.0f;
  float intensity_ = 0.0f;
  bool rising_ = true;
  std::vector<CPCloudGroup *> active_;

  float domeRadius_ = 0.0f, domeHeight_ = 0.0f;
  int domeSegments_ = 0;
  CPVector3 domeCentre_{0.0f};
  VertexObject dome_, layerObject_, cloudObject_;
};

// Makes every renderer made from now on build its level sky as a skyscape.
void RegisterSky();
