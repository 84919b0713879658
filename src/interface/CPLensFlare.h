#pragma once

#include "interface/CPInterface.h"
#include "interface/CPLensFlareFile.h"
#include "race/CPLevelFlare.h"

#include <cstdint>
#include <string>
#include <vector>

// Where the window of a flare element goes for a source on the screen:
// `factor` fiftieths of the way from the source through the screen centre,
// less the element's half size, in integer arithmetic.
struct CPFlarePlace {
  std::int32_t x = 0, y = 0;
};
CPFlarePlace PlaceFlareElement(const CPFlareRecord &record, std::int32_t sourceX, std::int32_t sourceY,
                               std::int32_t screenWidth, std::int32_t screenHeight);

// The opacity after one update: up by `step` while the source is visible,
// down by it otherwise, within 0 ... 255.
float FadeFlareAlpha(float alpha, bool visible, float step);

// A lens flare: an interface whose windows come from a flare file, carry a
// colour, and are moved along the line from the sun through the screen
// centre every frame, fading with the sun's visibility.
class CPLensFlare : public CPInterface, public CPLevelFlare {
public:
  static constexpr const char *kLevelFlare = "lensflare2";
  static constexpr int kLevelMaterialOffset = 198;
  static constexpr const char *kEffect = "lensflare.fx";

  CPLensFlare() = default;
  ~CPLensFlare() override;

  // Reads "Data\Interface\<name>.int"; a missing or empty file leaves a
  // flare of no elements, which draws nothing.
  void Load(const std::string &name, int materialTypeOffset) override;
  void SetSourceVisible(bool visible) override { visible_ = visible; }
  void SetSource(int x, int y) override { sourceX_ = x, sourceY_ = y; }
  // Fades, places and tints the elements, then submits the flare.
  void Update() override;

  bool IsSourceVisible() const { return visible_; }
  int GetSourceX() const { return sourceX_; }
  int GetSourceY() const { return sourceY_; }
  float GetAlpha() const { return alpha_; }
  const std::vector<CPFlareRecord> &Records() const { return records_; }
  // The element windows, in file order.
  const std::vector<CPWindow *> &Elements() const { return windows_; }

private:
  std::vector<CPFlareRecord> records_;
  std::vector<CPWindow *> windows_;
  bool visible_ = false;
  std::int32_t sourceX_ = 0, sourceY_ = 0;
  float alpha_ = 0.0f;
};

// Adds SetLensFlare to the script tables.
void RegisterLensFlareFunctions();
