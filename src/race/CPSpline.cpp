/*
 * Holds a road path made of cubic Bezier segments, each with an approximate length, and maps a
 * distance along the path to a point by walking those lengths. BuildNodes samples a node every
 * kNodeSpacing units with side points, links them into a chain (a ring when closed), and records
 * bounds and a debug line. Nearest finds a node by descending from a cursor node or, failing that,
 * by scanning all nodes. SetSegments drops the nodes, so BuildNodes must follow it, and
 * SnapToGround must follow BuildNodes.
 */
#include "race/CPSpline.h"

#include "core/CPFileReader.h"
#include "race/CPLevelFile.h"

#include <algorithm>
#include <cmath>

CPVector3 BezierSegment::Point(float t) const {
  const float u = 1.0f - t;
  // Expanded Bernstein form: t = 0 gives p0, t = 1 gives p3.
  return u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3;
}

void BezierSegment::ComputeLength() {
  // Only the final sample is kept; the length is a straight chord that ignores the curve's bend,
  // so a segment that loops back to its start measures near zero.
  CPVector3 last = p0;
  float t = 0.1f;
  do {
    last = Point(t);
    t += 0.1f;
  } while (t <= 1.0f);
  length = glm::length(last - p0);
}

CPSpline::CPSpline() : CPGameObject("spline") {}

bool CPSpline::Read(CPFileReader &reader) {
  CPLevelPathRecord record;
  if (!ReadLevelPath(reader, record))
    return false;
  SetSegments(record.name, record.closed, std::move(record.segments));
  return true;
}

void CPSpline::SetSegments(const std::string &name, bool closed, std::vector<BezierSegment> segments) {
  pathName_ = name;
  SetName(name);
  closed_ = closed;
  segments_ = std::move(segments);
  total_ = 0.0f;
  for (BezierSegment &s : segments_) {
    s.ComputeLength();
    // A non-finite length counts as zero, which keeps the total finite; PointAt then uses only
    // that segment's p0.
    if (!std::isfinite(s.length))
      s.length = 0.0f;
    total_ += s.length;
  }
  // Nodes belong to the old segments; BuildNodes has to rebuild them.
  nodes_.clear();
}

CPVector3 CPSpline::PointAt(float length, CPVector3 *tangent) const {
  if (segments_.empty()) {
    if (tangent)
      *tangent = CPVector3(0.0f);
    return CPVector3(0.0f);
  }
  std::size_t i = 0;
  // Lengths are subtracted until the rest fits; with lengths 10 and 20, length 15 lands on segment
  // 1 at t = 5/20 = 0.25, and length 10 stays on segment 0 at t = 1. A length past the total stays
  // on the last segment with t above 1.
  while (i + 1 < segments_.size() && length > segments_[i].length) {
    length -= segments_[i].length;
    ++i;
  }
  const BezierSegment &s = segments_[i];
  const float t = s.length > 0.0f ? length / s.length : 0.0f;
  const CPVector3 p = s.Point(t);
  if (tangent)
    *tangent = s.Point(t + 0.1f) - p;
  return p;
}

