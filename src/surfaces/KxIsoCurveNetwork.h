// The curves that rebuild a surface as a loft of its shape, shared by the surface's own conversions and
// the model's UV-loft: iso-curves of a kernel surface as curve objects (exact CV curves, or fit-point
// curves sampled along them), and the UV-loft network in both its forms. All kernel work is done before
// any object is made, so a surface that cannot give every curve makes nothing. Library-internal.
#pragma once

#include <vector>

#include "core/KxExport.h"
#include "geom/TqArray.h"
#include "geom/TqGePoint3d.h"
#include "kernel/ZqCVCurve.h"

class KxCurve;
class KxModel;
class KxUVLoftSurface;
class ZqSurface;

namespace kxnetwork {

// One iso-curve as the kernel gave it, and its samples when it is to become a fit-point curve.
struct KX_API IsoCurve {
  ZqCVCurve exact;
  TqArray<TqGePoint3d> positions;
};

// count iso-curves of g evenly over its parameter box, at constant u (atConstantU) or v; with fitPoints
// each sampled at 2 x its vertex count evenly spaced parameters, both ends included. False (out
// partly filled) when one is empty or cannot be sampled, or for a count below 2.
KX_API bool IsoCurves(const ZqSurface& g, bool atConstantU, int count, bool fitPoints,
                      std::vector<IsoCurve>& out);

// The curve object of an iso-curve: a new fit-point curve through its samples with fitPoints, else a
// new CV curve of it.
KX_API KxCurve* MakeCurve(KxModel& model, const IsoCurve& c, bool fitPoints);

// A new UV-loft of g's shape with new curves: the iso-curve form (U list at constant u, V list at
// constant v) unless fitPoints and sharedGrid, else the shared-grid form (pointsBetween samples
// between crossings; the U list runs along u; each crossing one fused point). sharedForm tells which.
// Null, nothing made, for counts below 2, a negative pointsBetween, a grid too large to index, or
// curves the kernel cannot give.
KX_API KxUVLoftSurface* BuildUVLoft(KxModel& model, const ZqSurface& g, int uCount, int vCount, int fitPoints,
                                    int pointsBetween, int sharedGrid, bool& sharedForm);

}  // namespace kxnetwork
