// The one global tolerance of the geometry primitives.
#pragma once

#include "geom/TqExport.h"

struct KX_GEOM_API TqGeTol {
  double equalPoint = 1e-7;    // two points closer than this are the same point
  double equalVector = 1e-12;  // a vector shorter than this has no direction
};

struct KX_GEOM_API TqGeContext {
  static TqGeTol gTol;
};
