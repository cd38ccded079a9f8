// The curves read off one surface: flow lines (clipped to a sheet's kept part around the seed), the
// edge nearest a seed, and the curve beside a curve on its surface. The intersections and projections
// are in ZqISurfaceIntersect.cpp and ZqIProjectCurves.cpp.
#include "kernel/ZqISurfaceCurves.h"

#include <BRepClass_FaceClassifier.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSheetFaceOcct.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "kernel/ZqSurfaceSolver.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using ZqI::errCode;

// The pieces [a, b] of the iso line of direction dir (0: along u at v = p, 1: along v at u = p) that lie
// inside the sheet's trim loops, in order.
std::vector<std::pair<double, double>> KeptPieces(const ZqSheetSurface& sheet, int dir, double p, double lo,
                                                  double hi) {
  // Both ends of the line are cuts from the start, so the sorted cuts cover the whole range even
  // where no loop crosses it. With a range of 0 to 10 and a hole crossed at 4 and 6, the cuts are
  // 0, 4, 6, 10, the midpoints tested are 2, 5 and 8, and the pieces kept are [0, 4] and [6, 10].
  std::vector<double> cuts = {lo, hi};
  const ZqFace* face = sheet.GetFaceByIndex(0);
  const gp_Pnt2d origin = dir == 0 ? gp_Pnt2d(lo, p) : gp_Pnt2d(p, lo);
  const gp_Dir2d along = dir == 0 ? gp_Dir2d(1, 0) : gp_Dir2d(0, 1);
  // The origin sits at lo, so the line's own parameter runs from 0 to hi - lo. The cuts are
  // therefore read from the coordinates of the meeting points, which are already in the surface's
  // u or v.
  Handle(Geom2d_TrimmedCurve) line = new Geom2d_TrimmedCurve(new Geom2d_Line(origin, along), 0.0, hi - lo);
  bool trimmed = false;
  for (int l = 0; face != nullptr && l < face->NumberOfLoops(); ++l) {
    const ZqLoop* loop = face->GetLoopByIndex(l);
    if (loop->IsANaturalLoop()) continue;
    for (int e = 0; e < loop->NumberOfEdges(); ++e) {
      const ZqEdge* edge = loop->GetEdgeByIndex(e);
      if (edge->IsANaturalEdge()) continue;
      Handle(Geom2d_BSplineCurve) c = ZqSheetAccess::EdgeCurve(*edge);
      if (c.IsNull()) continue;
      // Set as soon as a trimming curve exists, whether or not the line meets it: a line that
      // crosses no loop may still lie wholly outside the kept part, so its midpoint has to be
      // classified below.
      trimmed = true;
      Geom2dAPI_InterCurveCurve meet(line, c, 1e-9 * std::max(1.0, hi - lo));
      for (int k = 1; k <= meet.NbPoints(); ++k) {
        const gp_Pnt2d q = meet.Point(k);
        cuts.push_back(dir == 0 ? q.X() : q.Y());
      }
    }
  }
  if (!trimmed) return {{lo, hi}};
  std::sort(cuts.begin(), cuts.end());
  const TopoDS_Face& f = ZqSheetAccess::Face(sheet);
  std::vector<std::pair<double, double>> pieces;
  const double gap = 1e-9 * std::max(1.0, hi - lo);
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double a = std::max(lo, cuts[i]), b = std::min(hi, cuts[i + 1]);
    // Drops the empty stretches left by repeated cuts, such as a line passing through the corner
    // shared by two edges.
    if (!(b - a > gap)) continue;
    const double m = 0.5 * (a + b);
    const gp_Pnt2d q = dir == 0 ? gp_Pnt2d(m, p) : gp_Pnt2d(p, m);
    if (f.IsNull()) break;
    BRepClass_FaceClassifier inside(f, q, 1e-9);
    // No cut lies strictly between a and b, so the midpoint speaks for the whole stretch. A
    // midpoint on the boundary does not count as inside.
    if (inside.State() != TopAbs_IN) continue;
    // Joins stretches that touch. A loop that only grazes the line at 4 gives [0, 4] and [4, 10],
    // both inside, which become [0, 10] again.
    if (!pieces.empty() && a - pieces.back().second <= gap)
      pieces.back().second = b;
    else
      pieces.emplace_back(a, b);
  }
  return pieces;
}

