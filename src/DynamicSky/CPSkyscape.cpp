/*
 * Runs a level's sky. Load reads the skyscape file and the files it names, clears the old state,
 * then starts at a keyframe and at the first weather phase. Update moves the keyframe clock and
 * the phase clock on by the frame time times the time scale, and fades the active cloud groups.
 * Interpolate then blends the current keyframe toward the next, with the weather tint, into
 * state_, and SendLighting passes the changed ambient, fog and light to the hooks. When a phase's
 * drawn duration runs out, ChoosePhase picks another by probability, and SwitchGroups hands the
 * clouds over, with at most two groups active.
 */
#include "DynamicSky/CPSkyscape.h"

#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "platform/gfx/PGfxDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kTwoPi = 6.28318531f;
// A random draw that never meets its phase gives up after this many tries.
constexpr int kMostDraws = 100000;

// Clamps to 0 … 255, then truncates toward zero, so 127.9 gives 127.
std::uint32_t Byte(float c) { return static_cast<std::uint32_t>(static_cast<int>(std::clamp(c, 0.0f, 255.0f))); }

// Packs an opaque ARGB word; (255, 128, 0) gives 0xFFFF8000.
std::uint32_t Argb(float r, float g, float b) { return 0xFF000000u + Byte(r) * 65536u + Byte(g) * 256u + Byte(b); }

// The light's byte for a colour channel 0 … 1.
int LightByte(float c) {
  // NaN fails both tests and gives 0; 0.5 rounds 127.5 up to 128.
  if (c >= 1.0f)
    return 255;
  if (c > 0.0f)
    return static_cast<int>(std::lround(c * 255.0f));
  return 0;
}

CPVector3 Lerp(const CPVector3 &a, const CPVector3 &b, float s) { return a + (b - a) * s; }

// a + (b − a) · s for every value that moves between keyframes. From the
// last keyframe to the first the angles turn on by a full circle.
CPSkyKeyframe Blend(const CPSkyKeyframe &a, const CPSkyKeyframe &b, float s, bool wrap) {
  // Fields that are not blended come from a: duration, channel, shown, value, doubled, and any
  // gradient points or layers past b's count.
  CPSkyKeyframe out = a;
  const float turn = wrap ? kTwoPi : 0.0f;
  out.cloudLight = a.cloudLight + (b.cloudLight - a.cloudLight) * s;
  // With wrap, b's angle is taken a full turn on, so the dome keeps turning forward. For a 6.0, b
  // 0.2 and s 0.5, the result is 6.0 + (6.483 − 6.0) · 0.5 ≈ 6.24.
  out.angle = a.angle + (b.angle + turn - a.angle) * s;
  for (std::size_t i = 0; i < out.gradient.size() && i < b.gradient.size(); ++i)
    out.gradient[i] = Lerp(a.gradient[i], b.gradient[i], s);
  out.sunColour = Lerp(a.sunColour, b.sunColour, s);
  out.cloudColour = Lerp(a.cloudColour, b.cloudColour, s);
  out.ambient = Lerp(a.ambient, b.ambient, s);
  out.fog = Lerp(a.fog, b.fog, s);
  out.lightDirection = Lerp(a.lightDirection, b.lightDirection, s);
  out.lightColour = Lerp(a.lightColour, b.lightColour, s);
  for (std::size_t i = 0; i < out.layers.size() && i < b.layers.size(); ++i) {
    out.layers[i].angle = a.layers[i].angle + (b.layers[i].angle + turn - a.layers[i].angle) * s;
    out.layers[i].opacity = a.layers[i].opacity + (b.layers[i].opacity - a.layers[i].opacity) * s;
  }
  return out;
}

CPVector3 Clamped(const CPVector3 &c) { return glm::clamp(c, CPVector3(0.0f), CPVector3(255.0f)); }

