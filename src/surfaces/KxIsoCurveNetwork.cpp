// The iso-curve network of a surface: iso-curves and their samples, the curve objects made of them, and
// the UV-loft of both forms with its shared crossings.
#include "surfaces/KxIsoCurveNetwork.h"

#include <climits>
#include <cstddef>

#include "core/KxModel.h"
#include "curves/KxFitPointCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxUVLoftSurface.h"

namespace kxnetwork {

namespace {

// The parameter at step k of count - 1 equal steps over [lo, hi].
double Step(double lo, double hi, int k, int count) { return lo + k * (hi - lo) / (count - 1); }

bool SampleAlong(const ZqCurve& c, TqArray<TqGePoint3d>& out) {
  const int n = 2 * c.AllNumberOfCV();
  double s0 = 0.0, s1 = 0.0;
  if (n < 2 || c.ParameterRange(s0, s1) != ZqI::eOk) return false;
  for (int k = 0; k < n; ++k) {
    TqGePoint3d p;
    if (c.Evaluate(Step(s0, s1, k, n), p) != ZqI::eOk) return false;
    out.append(p);
  }
  return true;
}

// The shared-grid table: nu x nv points of g, row i at u step i, column j at v step j (index i * nv + j).
bool SampleGrid(const ZqSurface& g, int nu, int nv, std::vector<TqGePoint3d>& table) {
  double u0, u1, v0, v1;
  g.ParameterRange(u0, u1, v0, v1);
  table.assign(static_cast<size_t>(nu) * static_cast<size_t>(nv), TqGePoint3d());
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      if (g.Evaluate(Step(u0, u1, i, nu), Step(v0, v1, j, nv), table[static_cast<size_t>(i) * nv + j]) !=
          ZqI::eOk)
        return false;
    }
  return true;
}

}  // namespace

bool IsoCurves(const ZqSurface& g, bool atConstantU, int count, bool fitPoints, std::vector<IsoCurve>& out) {
  if (count < 2) return false;
  double u0, u1, v0, v1;
  g.ParameterRange(u0, u1, v0, v1);
  for (int k = 0; k < count; ++k) {
    IsoCurve c;
    const ZqI::errCode code = atConstantU ? g.UIsoCurve(Step(u0, u1, k, count), c.exact)
                                          : g.VIsoCurve(Step(v0, v1, k, count), c.exact);
    if (code != ZqI::eOk || !c.exact.IsValid()) return false;
    if (fitPoints && !SampleAlong(c.exact, c.positions)) return false;
    out.push_back(std::move(c));
  }
  return true;
}

KxCurve* MakeCurve(KxModel& model, const IsoCurve& c, bool fitPoints) {
  if (fitPoints) return new KxWholeFitPointCurve(&model, c.positions);
  return new KxWholeCVCurve(&model, c.exact);
}

KxUVLoftSurface* BuildUVLoft(KxModel& model, const ZqSurface& g, int uCount, int vCount, int fitPoints,
                             int pointsBetween, int sharedGrid, bool& sharedForm) {
  sharedForm = fitPoints != 0 && sharedGrid != 0;
  // The spacing divides by count - 1.
  if (uCount < 2 || vCount < 2 || pointsBetween < 0) return nullptr;
  std::vector<IsoCurve> uIso, vIso;
  std::vector<TqGePoint3d> table;
  const long long step = static_cast<long long>(pointsBetween) + 1;
  const long long nuWide = static_cast<long long>(uCount - 1) * step + 1;
  const long long nvWide = static_cast<long long>(vCount - 1) * step + 1;
  if (sharedForm) {
    if (nuWide > INT_MAX || nvWide > INT_MAX || nuWide * nvWide > INT_MAX) return nullptr;
    if (!SampleGrid(g, static_cast<int>(nuWide), static_cast<int>(nvWide), table)) return nullptr;
  } else if (!IsoCurves(g, true, uCount, fitPoints != 0, uIso) ||
             !IsoCurves(g, false, vCount, fitPoints != 0, vIso)) {
    return nullptr;
  }

  auto* loft = new KxUVLoftSurface(&model);
  if (!sharedForm) {
    for (const IsoCurve& c : uIso) loft->AppendUCurve(MakeCurve(model, c, fitPoints != 0));
    for (const IsoCurve& c : vIso) loft->AppendVCurve(MakeCurve(model, c, fitPoints != 0));
    return loft;
  }
  const int nu = static_cast<int>(nuWide), nv = static_cast<int>(nvWide), e = static_cast<int>(step);
  std::vector<KxWholeFitPointCurve*> alongU, alongV;
  for (int s = 0; s < vCount; ++s) {
    TqArray<TqGePoint3d> row;
    for (int i = 0; i < nu; ++i) row.append(table[static_cast<size_t>(i) * nv + static_cast<size_t>(s) * e]);
    alongU.push_back(new KxWholeFitPointCurve(&model, row));
    loft->AppendUCurve(alongU.back());
  }
  for (int r = 0; r < uCount; ++r) {
    TqArray<TqGePoint3d> column;
    for (int j = 0; j < nv; ++j) column.append(table[static_cast<size_t>(r) * e * nv + j]);
    alongV.push_back(new KxWholeFitPointCurve(&model, column));
    loft->AppendVCurve(alongV.back());
  }
  // Crossing (r, s) is table entry (r * step, s * step): point r * step of the s-th curve along u and
  // point s * step of the r-th curve along v. On a surface whose crossings are all distinct this is the
  // first equal point a search would find; pairing by entry, not by equal positions, keeps a seam or
  // pole (where distinct entries coincide) from fusing points of different crossings, and costs one
  // lookup per crossing.
  for (int s = 0; s < vCount; ++s)
    for (int r = 0; r < uCount; ++r) model.FusePoint(alongU[s]->PointId(r * e), alongV[r]->PointId(s * e));
  return loft;
}

}  // namespace kxnetwork
