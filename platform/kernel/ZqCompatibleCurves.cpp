/*
 * Brings curves to one degree and one knot vector so that their poles correspond one to one. Each
 * curve is first copied as a clamped open B-spline, on [0, 1] if wanted; MakeCompatible then
 * raises degrees, gathers all knots in a KnotUnion and refines each curve that lacks some. The
 * copies are changed in place, the source curves are not.
 */
#include "kernel/ZqCompatibleCurves.h"

#include <BSplCLib.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCurveSpline.h"

namespace ZqCompatible {

Handle(Geom_BSplineCurve) ClampedCopy(const ZqCurve& curve) {
  ZqCurveSpline spline;
  if (!spline.Load(curve)) return nullptr;
  Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(spline.bs->Copy());
  if (bs->IsPeriodic()) bs->SetNotPeriodic();
  // A clamped end knot has multiplicity degree + 1, which is 4 for a cubic.
  const int end = bs->Degree() + 1;
  if (bs->Multiplicity(1) < end || bs->Multiplicity(bs->NbKnots()) < end)
    bs->Segment(bs->FirstParameter(), bs->LastParameter());
  return bs;
}

Handle(Geom_BSplineCurve) OpenNormalised(const ZqCurve& curve) {
  Handle(Geom_BSplineCurve) bs = ClampedCopy(curve);
  if (bs.IsNull()) return nullptr;
  if (bs->FirstParameter() == 0.0 && bs->LastParameter() == 1.0) return bs;
  TColStd_Array1OfReal knots(1, bs->NbKnots());
  bs->Knots(knots);
  // Maps the knots linearly, so 2, 3, 6 become 0, 0.25, 1; the poles and the shape stay.
  BSplCLib::Reparametrize(0.0, 1.0, knots);
  bs->SetKnots(knots);
  return bs;
}

void KnotUnion::Add(double x, int mult) {
  auto it = std::lower_bound(values.begin(), values.end(), x - kKnotMerge);
  // Taken before the insert, which invalidates the iterator; values and mults must stay parallel.
  const size_t at = static_cast<size_t>(it - values.begin());
  if (it != values.end() && std::fabs(*it - x) <= kKnotMerge) {
    mults[at] = std::max(mults[at], mult);
    return;
  }
  values.insert(it, x);
  mults.insert(mults.begin() + static_cast<long>(at), mult);
}

bool KnotUnion::Matches(const Geom_BSplineCurve& c) const {
  if (c.NbKnots() != static_cast<int>(values.size())) return false;
  for (int i = 1; i <= c.NbKnots(); ++i)
    if (c.Knot(i) != values[static_cast<size_t>(i) - 1] ||
        c.Multiplicity(i) != mults[static_cast<size_t>(i) - 1])
      return false;
  return true;
}

void KnotUnion::Arrays(TColStd_Array1OfReal& k, TColStd_Array1OfInteger& m) const {
  k.Resize(1, static_cast<int>(values.size()), false);
  m.Resize(1, static_cast<int>(values.size()), false);
  for (size_t i = 0; i < values.size(); ++i) {
    k.SetValue(static_cast<int>(i) + 1, values[i]);
    m.SetValue(static_cast<int>(i) + 1, mults[i]);
  }
}

bool MakeCompatible(Curves& curves) {
  int degree = 1;
  for (const auto& c : curves) degree = std::max(degree, c->Degree());
  KnotUnion all;
  for (auto& c : curves) {
    // Raising the degree also raises knot multiplicities, so it has to come before the knots are
    // collected.
    if (c->Degree() < degree) c->IncreaseDegree(degree);
    for (int i = 1; i <= c->NbKnots(); ++i) all.Add(c->Knot(i), c->Multiplicity(i));
  }
  TColStd_Array1OfReal k(1, 1);
  TColStd_Array1OfInteger m(1, 1);
  all.Arrays(k, m);
  for (auto& c : curves)
    if (!all.Matches(*c)) c->InsertKnots(k, m, kKnotMerge, Standard_False);
  for (const auto& c : curves)
    if (c->NbPoles() != curves.front()->NbPoles() || c->NbKnots() != curves.front()->NbKnots()) return false;
  return true;
}

}  // namespace ZqCompatible
