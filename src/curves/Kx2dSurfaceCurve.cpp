// Kx2dSurfaceCurve: the two conversions every surface-space curve shares.
#include "curves/Kx2dSurfaceCurve.h"

ReferenceTarget* Kx2dSurfaceCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  return CreateSurfaceCVCurve(t, cvCount, InputSurface(), 1);
}

ReferenceTarget* Kx2dSurfaceCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return CreateSurfaceFitPointCurve(t, pointCount, InputSurface(), 1);
}
