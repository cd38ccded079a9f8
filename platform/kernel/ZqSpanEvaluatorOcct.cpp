// ZqLoadSpanCurve / ZqLoadSpanSurface: flat knots and homogeneous poles of an OCCT B-spline, with its
// range and periodicity. May throw OCCT exceptions: callers run it inside the fence.
#include "kernel/ZqSpanEvaluatorOcct.h"

#include <TColStd_Array1OfReal.hxx>

#include "kernel/ZqOcct.h"

// Flattens an OCCT B-spline into the plain arrays the span evaluator reads. Both loaders first
// empty and unbind the output, so an early return leaves no old data behind, then take range and
// periodicity from the source as given. A periodic direction is opened on a copy, and pole and
// knot counts are read only after that, because opening changes them. The closing Bind needs the
// filled arrays, so it comes last and its result is the loader's answer.
bool ZqLoadSpanCurve(const Handle(Geom_BSplineCurve) & source, ZqSpanEvaluator::CurveData& data) {
  data.knots.clear();
  data.pw.clear();
  data.Bind(1, false);
  if (source.IsNull() || source->Degree() > ZqNurbsMath::kMaxDegree) return false;
  Handle(Geom_BSplineCurve) bs = source;
  data.periodic = source->IsPeriodic();
  data.first = source->FirstParameter();
  data.last = source->LastParameter();
  if (data.periodic) {
    // SetNotPeriodic rewrites the spline in place, and the source handle still belongs to the
    // caller's geometry.
    bs = Handle(Geom_BSplineCurve)::DownCast(source->Copy());
    bs->SetNotPeriodic();
  }
  const int n = bs->NbPoles();
  // An open spline has poles + degree + 1 flat knots: a cubic with 4 poles gives 8.
  TColStd_Array1OfReal knots(1, n + bs->Degree() + 1);
  bs->KnotSequence(knots);
  data.knots.assign(knots.begin(), knots.end());
  data.pw.resize(static_cast<size_t>(n) * 4);
  const bool rational = bs->IsRational();
  for (int i = 0; i < n; ++i) {
    const gp_Pnt p = bs->Pole(i + 1);
    const double w = rational ? bs->Weight(i + 1) : 1.0;
    double* q = &data.pw[static_cast<size_t>(i) * 4];
    // The pole is stored multiplied by its weight: (2, 0, 0) with weight 0.5 becomes (1, 0, 0,
    // 0.5).
    q[0] = p.X() * w;
    q[1] = p.Y() * w;
    q[2] = p.Z() * w;
    q[3] = w;
  }
  return data.Bind(bs->Degree(), rational);
}

bool ZqLoadSpanSurface(const Handle(Geom_BSplineSurface) & source, ZqSpanEvaluator::SurfaceData& data) {
  data.knotsU.clear();
  data.knotsV.clear();
  data.pw.clear();
  data.Bind(1, 1, 0, 0, false);
  if (source.IsNull() || source->UDegree() > ZqNurbsMath::kMaxDegree ||
      source->VDegree() > ZqNurbsMath::kMaxDegree)
    return false;
  Handle(Geom_BSplineSurface) bs = source;
  data.periodicU = source->IsUPeriodic();
  data.periodicV = source->IsVPeriodic();
  source->Bounds(data.box[0], data.box[1], data.box[2], data.box[3]);
  if (data.periodicU || data.periodicV) {
    bs = Handle(Geom_BSplineSurface)::DownCast(source->Copy());
    if (data.periodicU) bs->SetUNotPeriodic();
    if (data.periodicV) bs->SetVNotPeriodic();
  }
  const int nU = bs->NbUPoles();
  const int nV = bs->NbVPoles();
  TColStd_Array1OfReal ku(1, nU + bs->UDegree() + 1);
  TColStd_Array1OfReal kv(1, nV + bs->VDegree() + 1);
  bs->UKnotSequence(ku);
  bs->VKnotSequence(kv);
  data.knotsU.assign(ku.begin(), ku.end());
  data.knotsV.assign(kv.begin(), kv.end());
  data.pw.resize(static_cast<size_t>(nU) * nV * 4);
  const bool rational = bs->IsURational() || bs->IsVRational();
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const gp_Pnt p = bs->Pole(i + 1, j + 1);
      const double w = ZqOcct::SurfaceWeight(bs, i + 1, j + 1);
      // V runs fastest: with nV = 4, pole (1, 2) starts at (1 * 4 + 2) * 4 = 24.
      double* q = &data.pw[(static_cast<size_t>(i) * nV + j) * 4];
      q[0] = p.X() * w;
      q[1] = p.Y() * w;
      q[2] = p.Z() * w;
      q[3] = w;
    }
  return data.Bind(bs->UDegree(), bs->VDegree(), nU, nV, rational);
}
