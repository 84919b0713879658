#pragma once

#include "core/CPSmartPointer.h"
#include "world/CPGameObject.h"
#include "world/CPMath.h"

// One ray test: the ray, the nearest hit so far and where the ray ends. The
// hit objects are held counted, and read back only while they are alive.
struct CPRayQuery {
  CPRayQuery() = default;
  // The direction is normalised here (a zero direction stays zero).
  CPRayQuery(const CPVector3 &origin, const CPVector3 &direction, float length,
             const CPGameObject *ignore = nullptr);

  CPGameObject *GetHit() const { return Live(hit); }
  CPGameObject *GetHitOwner() const { return Live(owner); }

  CPVector3 origin{0.0f};
  CPVector3 direction{0.0f, 0.0f, 1.0f};
  // Every hit shortens it to that hit's distance, so the nearest hit wins.
  float length = 0.0f;
  const CPGameObject *ignore = nullptr;
  CPSmartPointer<CPGameObject> hit;
  // The nearest of the hit object and its ancestors with an attached script,
  // or the topmost ancestor when none has one.
  CPSmartPointer<CPGameObject> owner;
  // The plane of the box face hit.
  CPPlane plane{0.0f};
  // Where the ray ends: written by the level's ray tests.
  CPVector3 end{0.0f};

private:
  static CPGameObject *Live(const CPSmartPointer<CPGameObject> &p) {
    return CPManagedObject::IsLive(p.Get()) ? p.Get() : nullptr;
  }
};