void CPSpline::BuildNodes() {
  nodes_.clear();
  linePoints_.clear();
  lineIndices_.clear();
  // Inverted extremes, so the first node sets the bounds; without nodes they stay inverted.
  min_ = CPVector3(500000.0f);
  max_ = CPVector3(-500000.0f);
  if (segments_.empty() || !(total_ > 0.0f))
    return;
  // A level's path is at most a few kilometres; a bound keeps corrupt data from
  // asking for millions of nodes.
  constexpr std::size_t kMaxNodes = 65536 / 3;
  // Each position is recomputed from the node count rather than accumulated, so node 3 lies at
  // exactly 3 × 10.5 = 31.5. The cap of 21845 nodes gives at most 65535 line points, which 16-bit
  // indices can address.
  for (float at = 0.0f; at < total_ && nodes_.size() < kMaxNodes; at = static_cast<float>(nodes_.size()) * kNodeSpacing) {
    auto node = std::make_unique<CPPathNode>();
    CPVector3 tangent;
    node->centre = PointAt(at, &tangent);
    float further = at + kNodeSpacing;
    // A closed path's ahead point wraps past the start; an open one is clamped at the end, so near
    // the end the ahead point can coincide with the centre.
    if (closed_)
      further = std::fmod(further, total_);
    else
      further = std::min(further, total_);
    node->ahead = PointAt(further);
    CPVector3 dir = node->ahead - node->centre;
    // Flattened so the side offset stays horizontal.
    dir.z = 0.0f;
    if (glm::length(dir) < 1e-6f)
      dir = CPVector3(tangent.x, tangent.y, 0.0f);
    const float len = glm::length(dir);
    // The direction turned a quarter counter-clockwise, as a unit vector; with no direction it is
    // zero and both side points fall on the centre.
    const CPVector3 side = len > 1e-6f ? CPVector3(-dir.y, dir.x, 0.0f) / len : CPVector3(0.0f);
    node->left = node->centre + side * kSideOffset;
    node->right = node->centre - side * kSideOffset;
    node->distance = at;
    node->index = static_cast<int>(nodes_.size());
    min_ = glm::min(min_, node->centre);
    max_ = glm::max(max_, node->centre);
    const auto base = static_cast<std::uint16_t>(linePoints_.size());
    // Per node: left point, centre raised by 0.5, right point.
    linePoints_.insert(linePoints_.end(), {node->left, node->centre + CPVector3(0, 0, 0.5f), node->right});
    lineIndices_.insert(lineIndices_.end(), {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2)});
    if (!nodes_.empty()) {
      node->prev = nodes_.back().get();
      nodes_.back()->next = node.get();
    }
    nodes_.push_back(std::move(node));
  }
  // A single node is never linked to itself.
  if (closed_ && nodes_.size() > 1) {
    nodes_.back()->next = nodes_.front().get();
    nodes_.front()->prev = nodes_.back().get();
  }
}

// Only the node points change; the ahead points and the debug line keep the heights BuildNodes
// gave them.
void CPSpline::SnapToGround(const std::function<float(float, float, float)> &groundHeight) {
  for (auto &n : nodes_) {
    n->centre.z = groundHeight(n->centre.x, n->centre.y, n->centre.z);
    n->left.z = groundHeight(n->left.x, n->left.y, n->left.z);
    n->right.z = groundHeight(n->right.x, n->right.y, n->right.z);
  }
}

const CPPathNode *CPSpline::Nearest(const CPVector3 &position, float radius, const CPPathNode *cursor) const {
  if (nodes_.empty())
    return nullptr;
  // Squared distance in x and y only; height is ignored.
  auto distance2 = [&](const CPPathNode *n) {
    const float dx = n->centre.x - position.x, dy = n->centre.y - position.y;
    return dx * dx + dy * dy;
  };
  // From the cursor downhill both ways: a car moves a node or two a frame.
  if (cursor) {
    const CPPathNode *best = cursor;
    float bestD = distance2(cursor);
    // Steps to whichever neighbour, next first, is closer, until neither is; this can stop at a
    // local minimum where the path passes near itself, which the radius check catches.
    for (bool moved = true; moved;) {
      moved = false;
      for (const CPPathNode *n : {best->next, best->prev})
        if (n && distance2(n) < bestD) {
          best = n;
          bestD = distance2(n);
          moved = true;
          break;
        }
    }
    if (bestD <= radius * radius)
      return best;
  }
  const CPPathNode *best = nodes_.front().get();
  float bestD = distance2(best);
  // A linear scan; on a tie the earlier node wins.
  for (const auto &n : nodes_)
    if (const float d = distance2(n.get()); d < bestD) {
      best = n.get();
      bestD = d;
    }
  return best;
}

float CPSpline::Angle(const CPPathNode &node) {
  // Radians from the x axis, from centre toward ahead; where the two coincide it is 0.
  return std::atan2(node.ahead.y - node.centre.y, node.ahead.x - node.centre.x);
}

float CPSpline::NearestPoint(const CPVector3 &position, float radius, const CPPathNode *&cursor) const {
  const CPPathNode *n = Nearest(position, radius, cursor);
  // Without nodes the cursor is left as it was.
  if (!n)
    return 0.0f;
  cursor = n;
  return Angle(*n);
}