// The greyer variant of a colour, blended in by the share s.
CPVector3 Tinted(const CPVector3 &base, int channel, float s) {
  // Keeps the chosen channel and moves the other two toward that channel minus 20 (floored at 0).
  // For (200, 150, 100), channel 2 and s 0.5, the target is (80, 80, 100) and the result is (140,
  // 115, 100). The channel must be 0 … 2, which Load enforces.
  const float c = base[channel];
  const float grey = c > 20.0f ? c - 20.0f : 0.0f;
  return base + (CPVector3(grey, grey, c) - base) * s;
}

} // namespace

// Starts with the hooks that act on the renderer; SetHooks can replace them, for example to watch
// the lighting without a renderer.
CPSkyscape::CPSkyscape() : hooks_(RendererHooks()) {}

CPSkyscape::~CPSkyscape() = default;

std::unique_ptr<CPRenderSky> CPSkyscape::Create() { return std::make_unique<CPSkyscape>(); }

void RegisterSky() { PRender::SetDefaultSkyFactory(&CPSkyscape::Create); }

CPSkyscape::Hooks CPSkyscape::RendererHooks() {
  Hooks h;
  h.setAmbient = [](float r, float g, float b) {
    if (PRender *render = PRender::Instance())
      render->SetAmbient(Argb(r, g, b), r / 255.0f, g / 255.0f, b / 255.0f);
  };
  h.setFogColor = [](float r, float g, float b) {
    PRender *render = PRender::Instance();
    if (!render)
      return;
    render->SetFogColor(Argb(r, g, b));
    if (PGfxDevice *device = render->GetDevice())
      device->SetRenderState(PGfxRenderState::FogColor, Argb(r, g, b));
  };
  // A zero or non-finite direction keeps the light's previous direction. Each channel goes through
  // LightByte and is divided by 256, so 1.0 becomes 255/256. colour[3] is not read.
  h.setLight = [](const CPVector3 &direction, const float colour[4]) {
    PRender *render = PRender::Instance();
    PGfxLight *light = render ? render->GetLevelLight() : nullptr;
    if (!light)
      return;
    const float length = glm::length(direction);
    if (length > 0.0f && std::isfinite(length))
      light->direction = {direction.x / length, direction.y / length, direction.z / length};
    const float q[3] = {LightByte(colour[0]) / 256.0f, LightByte(colour[1]) / 256.0f, LightByte(colour[2]) / 256.0f};
    light->diffuse = {q[0], q[1], q[2], 0.0f};
    light->specular = {q[0], q[1], q[2], 0.0f};
    render->LevelLightChanged();
    render->ApplyLights();
  };
  return h;
}

void CPSkyscape::SetSeed(unsigned seed) {
  // Seeding also drops any source given to SetRandom, so the generator is used from then on.
  engine_.seed(seed);
  random_ = nullptr;
}

int CPSkyscape::Random() {
  // A caller's negative values are raised to 0; the generator's are reduced to 0 … 32767.
  if (random_)
    return std::max(random_(), 0);
  return static_cast<int>(engine_() % 32768u);
}

bool CPSkyscape::Load(int level) {
  char name[32];
  // Level 3 reads "skyscape3.txt".
  std::snprintf(name, sizeof name, "skyscape%d.txt", level);
  return Load(std::string(name));
}