// The flow line of direction dir (0 U, 1 V) at p, clipped on a sheet to the piece holding the seed.
errCode FlowLine(const ZqSurface* surface, int dir, double p, const TqGePoint2d& seed, bool clip,
                 ZqCurve*& out) {
  out = nullptr;
  if (surface == nullptr || !surface->IsValid()) return ZqI::eBadInput;
  if (!std::isfinite(p)) return ZqI::eBadInput;
  ZqCurve* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    ZqSurfaceSolver s;
    if (!s.Load(*surface)) return ZqI::eBadInput;
    const double* box = s.Box();
    // The line at p runs across the other direction's range.
    const int across = 1 - dir;
    // The box is laid out as u low, u high, v low, v high. For a U line (dir 0) across is 1, so p
    // is checked against box[2] and box[3], while the line itself runs from box[0] to box[1].
    const double plo = box[2 * across], phi = box[2 * across + 1];
    double at = p;
    if (s.Periodic(across)) {
      at = ZqCurveParam::IntoPeriod(p, plo, phi);
    } else {
      const double slack = ZqCurveParam::Slack(plo, phi);
      if (p < plo - slack || p > phi + slack) return ZqI::eOutOfRange;
      // A p that overshoots by no more than the slack is accepted but pulled back, so the line
      // never lies outside the box.
      at = std::clamp(p, plo, phi);
    }
    double a = box[2 * dir], b = box[2 * dir + 1];
    const ZqSheetSurface* sheet = ZqSheetSurface::Cast(surface);
    if (clip && sheet != nullptr) {
      const std::vector<std::pair<double, double>> pieces = KeptPieces(*sheet, dir, at, a, b);
      if (pieces.empty()) return ZqI::eNoResult;
      const double want = dir == 0 ? seed.x : seed.y;
      // The distance is zero inside a piece, and of equally near pieces the first wins. With
      // pieces [0, 4] and [6, 10], a seed at 5.5 is 1.5 from the first and 0.5 from the second, so
      // the second is kept.
      double best = 1e300;
      for (const auto& piece : pieces) {
        const double d =
            want < piece.first ? piece.first - want : (want > piece.second ? want - piece.second : 0.0);
        if (d < best) {
          best = d;
          a = piece.first;
          b = piece.second;
        }
      }
    }
    // The parameters are the running coordinate itself, so the parameter of the curve equals u on
    // a U line and v on a V line, also after clipping.
    const std::vector<double> t = {a, b};
    const std::vector<double> us = dir == 0 ? std::vector<double>{a, b} : std::vector<double>{at, at};
    const std::vector<double> vs = dir == 0 ? std::vector<double>{at, at} : std::vector<double>{a, b};
    made = ZqNewCurveOnWholeSurface(ZqInterpolateUV(us, vs, t), *surface);
    return made != nullptr ? ZqI::eOk : ZqI::eNoResult;
  });
  if (code == ZqI::eOk) out = made;
  return code;
}

// The input of a surface offset: the uv curve, its surface and the parameter range to follow.
struct OnSurface {
  Handle(Geom2d_Curve) uv;
  const ZqSurface* surface = nullptr;
  double a = 0.0, b = 0.0;
};

// Unwraps one level of trimming. The uv curve and surface come from the basis, but the range comes
// from the curve passed in, so a trimmed curve is followed only over its kept part. The curve must
// not be null, and the surface pointer is borrowed from it.
bool TakeOnSurface(const ZqCurve* curve, OnSurface& in) {
  const ZqCurveOnSurface* cos = ZqCurveOnSurface::Cast(curve);
  if (cos == nullptr && curve->Kind() == ZqKind::kTrimmedCurve)
    cos = ZqCurveOnSurface::Cast(static_cast<const ZqTrimmedCurve*>(curve)->Basis());
  if (cos == nullptr || !cos->IsValid()) return false;
  if (curve->ParameterRange(in.a, in.b) != ZqI::eOk || !(in.a < in.b)) return false;
  in.uv = ZqUVCurveAccess::Geom(*cos).curve;
  in.surface = cos->BaseSurface();
  return true;
}

// Handed to OffsetSample as its untyped context. The solver is borrowed and must outlive the fit;
// a negative distance walks to the other side.
struct OffsetWalk {
  const ZqSurfaceSolver* s;
  Handle(Geom2d_Curve) uv;
  double distance;
  double tol;
};

