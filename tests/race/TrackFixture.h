#pragma once

#include "RaceFixture.h"
#include "race/CPAIRoster.h"
#include "race/CPSpline.h"

#include <cstdio>
#include <cstdlib>

// An oval test track built in code, driven anticlockwise: two 120 m straights
// joined by half circles of radius 35 about (±60, 0). Three paths as a level
// has them: the centre and lanes 3 m to its left (inside) and right.
class TrackFixture : public RaceFixture {
public:
  static BezierSegment Straight(CPVector3 a, CPVector3 b) {
    BezierSegment s;
    s.p0 = a;
    s.p3 = b;
    s.p1 = a + (b - a) / 3.0f;
    s.p2 = a + (b - a) * (2.0f / 3.0f);
    return s;
  }

protected:
  static constexpr float kStraight = 60.0f;
  static constexpr float kRadius = 35.0f;
  static constexpr float kRoadHalfWidth = 7.0f;

  void SetUp() override {
    RaceFixture::SetUp();
    centre = MakePath("c_path", 0.0f);
    left = MakePath("left", CPSpline::kSideOffset);
    right = MakePath("right", -CPSpline::kSideOffset);
  }

  void TearDown() override {
    centre.reset();
    left.reset();
    right.reset();
    RaceFixture::TearDown();
  }

  static BezierSegment Quarter(CPVector3 c, float r, float a0) {
    const float k = 0.5523f * r, a1 = a0 + 1.5707963f;
    BezierSegment s;
    s.p0 = c + r * CPVector3(std::cos(a0), std::sin(a0), 0);
    s.p3 = c + r * CPVector3(std::cos(a1), std::sin(a1), 0);
    s.p1 = s.p0 + k * CPVector3(-std::sin(a0), std::cos(a0), 0);
    s.p2 = s.p3 - k * CPVector3(-std::sin(a1), std::cos(a1), 0);
    return s;
  }

  // `offset` to the left of the direction of travel, towards the inside.
  static std::unique_ptr<CPSpline> MakePath(const std::string &name, float offset) {
    const float r = kRadius - offset;
    const CPVector3 east(kStraight, 0, 0), west(-kStraight, 0, 0);
    std::vector<BezierSegment> s = {
        Straight(CPVector3(-kStraight, -r, 0), CPVector3(kStraight, -r, 0)),
        Quarter(east, r, -1.5707963f),
        Quarter(east, r, 0.0f),
        Straight(CPVector3(kStraight, r, 0), CPVector3(-kStraight, r, 0)),
        Quarter(west, r, 1.5707963f),
        Quarter(west, r, 3.14159265f),
    };
    auto path = std::make_unique<CPSpline>();
    path->SetSegments(name, true, std::move(s));
    path->BuildNodes();
    return path;
  }

  // Distance in the xy plane from the centre line of the oval.
  static float OffCentre(const CPVector3 &p) {
    const float cx = std::clamp(p.x, -kStraight, kStraight);
    return std::abs(std::hypot(p.x - cx, p.y) - kRadius);
  }

  // A car on the centre path's node, facing along the path.
  CPCar *CarOnPath(const CPPathNode &node, const std::string &name, float lateral = 0.0f) {
    const float angle = CPSpline::Angle(node);
    const CPVector3 side(-std::sin(angle), std::cos(angle), 0);
    return AddCar(node.centre + side * lateral + CPVector3(0, 0, 1.3f), angle + 1.5707963f, name);
  }

  void SetLanes(CPAIRoster &roster, int index) {
    roster.SetPath(index, AI_Vehicle::kCentre, centre.get(), centre->GetFirstNode());
    roster.SetPath(index, AI_Vehicle::kRight, right.get(), right->GetFirstNode());
    roster.SetPath(index, AI_Vehicle::kLeft, left.get(), left->GetFirstNode());
  }

  // Writes the track and the traces as a picture when VELBROOK_PLOT names a
  // file (a PPM), for a person to look at.
  void Plot(const std::vector<std::vector<CPVector3>> &traces) const {
    const char *file = std::getenv("VELBROOK_PLOT");
    if (!file)
      return;
    const int w = 640, h = 320;
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 3), 255);
    auto put = [&](const CPVector3 &p, unsigned char r, unsigned char g, unsigned char b) {
      const int x = static_cast<int>((p.x + 110.0f) / 220.0f * w), y = static_cast<int>((55.0f - p.y) / 110.0f * h);
      if (x >= 0 && y >= 0 && x < w && y < h) {
        unsigned char *q = &px[static_cast<std::size_t>((y * w + x) * 3)];
        q[0] = r, q[1] = g, q[2] = b;
      }
    };
    for (float t = 0; t < 6.2832f; t += 0.0005f)
      for (float off : {-kRoadHalfWidth, kRoadHalfWidth}) {
        const float rr = kRadius + off;
        for (float x = -kStraight; x <= kStraight; x += 0.2f) {
          put(CPVector3(x, rr, 0), 160, 160, 160);
          put(CPVector3(x, -rr, 0), 160, 160, 160);
        }
        const float cx = std::cos(t) > 0 ? kStraight : -kStraight;
        put(CPVector3(cx + rr * std::cos(t), rr * std::sin(t), 0), 160, 160, 160);
      }
    for (const auto &n : centre->GetNodes())
      put(n->centre, 0, 160, 0);
    const unsigned char colours[3][3] = {{220, 0, 0}, {0, 0, 220}, {200, 120, 0}};
    for (std::size_t i = 0; i < traces.size(); ++i)
      for (const CPVector3 &p : traces[i])
        put(p, colours[i % 3][0], colours[i % 3][1], colours[i % 3][2]);
    if (FILE *f = std::fopen(file, "wb")) {
      std::fprintf(f, "P6 %d %d 255\n", w, h);
      std::fwrite(px.data(), 1, px.size(), f);
      std::fclose(f);
    }
  }

  std::unique_ptr<CPSpline> centre, left, right;
};
