/*
 * Normalises the direction once; a zero direction stays zero instead of becoming NaN.
 */
#include "world/CPRayQuery.h"

CPRayQuery::CPRayQuery(const CPVector3 &o, const CPVector3 &d, float l, const CPGameObject *skip)
    : origin(o), direction(glm::length(d) > 0.0f ? glm::normalize(d) : d), length(l),
      ignore(skip) {}
