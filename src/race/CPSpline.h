#pragma once

#include "world/CPGameObject.h"
#include "world/CPMath.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPFileReader;

// A cubic Bezier segment: B(t) = (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3.
struct BezierSegment {
  CPVector3 p0{0.0f}, p1{0.0f}, p2{0.0f}, p3{0.0f};
  float length = 0.0f;

  CPVector3 Point(float t) const;
  // The straight distance from P0 to the last of the samples t = 0.1, 0.2, ...
  // that a single-precision step of 0.1 keeps at or below 1.
  void ComputeLength();
};

struct CPPathNode {
  CPVector3 centre{0.0f};
  CPVector3 ahead{0.0f}; // the point 10.5 further along
  CPVector3 left{0.0f}, right{0.0f};
  float distance = 0.0f; // along the path from its start
  int index = 0;
  CPPathNode *next = nullptr;
  CPPathNode *prev = nullptr;
};

// A path along the road, read from the level file, with a node every 10.5
// units of its length for lap counting, the scripts' queries and the drivers.
class CPSpline : public CPGameObject {
public:
  static constexpr float kNodeSpacing = 10.5f;
  // Side points lie this far to either side of the centre.
  static constexpr float kSideOffset = 3.0f;

  CPSpline();
  std::string GetTypeName() const override { return "CPSpline"; }

  // A path record of the level file: name, closed flag, segment count, and
  // twelve floats a segment (P0, P3, P1, P2). False, and nothing kept, when
  // the record runs past the file's end.
  bool Read(CPFileReader &reader);
  void SetSegments(const std::string &name, bool closed, std::vector<BezierSegment> segments);

  void BuildNodes();
  // Replaces the z of every node's centre and side points by the ground
  // height under them.
  void SnapToGround(const std::function<float(float x, float y, float fallback)> &groundHeight);

  // The point and direction at a length along the path.
  CPVector3 PointAt(float length, CPVector3 *tangent = nullptr) const;

  // The node nearest to `position` in the xy plane: the closest one reached
  // downhill from `cursor` when it lies within `radius`, else the closest of
  // all. Null without nodes.
  const CPPathNode *Nearest(const CPVector3 &position, float radius, const CPPathNode *cursor = nullptr) const;
  // The path's direction at a node, as an angle in the xy plane.
  static float Angle(const CPPathNode &node);
  // The angle at the node nearest to `position`, moving the cursor there.
  float NearestPoint(const CPVector3 &position, float radius, const CPPathNode *&cursor) const;

  const std::string &GetPathName() const { return pathName_; }
  bool IsClosed() const { return closed_; }
  float GetTotalLength() const { return total_; }
  const std::vector<BezierSegment> &GetSegments() const { return segments_; }
  const std::vector<std::unique_ptr<CPPathNode>> &GetNodes() const { return nodes_; }
  const CPPathNode *GetFirstNode() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
  const CPVector3 &GetBoundsMin() const { return min_; }
  const CPVector3 &GetBoundsMax() const { return max_; }
  // The debug line: three points and three 16-bit indices a node.
  const std::vector<CPVector3> &GetLinePoints() const { return linePoints_; }
  const std::vector<std::uint16_t> &GetLineIndices() const { return lineIndices_; }

private:
  std::string pathName_;
  bool closed_ = false;
  std::vector<BezierSegment> segments_;
  float total_ = 0.0f;
  std::vector<std::unique_ptr<CPPathNode>> nodes_;
  CPVector3 min_{500000.0f}, max_{-500000.0f};
  std::vector<CPVector3> linePoints_;
  std::vector<std::uint16_t> lineIndices_;
};
