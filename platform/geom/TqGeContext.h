// The one global tolerance of the geometry primitives.
#pragma once

struct TqGeTol {
  double equalPoint = 1e-7;    // two points closer than this are the same point
  double equalVector = 1e-12;  // a vector shorter than this has no direction
};

struct TqGeContext {
  static TqGeTol gTol;
};
