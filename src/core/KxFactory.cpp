// Kx::Factory: empty objects by type code, for the client. This switch is the one place where the
// classes the factory makes are listed; each is made through its loading constructor.
#include "core/Kx.h"
#include "core/KxRuntimeTypeable.h"
#include "curves/KxBlendCurve.h"
#include "curves/KxChamferCurve.h"
#include "curves/KxFilletCurve.h"
#include "curves/KxFitPointCurve.h"
#include "curves/KxMirrorCurve.h"
#include "curves/KxOffsetCurve.h"
#include "curves/KxTransformCurve.h"
#include "curves/KxTrimmedCVCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "params/KxCurveCurveIntersectionPoint.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxPointOffsetPoint.h"

KxRuntimeTypeable* Kx::Factory(Types code) {
  switch (code) {
    case KxNonDependentCVType:
      return new KxNonDependentCV();
    case KxNonDependentCVLiteType:
      return new KxNonDependentCVLite();
    case KxNonDependentPointType:
      return new KxNonDependentPoint();
    case KxCurveCurveIntersectionPointType:
      return new KxCurveCurveIntersectionPoint();
    case KxCurveParameterPointType:
      return new KxCurveParameterPoint();
    case KxPointOffsetPointType:
      return new KxPointOffsetPoint();
    case KxWholeTransformCurveType:
      return new KxWholeTransformCurve();
    case KxTrimmedTransformCurveType:
      return new KxTrimmedTransformCurve();
    case KxWholeOffsetCurveType:
      return new KxWholeOffsetCurve();
    case KxTrimmedOffsetCurveType:
      return new KxTrimmedOffsetCurve();
    case KxWholeMirrorCurveType:
      return new KxWholeMirrorCurve();
    case KxTrimmedMirrorCurveType:
      return new KxTrimmedMirrorCurve();
    case KxWholeCVCurveType:
      return new KxWholeCVCurve();
    case KxTrimmedCVCurveType:
      return new KxTrimmedCVCurve();
    case KxWholeFitPointCurveType:
      return new KxWholeFitPointCurve();
    case KxTrimmedFitPointCurveType:
      return new KxTrimmedFitPointCurve();
    case KxWholeBlendCurveType:
      return new KxWholeBlendCurve();
    case KxTrimmedBlendCurveType:
      return new KxTrimmedBlendCurve();
    case KxWholeChamferCurveType:
      return new KxWholeChamferCurve();
    case KxTrimmedChamferCurveType:
      return new KxTrimmedChamferCurve();
    case KxWholeFilletCurveType:
      return new KxWholeFilletCurve();
    case KxTrimmedFilletCurveType:
      return new KxTrimmedFilletCurve();
    // Made here once their classes exist (each "return new X();", null when the heap is exhausted):
    case KxOffsetSurfaceType:  // KxOffsetSurface
    case KxWiggleSurfaceType:  // KxWiggleSurface
    case KxCVSurfaceType:      // KxCVSurface
      return nullptr;
    default:
      return nullptr;
  }
}