bool CPSkyscape::Load(const std::string &fileName) {
  const std::string path = std::string(kFolder) + fileName;
  if (!AcceptScriptFileName("LoadSky", fileName))
    return false;
  CPFileReader reader(path, false);
  // Returning here comes before any clearing, so whatever an earlier Load set up stays in place.
  if (FAILED(reader.Load())) {
    GetLog().Print(0, "%s: the sky file cannot be read; the level has no sky\n", path.c_str());
    return false;
  }
  CPSkyscapeFile file;
  // A file that ends early still gives whatever was read.
  ReadSkyscapeFile(reader.Data(), reader.Size(), path, file);

  layers_.clear();
  groups_.clear();
  phases_.clear();
  active_.clear();
  // With lightingSent_ false, the next SendLighting sends all three values whether they changed or
  // not.
  lightingSent_ = false;
  timeScale_ = file.timeScale;
  if (!std::isfinite(timeScale_)) {
    GetLog().Print(0, "%s: time scale %g is not a number; the sky stands still\n", path.c_str(),
                   static_cast<double>(timeScale_));
    // A time scale of 0 makes every step 0, so the day and the weather stand still.
    timeScale_ = 0.0f;
  }
  keyframes_ = std::move(file.keyframes);
  for (std::size_t i = 0; i < keyframes_.size(); ++i)
    if (keyframes_[i].channel < 0 || keyframes_[i].channel > 2) {
      GetLog().Print(0, "%s: keyframe %zu names colour channel %d of 1 … 3; it tints the blue one\n", path.c_str(),
                     i + 1, keyframes_[i].channel + 1);
      // Tinted indexes a colour by this channel, so it must stay within 0 … 2.
      keyframes_[i].channel = 2;
    }
  // This only logs; GradientAt still copes with no points or with one.
  if (file.pointCount < 2)
    GetLog().Print(0, "%s: %d sky colours for each keyframe, at least 2 make a gradient\n", path.c_str(),
                   file.pointCount);
  domeRadius_ = file.domeRadius;
  domeHeight_ = file.domeHeight;
  domeSegments_ = file.domeSegments;
  domeCentre_ = file.domeCentre;
  if (!keyframes_.empty()) {
    // Textures and effects are loaded only when there is a keyframe to draw.
    if (AcceptDataPath(path, file.texture))
      dome_.LoadTexture(file.texture);
    if (AcceptDataPath(path, file.effect))
      dome_.LoadEffect(file.effect);
    dome_.LoadSecondEffect(kLightEffect);
    cloudObject_.LoadTexture("data\\textures\\cloud.tga");
    cloudObject_.LoadEffect("data\\effects\\volume_cloud.fx");
    if (!file.layers.empty()) {
      if (AcceptDataPath(path, file.layerTexture))
        layerObject_.LoadTexture(file.layerTexture);
      if (AcceptDataPath(path, file.layerEffect))
        layerObject_.LoadEffect(file.layerEffect);
    }
  }
  for (const CPSkyLayerFile &l : file.layers) {
    layers_.emplace_back(l, path);
    layers_.back().Finish(l.radius);
  }
  // Groups that fail to load are left out. When a name appears twice, the later group replaces the
  // earlier.
  for (const std::string &name : file.groups) {
    auto group = std::make_unique<CPCloudGroup>();
    if (group->Load(name, path))
      groups_[name] = std::move(group);
  }

  if (!file.phaseList.empty() && AcceptScriptFileName(path.c_str(), file.phaseList)) {
    const std::string listPath = std::string(kFolder) + file.phaseList;
    CPFileReader list(listPath, false);
    if (SUCCEEDED(list.Load()))
      ReadWeatherPhaseFile(list.Data(), list.Size(), listPath, phases_);
    else
      GetLog().Print(0, "%s: the weather phase list \"%s\" cannot be read\n", path.c_str(), listPath.c_str());
  }

  // An out-of-range start falls back to 0. With no keyframes, Interpolate returns at once.
  SetKeyframe(file.startKeyframe >= 0 && file.startKeyframe < static_cast<int>(keyframes_.size()) ? file.startKeyframe
                                                                                                 : 0);
  // Phase 0 starts first. Its group appears fully shown with no fade, because active_ was cleared
  // above.
  if (!phases_.empty())
    StartPhase(0);
  if (keyframes_.empty())
    return false;
  SendLighting();
  return true;
}

void CPSkyscape::SetKeyframe(int index) {
  keyframe_ = index;
  keyframeTime_ = 0.0f;
  Interpolate();
}

