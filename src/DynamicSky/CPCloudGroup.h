#pragma once

#include "DynamicSky/CPSkyFiles.h"
#include "world/CPMath.h"

#include <memory>
#include <string>
#include <vector>

// A volume cloud: puffs around its world position.
class CPCloud {
public:
  // Reads "Data\Clouds\<file>" with the scale and the angle about z; a file
  // that cannot be read (or a name that would leave the folder) leaves the
  // cloud without puffs. `from` names the file that named it, for the log.
  bool Load(const std::string &file, float scale, float angle, const std::string &from);

  CPCloudFile data;
  float scale = 1.0f, angle = 0.0f;
  CPVector3 position{0.0f}, offset{0.0f};
  float alpha = 1.0f;
  bool fadingOut = false;
};

// Clouds placed around an origin, shown while a weather phase names them.
class CPCloudGroup {
public:
  enum Motion { kStill, kEntering, kLeaving };
  struct Member {
    std::unique_ptr<CPCloud> cloud;
    float value = 0.0f;
  };

  // Reads "Data\Clouds\<name>" and its clouds. False (logged) when the group
  // file cannot be read; the group is then empty.
  bool Load(const std::string &name, const std::string &from);
  // Every cloud back at the origin plus its offset, and fully there.
  void PlaceClouds();

  std::string name;
  CPCloudGroupFile data;
  std::vector<Member> clouds;
  Motion motion = kStill;
  float alpha = 0.0f;
};

// Billboards on a ring of the sky, turned from +z onto its direction. Its
// lines read "label azimuth elevation size" (degrees, and a share of the
// layer's size).
class CPCloudLayer {
public:
  struct Billboard {
    CPVector3 direction{0.0f, 0.0f, 1.0f}; // in the layer, before its turn
    float size = 1.0f;
  };

  CPCloudLayer(const CPSkyLayerFile &file, const std::string &from);
  // The radius the billboards are drawn at, given once the lines are read.
  void Finish(float radius) { radius_ = radius; }

  // Where a billboard lies seen from the eye, with the keyframe's turn.
  CPVector3 Direction(const Billboard &b, float turn) const;

  const std::vector<Billboard> &Billboards() const { return billboards_; }
  float GetRadius() const { return radius_; }
  float GetSize() const { return size_; }

private:
  CPMatrix axis_{1.0f};
  float size_ = 1.0f, angle_ = 0.0f, radius_ = 0.0f;
  std::vector<Billboard> billboards_;
};
