// CurveCurveIntersect: the meeting of two curves of any kind nearest two seeds, found by the kernel's
// own subdivision and Newton solver (ZqCurveIntersector), with the trim sides the seeds ask for.
#include <algorithm>
#include <cmath>

#include "kernel/ZqCurveIntersector.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqOcct.h"

namespace {

// The side a result keeps: the seed's own, else the one holding the seed.
ZqCurveTrimPoint::TrimDirection SideOf(const ZqCurveTrimPoint& seed, double result) {
  if (seed.Side() != ZqCurveTrimPoint::kUnset) return seed.Side();
  return seed.Parameter() <= result ? ZqCurveTrimPoint::kKeepBefore : ZqCurveTrimPoint::kKeepAfter;
}

}  // namespace

namespace ZqI {

errCode CurveCurveIntersect(const ZqCurve* g1, const ZqCurve* g2, const ZqCurveTrimPoint& seed1,
                            const ZqCurveTrimPoint& seed2, ZqCurveTrimPoint& result1,
                            ZqCurveTrimPoint& result2) {
  if (g1 == nullptr || g2 == nullptr) return eBadInput;
  if (!std::isfinite(seed1.Parameter()) || !std::isfinite(seed2.Parameter())) return eBadInput;
  return ZqOcct::Fence([&]() {
    ZqCurveSpline a, b;
    if (!a.Load(*g1) || !b.Load(*g2)) return eBadInput;
    const double u0 = a.Clamp(seed1.Parameter()), v0 = b.Clamp(seed2.Parameter());
    // The global tolerance, or the rounding of the coordinates when that is more.
    const double tol = std::max(TqGeContext::gTol.equalPoint, 1e-14 * std::max(a.Size(), b.Size()));
    ZqCurveIntersector intersector(a, b, tol);
    ZqCurveMeeting m;
    if (!intersector.Nearest(u0, v0, m)) return eNoResult;
    ZqCurveTrimPoint seed1Clamped(u0, seed1.Side()), seed2Clamped(v0, seed2.Side());
    result1 = ZqCurveTrimPoint(m.u, SideOf(seed1Clamped, m.u));
    result2 = ZqCurveTrimPoint(m.v, SideOf(seed2Clamped, m.v));
    return eOk;
  });
}

}  // namespace ZqI