// The point at distance from the input's point at t, walked across the curve on the surface in eight
// steps, each moving along the surface's tangent plane and projected back.
bool OffsetSample(void* context, double t, double& u, double& v) {
  const OffsetWalk& w = *static_cast<const OffsetWalk*>(context);
  gp_Pnt2d q;
  gp_Vec2d d;
  w.uv->D1(t, q, d);
  u = q.X();
  v = q.Y();
  gp_Pnt p;
  gp_Vec su, sv;
  w.s->D1(u, v, p, su, sv);
  gp_Vec n = su.Crossed(sv);
  // The chain rule turns the uv derivative into the 3-D tangent of the curve on the surface.
  const gp_Vec tangent = su * d.X() + sv * d.Y();
  // The order of the product fixes the side: with the normal along +z and the tangent along +x,
  // across points to +y, the left of travel.
  gp_Vec across = n.Crossed(tangent);
  // Fails where the curve stands still or su and sv are parallel, since no sideways direction
  // exists there. Written negated so that a NaN fails too.
  if (!(across.Magnitude() > 0.0)) return false;
  across.Normalize();
  constexpr int kSteps = 8;
  const double h = w.distance / kSteps;
  for (int k = 0; k < kSteps; ++k) {
    const gp_Pnt x = p.Translated(across * h);
    bool edge = false;
    // The (u, v) of the previous step is the starting guess, which keeps the walk on the same part
    // of the surface.
    w.s->Project(x, u, v, &edge);
    if (edge) return false;
    gp_Pnt np;
    gp_Vec nn;
    if (!w.s->Normal(u, v, np, nn)) return false;
    // Keep heading the same way within the new tangent plane.
    across -= nn * across.Dot(nn);
    if (!(across.Magnitude() > 0.0)) return false;
    across.Normalize();
    // The next step starts from the surface point, not from x, so the lift off the tangent plane
    // does not build up over the steps.
    p = np;
  }
  return true;
}

}  // namespace

namespace ZqI {

errCode CreateUFlowLineCurve(const ZqSurface* surface, double p, const TqGePoint2d& seed, ZqCurve*& out) {
  return FlowLine(surface, 0, p, seed, true, out);
}

errCode CreateVFlowLineCurve(const ZqSurface* surface, double p, const TqGePoint2d& seed, ZqCurve*& out) {
  return FlowLine(surface, 1, p, seed, true, out);
}

errCode CreateEdgeCurve(const ZqSurface* surface, const TqGePoint2d& seed, ZqCurve*& out) {
  out = nullptr;
  if (surface == nullptr || !surface->IsValid()) return eBadInput;
  if (!std::isfinite(seed.x) || !std::isfinite(seed.y)) return eBadInput;
  ZqSurfaceEdgeId edge;
  const errCode found = surface->NearestEdge(seed, edge);
  if (found != eOk) return found;
  double u0, u1, v0, v1;
  surface->ParameterRange(u0, u1, v0, v1);
  // An edge of constant u runs along v, so it is a V flow line at that u, and the reverse for
  // constant v. Clipping is off because the whole edge is wanted, even on a sheet.
  switch (edge.Edge()) {
    case ZqSurfaceEdgeId::kULow:
      return FlowLine(surface, 1, u0, seed, false, out);
    case ZqSurfaceEdgeId::kUHigh:
      return FlowLine(surface, 1, u1, seed, false, out);
    case ZqSurfaceEdgeId::kVLow:
      return FlowLine(surface, 0, v0, seed, false, out);
    default:
      return FlowLine(surface, 0, v1, seed, false, out);
  }
}

errCode CreateOffsetCurveOnSurface(const ZqCurve* curve, double distance, ZqCurve*& out) {
  out = nullptr;
  if (curve == nullptr || !std::isfinite(distance)) return eBadInput;
  ZqCurve* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    OnSurface in;
    if (!TakeOnSurface(curve, in)) return eBadInput;
    ZqSurfaceSolver s;
    if (!s.Load(*in.surface)) return eBadInput;
    // A quarter of the promised relative accuracy: a surface of size 40 gives 1e-6, and sizes
    // below 1 count as 1.
    const double tol = 0.25 * kSurfaceCurveTolerance * std::max(1.0, s.Size());
    OffsetWalk walk{&s, in.uv, distance, tol};
    // Eight samples per span of both directions together: 4 and 1 spans give 40, a single span
    // each way gives the minimum of 16, and 64 or more in total reach the cap of 512.
    const int n = std::clamp(8 * (s.Spans(0) + s.Spans(1)), 16, 512);
    // Only a formal start: OffsetSample overwrites the incoming (u, v) with the input curve's
    // point at t, so each sample is independent of the one before.
    const gp_Pnt2d start = in.uv->Value(in.a);
    Handle(Geom2d_Curve) uv = ZqFitUVCurve(s, OffsetSample, &walk, in.a, in.b, n, start.X(), start.Y(), tol);
    if (uv.IsNull()) return eNoResult;
    made = ZqNewCurveOnWholeSurface(uv, *in.surface);
    return made != nullptr ? eOk : eNoResult;
  });
  if (code == eOk) out = made;
  return code;
}

}  // namespace ZqI
