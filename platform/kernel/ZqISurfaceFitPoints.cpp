// The fit-point generators of interpolated surfaces: a new row or column of points on the surface at a
// parameter (for inserting and breaking), and the grid one line larger across an extended edge. They
// read the fit parameters the interpolation stored, so the grids they give line up with the surface's
// own fit points.
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"

namespace {

bool HasFitGrid(const ZqSurface* s) {
  return s != nullptr && s->IsValid() && s->FitParametersU().size() >= 2 && s->FitParametersV().size() >= 2;
}

// The line at parameter at across the stored fit parameters along (inU: rows at u, else columns at v).
ZqI::errCode AdditionalLine(bool inU, double at, const ZqSurface* s, TqArray<TqGePoint3d>& positions,
                            int& index) {
  if (!HasFitGrid(s) || !std::isfinite(at)) return ZqI::eBadInput;
  const std::vector<double>& along = inU ? s->FitParametersU() : s->FitParametersV();
  const std::vector<double>& across = inU ? s->FitParametersV() : s->FitParametersU();
  const double slack = ZqCurveParam::Slack(along.front(), along.back());
  if (at < along.front() - slack || at > along.back() + slack) return ZqI::eOutOfRange;
  int below = 0;
  for (double p : along) {
    if (std::fabs(p - at) <= slack) return ZqI::eNoResult;
    below += p < at ? 1 : 0;
  }
  TqArray<TqGePoint3d> line;
  line.setPhysicalLength(static_cast<int>(across.size()));
  for (double q : across) {
    TqGePoint3d p;
    const ZqI::errCode code = inU ? s->Evaluate(at, q, p) : s->Evaluate(q, at, p);
    if (code != ZqI::eOk) return code;
    line.append(p);
  }
  positions = line;
  index = below;
  return ZqI::eOk;
}

}  // namespace

namespace ZqI {

errCode GenerateAdditionalSurfaceUFitPoints(double u, const ZqSurface* s, TqArray<TqGePoint3d>& positions,
                                            int& row) {
  return AdditionalLine(true, u, s, positions, row);
}

errCode GenerateAdditionalSurfaceVFitPoints(double v, const ZqSurface* s, TqArray<TqGePoint3d>& positions,
                                            int& column) {
  return AdditionalLine(false, v, s, positions, column);
}

errCode GenerateExtendedSurfaceFitPoints(const ZqSurface* s, const ZqSurfaceEdgeId& edge, double distance,
                                         int& nU, int& nV, TqArray<TqGePoint3d>& positions) {
  if (!HasFitGrid(s)) return eBadInput;
  const int which = edge.Edge();
  if (which < ZqSurfaceEdgeId::kULow || which > ZqSurfaceEdgeId::kVHigh) return eOutOfRange;
  ZqCVSurface* copy = nullptr;
  errCode code = CreateCVSurfaceFromSurface(*s, copy);
  std::unique_ptr<ZqCVSurface> grown(copy);
  if (code != eOk) return code;
  // The old region keeps its points and parameters, so the old fit parameters still find the old points.
  if ((code = grown->Extend(edge, distance)) != eOk) return code;
  double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  grown->ParameterRange(uLo, uHi, vLo, vHi);
  std::vector<double> pu = s->FitParametersU(), pv = s->FitParametersV();
  switch (which) {
    case ZqSurfaceEdgeId::kULow:
      pu.insert(pu.begin(), uLo);
      break;
    case ZqSurfaceEdgeId::kUHigh:
      pu.push_back(uHi);
      break;
    case ZqSurfaceEdgeId::kVLow:
      pv.insert(pv.begin(), vLo);
      break;
    default:
      pv.push_back(vHi);
      break;
  }
  TqArray<TqGePoint3d> grid;
  grid.setPhysicalLength(static_cast<int>(pu.size() * pv.size()));
  for (double u : pu)
    for (double v : pv) {
      TqGePoint3d p;
      if ((code = grown->Evaluate(u, v, p)) != eOk) return code;
      grid.append(p);
    }
  nU = static_cast<int>(pu.size());
  nV = static_cast<int>(pv.size());
  positions = grid;
  return eOk;
}

}  // namespace ZqI
