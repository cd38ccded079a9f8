// KxModel: rebuilding a surface as a UV-loft, a network of crossing curves of its shape, in place of the
// untrimmed root of its trim chain.
//
// Two forms. The iso-curve form takes exact iso-curves (CV curves, or fit-point curves sampled along
// them); its U list holds curves at constant u, so its normal is flipped to keep the surface's side. The
// shared-grid form samples one table of positions and runs fit-point curves through its rows and
// columns, fusing each crossing into one shared point; its U list holds the curves running along u.
//
// All kernel work (iso-curves, samples) is done before anything is made: a surface that cannot give
// every curve converts to nothing, with nothing created or replaced.
#include <climits>
#include <string>
#include <vector>

#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxFitPointCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqArray.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxUVLoftSurface.h"

using kxmodel::Member;

namespace {

// The parameter at step k of count - 1 equal steps over [lo, hi].
double Step(double lo, double hi, int k, int count) { return lo + k * (hi - lo) / (count - 1); }

// Positions along c at 2 x its vertex count evenly spaced parameters, both ends included; false when
// the curve cannot be sampled.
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

// One curve of the network as the kernel gave it: an exact curve, or positions for a fit-point curve.
struct NetworkCurve {
  ZqCVCurve exact;
  TqArray<TqGePoint3d> positions;
};

// The iso-curves of g: count at constant u (inU) or v, evenly over the parameter box. False when one is
// empty or cannot be sampled.
bool IsoCurves(const ZqSurface& g, bool inU, int count, bool fitPoints, std::vector<NetworkCurve>& out) {
  double u0, u1, v0, v1;
  g.ParameterRange(u0, u1, v0, v1);
  for (int k = 0; k < count; ++k) {
    NetworkCurve c;
    const ZqI::errCode code =
        inU ? g.UIsoCurve(Step(u0, u1, k, count), c.exact) : g.VIsoCurve(Step(v0, v1, k, count), c.exact);
    if (code != ZqI::eOk || !c.exact.IsValid()) return false;
    if (fitPoints && !SampleAlong(c.exact, c.positions)) return false;
    out.push_back(std::move(c));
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

KxCurve* MakeCurve(KxModel& model, const NetworkCurve& c, bool fitPoints) {
  if (fitPoints) return new KxWholeFitPointCurve(&model, c.positions);
  return new KxWholeCVCurve(&model, c.exact);
}

}  // namespace

ReferenceTarget* KxModel::MakeUVLoft(int t, ReferenceTarget* surface, int uCount, int vCount,
                                     int deleteInputs, int fitPoints, int pointsBetween, int sharedGrid) {
  KxSurface* source = KxSurface::Cast(Member(*this, surface));
  // The spacing divides by count - 1.
  if (source == nullptr || uCount < 2 || vCount < 2 || pointsBetween < 0) return nullptr;
  KxSurface* whole = source->WholeSurface();
  if (whole == nullptr || Member(*this, whole->ObjectId()) == nullptr) return nullptr;
  HoldForUndo(0, 0);
  Interval scratch = InfiniteTimeInterval;
  const ZqSurface* g = whole->GetSurface(t, scratch);
  if (g == nullptr) return nullptr;
  const bool shared = fitPoints != 0 && sharedGrid != 0;

  std::vector<NetworkCurve> uIso, vIso;
  std::vector<TqGePoint3d> table;
  const int step = pointsBetween + 1;
  const long long nuWide = static_cast<long long>(uCount - 1) * step + 1;
  const long long nvWide = static_cast<long long>(vCount - 1) * step + 1;
  if (shared) {
    if (nuWide > INT_MAX || nvWide > INT_MAX) return nullptr;
    if (!SampleGrid(*g, static_cast<int>(nuWide), static_cast<int>(nvWide), table)) return nullptr;
  } else if (!IsoCurves(*g, true, uCount, fitPoints != 0, uIso) ||
             !IsoCurves(*g, false, vCount, fitPoints != 0, vIso)) {
    return nullptr;
  }

  auto* loft = new KxUVLoftSurface(this);
  if (shared) {
    const int nu = static_cast<int>(nuWide), nv = static_cast<int>(nvWide);
    std::vector<KxWholeFitPointCurve*> alongU, alongV;
    for (int s = 0; s < vCount; ++s) {
      TqArray<TqGePoint3d> row;
      for (int i = 0; i < nu; ++i) row.append(table[static_cast<size_t>(i) * nv + s * step]);
      alongU.push_back(new KxWholeFitPointCurve(this, row));
      loft->AppendUCurve(alongU.back());
    }
    for (int r = 0; r < uCount; ++r) {
      TqArray<TqGePoint3d> column;
      for (int j = 0; j < nv; ++j) column.append(table[static_cast<size_t>(r * step) * nv + j]);
      alongV.push_back(new KxWholeFitPointCurve(this, column));
      loft->AppendVCurve(alongV.back());
    }
    // Crossing (r, s) is table entry (r * step, s * step): point r * step of the s-th curve along u and
    // point s * step of the r-th curve along v. Pairing by entry, not by equal positions, keeps a seam
    // or pole (where distinct entries coincide) from fusing points of different crossings.
    for (int s = 0; s < vCount; ++s)
      for (int r = 0; r < uCount; ++r) FusePoint(alongU[s]->PointId(r * step), alongV[r]->PointId(s * step));
  } else {
    for (const NetworkCurve& c : uIso) loft->AppendUCurve(MakeCurve(*this, c, fitPoints != 0));
    for (const NetworkCurve& c : vIso) loft->AppendVCurve(MakeCurve(*this, c, fitPoints != 0));
  }

  const std::wstring name = whole->Name() != nullptr ? whole->Name() : L"";
  loft->SetName(name.c_str());
  loft->CopySurfaceProperties(whole);
  // The iso-curve form's lists run the other way round: flipping keeps the surface's side.
  if (!shared) loft->SetFlipNormal(loft->FlipNormal() == 0 ? 1 : 0);
  const KxObjectIdSet inputs = deleteInputs != 0 ? whole->InputCurveSet() : KxObjectIdSet(0, 19);
  ReplaceObject(t, whole, loft);
  for (int i = 0; i < inputs.Count(); ++i) {
    if (Member(*this, inputs.GetIdByIndex(i)) != nullptr) DeleteObject(0, inputs.GetIdByIndex(i), nullptr, 1);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return loft->ObjectId();
}