void CPSkyscape::Interpolate() {
  if (keyframes_.empty())
    return;
  // j wraps to 0 after the last keyframe. With a single keyframe, i and j are both 0 and no wrap
  // is applied.
  const std::size_t i = static_cast<std::size_t>(keyframe_), j = (i + 1) % keyframes_.size();
  const CPSkyKeyframe &a = keyframes_[i];
  // Rates per second towards the next keyframe, applied for the time spent.
  const float s = a.duration > 0.0f ? std::clamp(keyframeTime_ / a.duration, 0.0f, 1.0f) : 0.0f;
  state_ = Blend(a, keyframes_[j], s, j == 0 && i != 0);
  // intensity_ is held within 0 … transition by Update, so this share is 0 … 1; a transition of 8
  // and an intensity of 2 give 0.25. Phases whose tint is 0 leave the colours alone.
  const float weather = current_.tint && current_.transition > 0.0f ? intensity_ / current_.transition : 0.0f;
  // Only these four colours and the gradient are tinted and clamped; the light's direction and
  // colour pass unchanged.
  for (CPVector3 *c : {&state_.sunColour, &state_.cloudColour, &state_.ambient, &state_.fog}) {
    if (weather > 0.0f)
      *c = Tinted(*c, state_.channel, weather);
    *c = Clamped(*c);
  }
  for (CPVector3 &c : state_.gradient)
    c = Clamped(weather > 0.0f ? Tinted(c, state_.channel, weather) : c);
}

void CPSkyscape::SendLighting() {
  const bool first = !lightingSent_;
  lightingSent_ = true;
  // After the first call, each hook fires only when its values differ from the last ones it was
  // sent.
  if ((first || state_.ambient != sentAmbient_) && hooks_.setAmbient) {
    sentAmbient_ = state_.ambient;
    hooks_.setAmbient(state_.ambient.r, state_.ambient.g, state_.ambient.b);
  }
  if ((first || state_.fog != sentFog_) && hooks_.setFogColor) {
    sentFog_ = state_.fog;
    hooks_.setFogColor(state_.fog.r, state_.fog.g, state_.fog.b);
  }
  if ((first || state_.lightDirection != sentDirection_ || state_.lightColour != sentLight_) && hooks_.setLight) {
    sentDirection_ = state_.lightDirection;
    sentLight_ = state_.lightColour;
    const float colour[4] = {state_.lightColour.r, state_.lightColour.g, state_.lightColour.b, 1.0f};
    hooks_.setLight(state_.lightDirection, colour);
  }
}

float CPSkyscape::DrawDuration(const CPWeatherPhase &phase) {
  const float m = phase.mean, p = m * phase.variation;
  const double steps = static_cast<double>(p) * 20.0;
  // rand() % 0 has no value; a phase without variation lasts its mean.
  if (!(steps >= 1.0) || steps > 2147483647.0)
    return m - (steps >= 1.0 ? p : 0.0f);
  // The duration falls in 0.1-second steps across mean ± spread. A mean of 60 and a variation of
  // 0.25 give a spread of 15 and 300 steps, so 45 … 74.9. Under one step (or NaN) it returns the
  // mean; above the int range it returns mean − spread.
  return static_cast<float>(Random() % static_cast<int>(steps)) * 0.1f + m - p;
}

void CPSkyscape::StartPhase(int index) {
  phase_ = index;
  // index must lie within phases_.
  current_ = phases_[static_cast<std::size_t>(index)];
  phaseTime_ = 0.0f;
  intensity_ = 0.0f;
  rising_ = true;
  phaseDuration_ = DrawDuration(current_);
  // With no active group, the phase's group appears at once. Otherwise the old group fades out
  // while the new one fades in.
  if (active_.empty()) {
    if (CPCloudGroup *group = FindGroup(current_.group)) {
      group->PlaceClouds();
      group->motion = CPCloudGroup::kStill;
      group->alpha = 1.0f;
      active_.push_back(group);
    }
  } else {
    SwitchGroups(current_.group);
  }
}

void CPSkyscape::ChoosePhase() {
  const int n = static_cast<int>(phases_.size());
  // Only phases other than the current one, with a probability of 0 or more, can be drawn.
  bool others = false;
  for (int i = 0; i < n; ++i)
    others = others || (i != phase_ && phases_[static_cast<std::size_t>(i)].probability >= 0.0f);
  if (!others) {
    // No other phase can be drawn: this one goes on.
    phaseTime_ = 0.0f;
    phaseDuration_ = DrawDuration(current_);
    return;
  }
  for (int tries = 0; tries < kMostDraws; ++tries) {
    const int index = Random() % n;
    if (index == phase_)
      continue;
    // u takes the values 0.00 … 0.99. A probability of 0.3 accepts 31 of the 100, 0 accepts 1, and
    // a negative probability accepts none.
    const float u = static_cast<float>(Random() % 100) * 0.01f;
    if (u <= phases_[static_cast<std::size_t>(index)].probability) {
      StartPhase(index);
      return;
    }
  }
  phaseTime_ = 0.0f;
  phaseDuration_ = DrawDuration(current_);
}

