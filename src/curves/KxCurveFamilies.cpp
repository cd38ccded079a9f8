// The table of curve families.
#include "curves/KxCurveFamilies.h"

namespace {

using R = KxTrimmedRebuild;

// Holds one row per curve family and answers two lookups on it: which family a class code belongs
// to, and which code an object of that class registers under with its model.
// KxCurveRegistrationCode finds the row through KxFindCurveFamily and then picks the registered
// code for the role the given code plays in it. The rows are filled by position in the field order
// of KxCurveFamily, so the last two flags, inputFirstOnDelete and inputErrorPoints, are easily
// swapped without an error from the compiler. The table is constant, so lookups share no changing
// state.
const KxCurveFamily kFamilies[] = {
    {Kx::KxFitPointCurveType, Kx::KxWholeFitPointCurveType, Kx::KxWholeFitPointCurveType,
     Kx::KxTrimmedFitPointCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, false},
    {Kx::KxTransformCurveType, Kx::KxWholeTransformCurveType, Kx::KxWholeTransformCurveType,
     Kx::KxTrimmedTransformCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxBlendCurveType, Kx::KxWholeBlendCurveType, Kx::KxWholeBlendCurveType, Kx::KxTrimmedBlendCurveType,
     Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxChamferCurveType, Kx::KxWholeChamferCurveType, Kx::KxWholeChamferCurveType,
     Kx::KxTrimmedChamferCurveType, Kx::KxTrimmedChamferCurveType, R::ChamferFillet, false, true},
    {Kx::KxFilletCurveType, Kx::KxWholeFilletCurveType, Kx::KxWholeFilletCurveType,
     Kx::KxTrimmedFilletCurveType, Kx::KxTrimmedFilletCurveType, R::ChamferFillet, false, true},
    {Kx::KxOffsetCurveType, Kx::KxWholeOffsetCurveType, Kx::KxWholeOffsetCurveType,
     Kx::KxTrimmedOffsetCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxExternalCurveType, Kx::KxWholeExternalCurveType, Kx::KxWholeExternalCurveType,
     Kx::KxTrimmedExternalCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxMirrorCurveType, Kx::KxWholeMirrorCurveType, Kx::KxWholeMirrorCurveType,
     Kx::KxTrimmedMirrorCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxSurfaceParameterCurveType, Kx::KxWholeSurfaceParameterCurveType,
     Kx::KxWholeSurfaceParameterCurveType, Kx::KxTrimmedSurfaceParameterCurveType,
     Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxNormalProjectCurveType, Kx::KxWholeNormalProjectCurveType, Kx::KxNormalProjectCurveType,
     Kx::KxTrimmedNormalProjectCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxProjectedCurveType, Kx::KxWholeProjectedCurveType, Kx::KxProjectedCurveType,
     Kx::KxTrimmedProjectedCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxSurfaceIntersectionCurveType, Kx::KxWholeSurfaceIntersectionCurveType,
     Kx::KxWholeSurfaceIntersectionCurveType, Kx::KxTrimmedSurfaceIntersectionCurveType,
     Kx::KxTrimmedSurfaceIntersectionCurveType, R::Standard, false, true},
    {Kx::KxSurfaceOffsetCurveType, Kx::KxWholeSurfaceOffsetCurveType, Kx::KxWholeSurfaceOffsetCurveType,
     Kx::KxTrimmedSurfaceOffsetCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxCVCurveType, Kx::KxWholeCVCurveType, Kx::KxCVCurveType, Kx::KxTrimmedCVCurveType,
     Kx::KxCVCurveType, R::Standard, true, false},
    {Kx::Kx2dSurfaceCurveType, Kx::KxWhole2dSurfaceCurveType, Kx::Kx2dSurfaceCurveType,
     Kx::KxTrimmed2dSurfaceCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
    {Kx::KxSurfaceFitPointCurveType, Kx::KxWholeSurfaceFitPointCurveType, Kx::KxWholeSurfaceFitPointCurveType,
     Kx::KxTrimmedSurfaceFitPointCurveType, Kx::KxTrimmedSurfaceFitPointCurveType, R::Standard, false, false},
    {Kx::KxSurfaceEdgeCurveType, Kx::KxWholeSurfaceEdgeCurveType, Kx::KxWholeSurfaceEdgeCurveType,
     Kx::KxTrimmedSurfaceEdgeCurveType, Kx::KxTrimmedFitPointCurveType, R::Standard, false, true},
};

}  // namespace

// Matches the family, whole and trimmed columns but not the registered ones. A trimmed offset
// curve registers as KxTrimmedFitPointCurveType, so looking up that registered code gives the
// fit-point row, not the offset row; pass the class's own code to get its own family. The pointer
// refers to the static table and must not be freed.
const KxCurveFamily* KxFindCurveFamily(Kx::Types code) {
  for (const KxCurveFamily& f : kFamilies) {
    if (f.family == code || f.whole == code || f.trimmed == code) return &f;
  }
  return nullptr;
}

Kx::Types KxCurveRegistrationCode(Kx::Types code) {
  const KxCurveFamily* f = KxFindCurveFamily(code);
  if (f == nullptr) return code;
  // A whole normal-projection curve, for instance, goes in as KxWholeNormalProjectCurveType and
  // comes out as KxNormalProjectCurveType, its family's code.
  if (code == f->whole) return f->wholeRegistered;
  // Several families share one answer here: trimmed blend, offset and mirror curves all come out
  // as KxTrimmedFitPointCurveType.
  if (code == f->trimmed) return f->trimmedRegistered;
  // Only the abstract family code gets this far, and it stands for itself.
  return code;
}