void CPSkyscape::SwitchGroups(const std::string &name) {
  // The weather tint restarts from 0 even when the group stays the same.
  intensity_ = 0.0f;
  rising_ = true;
  // With two groups active, the older, leaving one is dropped, and the entering one becomes the
  // group that leaves.
  if (active_.size() > 1)
    active_.erase(active_.begin());
  CPCloudGroup *g = active_.empty() ? nullptr : active_.front();
  CPCloudGroup *n = FindGroup(name);
  // When the new group is already the front one, it keeps its motion and nothing fades.
  if (n == g)
    return;
  if (g) {
    g->motion = CPCloudGroup::kLeaving;
    for (CPCloudGroup::Member &m : g->clouds)
      m.cloud->fadingOut = true;
    // The list becomes [leaving, entering], or just the leaving group when the name has no group.
    active_.assign(1, g);
  }
  if (n) {
    n->PlaceClouds();
    n->motion = CPCloudGroup::kEntering;
    n->alpha = 0.0f;
    active_.push_back(n);
  }
}

CPCloudGroup *CPSkyscape::FindGroup(const std::string &name) const {
  auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : it->second.get();
}

void CPSkyscape::FadeClouds(float step) {
  // A transition of 4 and a step of 0.5 give 0.125 an update, so a fade takes 8 updates. A
  // transition of 0 fades fully in one update.
  const float rate = current_.transition > 0.0f ? step / current_.transition : 1.0f;
  for (CPCloudGroup *g : active_) {
    if (g->motion == CPCloudGroup::kEntering) {
      g->alpha = std::min(g->alpha + rate, 1.0f);
      if (g->alpha >= 1.0f)
        g->motion = CPCloudGroup::kStill;
    } else if (g->motion == CPCloudGroup::kLeaving) {
      // A leaving group stops at alpha 0 but stays in active_ until the next SwitchGroups.
      g->alpha = std::max(g->alpha - rate, 0.0f);
    }
    for (CPCloudGroup::Member &m : g->clouds) {
      // Every cloud of every active group drifts with its group's wind, whether it is fading or
      // not.
      m.cloud->position += g->data.wind * step;
      if (m.cloud->fadingOut)
        m.cloud->alpha = std::max(m.cloud->alpha - rate, 0.0f);
    }
  }
}

void CPSkyscape::Update(float frameTime) {
  if (keyframes_.empty())
    return;
  // A frame time of 0.016 with the default scale of 4 gives a step of 0.064. Frame times that are
  // negative, 0 or not finite give 0.
  const float step = frameTime > 0.0f && std::isfinite(frameTime) ? frameTime * timeScale_ : 0.0f;

  // The day moves on by the scaled frame time.
  keyframeTime_ += step;
  // Time past the duration is dropped, so at most one keyframe is passed per update.
  if (keyframeTime_ > keyframes_[static_cast<std::size_t>(keyframe_)].duration) {
    keyframeTime_ = 0.0f;
    keyframe_ = (keyframe_ + 1) % static_cast<int>(keyframes_.size());
  }

  FadeClouds(step);
  if (!phases_.empty()) {
    if (rising_)
      intensity_ = std::min(intensity_ + step, std::max(current_.transition, 0.0f));
    else
      intensity_ = std::max(intensity_ - step, 0.0f);
    phaseTime_ += step;
    // With a duration of 60 and a transition of 8, the tint starts falling at 52 s, so it has
    // faded before the next phase is chosen.
    if (phaseTime_ > phaseDuration_)
      ChoosePhase();
    else if (phaseDuration_ - phaseTime_ <= current_.transition)
      rising_ = false;
  }
  // Interpolate comes first so that the hooks receive this update's colours.
  Interpolate();
  SendLighting();
}
