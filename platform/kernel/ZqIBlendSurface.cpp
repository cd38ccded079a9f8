// ZqI::CreateBlendSurface: the two boundaries as compatible B-splines on [0, 1] (the lofts' section
// preparation), a cross tangent per boundary collocated at the Greville abscissae of their common knots
// (ZqLoftMath), and the four cubic Hermite pole rows between them.
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqLoftMath.h"
#include "kernel/ZqLoftSections.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

using ZqI::errCode;

// One input of the blend: its boundary on [0, 1] and, for a surface edge, where the boundary lies on
// the surface.
struct Side {
  // Set by EdgeSide or CurveSide, already turned round when reversal was asked for, so Build reads
  // it from 0 to 1 without looking at the flag.
  Handle(Geom_BSplineCurve) boundary;
  Handle(Geom_BSplineSurface) surface;  // null for a curve input
  int edge = 0;
  bool reversed = false;
  bool reverseTangent = false;
  double tension = 1.0;
  double box[4] = {0, 0, 0, 0};  // u0, u1, v0, v1

  // The surface's (u, v) at boundary parameter s, and the sign that makes the cross derivative leave
  // the surface.
  void EdgePoint(double s, double& u, double& v, bool& alongU, double& outward) const {
    // Undoes the boundary's reversal, because the surface itself is never reversed. With reversed
    // set, s = 0.25 gives t = 0.75, and along a u range of 2 to 6 that is u = 5.
    const double t = reversed ? 1.0 - s : s;
    alongU = edge == ZqSurfaceEdgeId::kVLow || edge == ZqSurfaceEdgeId::kVHigh;
    if (alongU) {
      u = box[0] + t * (box[1] - box[0]);
      v = edge == ZqSurfaceEdgeId::kVLow ? box[2] : box[3];
      // At a low edge the derivative in v points into the surface, so it is negated; at the high
      // edge it already points out.
      outward = edge == ZqSurfaceEdgeId::kVLow ? -1.0 : 1.0;
    } else {
      u = edge == ZqSurfaceEdgeId::kULow ? box[0] : box[1];
      v = box[2] + t * (box[3] - box[2]);
      outward = edge == ZqSurfaceEdgeId::kULow ? -1.0 : 1.0;
    }
  }
};

// The range test relies on the four edge ids being consecutive. EdgeSide depends on it too, as its
// switch lets the default case stand for kVHigh.
bool UsableEdge(const ZqSurfaceEdgeId& e) {
  return e.Edge() >= ZqSurfaceEdgeId::kULow && e.Edge() <= ZqSurfaceEdgeId::kVHigh;
}

// A surface edge as a side (throws only what OCCT throws).
bool EdgeSide(const ZqSurface& s, const ZqSurfaceEdgeId& edge, bool reverse, Side& side) {
  Handle(Geom_BSplineSurface) g = ZqSurfaceAccess::BSpline(s);
  if (g.IsNull()) return false;
  // SetUNotPeriodic and SetVNotPeriodic change the object they are called on, so they must work on
  // a copy or the caller's surface would change.
  g = Handle(Geom_BSplineSurface)::DownCast(g->Copy());
  // The cross derivative is read at the box; a closed direction is opened at its seam first.
  if (g->IsUPeriodic()) g->SetUNotPeriodic();
  if (g->IsVPeriodic()) g->SetVNotPeriodic();
  // Read after the periodic directions are opened, so that the box, the iso curve and the later D1
  // calls all refer to the same parametrisation.
  g->Bounds(side.box[0], side.box[1], side.box[2], side.box[3]);
  side.surface = g;
  side.edge = edge.Edge();
  side.reversed = reverse;
  Handle(Geom_Curve) iso;
  switch (side.edge) {
    case ZqSurfaceEdgeId::kULow:
      iso = g->UIso(side.box[0]);
      break;
    case ZqSurfaceEdgeId::kUHigh:
      iso = g->UIso(side.box[1]);
      break;
    case ZqSurfaceEdgeId::kVLow:
      iso = g->VIso(side.box[2]);
      break;
    default:
      iso = g->VIso(side.box[3]);
      break;
  }
  Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(iso);
  if (bs.IsNull()) return false;
  std::unique_ptr<ZqCurve> wrapped(ZqCurveAccess::NewCVCurve(bs));
  if (wrapped == nullptr) return false;
  side.boundary = ZqCompatible::OpenNormalised(*wrapped);
  if (side.boundary.IsNull()) return false;
  // Reversing a curve on [0, 1] sends s to 1 - s, the same map EdgePoint applies; the two must
  // stay in step, or tangents would be taken at the wrong boundary points.
  if (reverse) side.boundary->Reverse();
  return true;
}

// A curve as a side: a copy started at start when closed, opened on [0, 1], reversed on request.
bool CurveSide(const ZqCurve& c, double start, bool reverse, Side& side) {
  std::unique_ptr<ZqObject> copy(c.Copy());
  ZqCurve* placed = ZqCurve::Cast(copy.get());
  if (placed == nullptr) return false;
  double a = 0.0, b = 0.0;
  if (placed->ParameterRange(a, b) != ZqI::eOk) return false;
  // Only a closed curve can be started elsewhere without changing its shape. A start that is not
  // finite or equals the present one leaves the copy as it is.
  if (placed->IsClosed() && std::isfinite(start) && start != a) placed->MakeParameterStart(start);
  side.boundary = ZqCompatible::OpenNormalised(*placed);
  if (side.boundary.IsNull()) return false;
  side.reversed = reverse;
  if (reverse) side.boundary->Reverse();
  return true;
}

// The cartesian point of a homogeneous row at s.
gp_Pnt RowPoint(int degree, const std::vector<double>& knots, const double* row, int m, double s) {
  // Rows hold weighted coordinates followed by the weight, so the division by pw[3] is what turns
  // them into a point.
  double pw[4];
  ZqLoftMath::EvaluateRows(degree, knots, row, m, 4, s, false, pw);
  return gp_Pnt(pw[0] / pw[3], pw[1] / pw[3], pw[2] / pw[3]);
}

double RowWeight(int degree, const std::vector<double>& knots, const double* row, int m, double s) {
  double pw[4];
  ZqLoftMath::EvaluateRows(degree, knots, row, m, 4, s, false, pw);
  return pw[3];
}

errCode Build(Side sides[2], ZqSurface*& made) {
  ZqCompatible::Curves curves = {sides[0].boundary, sides[1].boundary};
  // After this both curves share degree, knots and pole count, so one basis evaluates either row
  // and pole i of one boundary pairs with pole i of the other.
  if (!ZqCompatible::MakeCompatible(curves)) return ZqI::eNoResult;
  const int degree = curves[0]->Degree();
  const int m = curves[0]->NbPoles();
  const std::vector<double> knots = ZqLoftSections::FlatKnots(curves[0]);
  const std::vector<double> rows = ZqLoftSections::HomogeneousRows(curves);
  // Both boundaries lie in one array, four doubles per pole. With m = 5 the second row starts at
  // offset 20. The pointers stay good only while rows is neither resized nor destroyed.
  const double* row[2] = {rows.data(), rows.data() + static_cast<size_t>(m) * 4};
  // One abscissa per pole, which makes the collocation below a square system with as many
  // conditions as unknowns.
  const std::vector<double> g = ZqLoftMath::Greville(degree, knots, m);

  std::vector<gp_Pnt> at[2];
  double chord = 0.0, size = 0.0;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < m; ++j)
      at[k].push_back(RowPoint(degree, knots, row[k], m, g[static_cast<size_t>(j)]));
  for (int j = 0; j < m; ++j) {
    chord += at[0][static_cast<size_t>(j)].Distance(at[1][static_cast<size_t>(j)]) / m;
    size = std::max({size, at[0][static_cast<size_t>(j)].Distance(at[0][0]),
                     at[1][static_cast<size_t>(j)].Distance(at[1][0])});
  }
  // The limit grows with the boundaries: a size of 1000 asks for a mean gap above 1e-9, while
  // sizes below 1 use 1e-12. Written as a negated comparison, it also rejects a NaN chord.
  if (!(chord > 1e-12 * std::max(1.0, size))) return ZqI::eBadInput;

  // Tangent rows: the targets (w T, 0) at the Greville abscissae, collocated.
  std::vector<double> tangent[2];
  for (int k = 0; k < 2; ++k) {
    const Side& side = sides[k];
    std::vector<gp_Vec> t(static_cast<size_t>(m));
    if (side.surface.IsNull()) {
      // Each side's chord starts at its own point, so the second side's points back toward the
      // first.
      for (int j = 0; j < m; ++j) t[static_cast<size_t>(j)] = gp_Vec(at[k][j], at[1 - k][j]);
    } else {
      double mean = 0.0;
      for (int j = 0; j < m; ++j) {
        double u, v, outward;
        bool alongU;
        side.EdgePoint(g[static_cast<size_t>(j)], u, v, alongU, outward);
        gp_Pnt p;
        gp_Vec du, dv;
        side.surface->D1(u, v, p, du, dv);
        t[static_cast<size_t>(j)] = (alongU ? dv : du) * outward;
        mean += t[static_cast<size_t>(j)].Magnitude() / m;
      }
      // Single points with a vanishing derivative are accepted; only an edge where all the sampled
      // ones vanish is refused, since the scaling divides by the mean.
      if (!(mean > 0.0)) return ZqI::eBadInput;
      // One common factor keeps the directions and the relative lengths. Lengths 2 and 4 with a
      // chord of 6 have mean 3 and become 4 and 8.
      for (gp_Vec& x : t) x *= chord / mean;
    }
    std::vector<double> target(static_cast<size_t>(m) * 4, 0.0);
    for (int j = 0; j < m; ++j) {
      // The tangent is weighted and its fourth component stays zero. The weight then has no slope
      // across the boundary, so dividing by it leaves exactly T as the derivative of the cartesian
      // point.
      const double w = RowWeight(degree, knots, row[k], m, g[static_cast<size_t>(j)]);
      const gp_Vec x = t[static_cast<size_t>(j)] * (side.reverseTangent ? -w : w);
      target[static_cast<size_t>(j) * 4 + 0] = x.X();
      target[static_cast<size_t>(j) * 4 + 1] = x.Y();
      target[static_cast<size_t>(j) * 4 + 2] = x.Z();
    }
    // Solved in place: target goes in as values at the abscissae and comes out as the poles of a
    // spline taking those values, which can then be added to the boundary's poles.
    if (!ZqLoftMath::SolveCollocation(degree, knots, m, g, target.data(), 4)) return ZqI::eNoResult;
    tangent[k] = std::move(target);
  }

  // Pole (i, j): i along the boundaries, j = 0 .. 3 across (P0, P0 + k0 T0, P1 + k1 T1, P1).
  std::vector<double> pw(static_cast<size_t>(m) * 4 * 4);
  for (int i = 0; i < m; ++i)
    for (int c = 0; c < 4; ++c) {
      const size_t at0 = static_cast<size_t>(i) * 4 + static_cast<size_t>(c);
      const double p0 = row[0][at0], p1 = row[1][at0];
      // Sixteen doubles per i, four poles of four components, so a step of 4 in dst moves one pole
      // across. For i = 2, c = 1 the source is index 9 and dst starts at 33.
      double* dst = pw.data() + static_cast<size_t>(i) * 16 + static_cast<size_t>(c);
      dst[0] = p0;
      // A cubic Bezier leaves its end at three times the first pole difference, hence the division
      // by 3. For unit weights, chord tangents and tensions of 1, the inner poles fall at one and
      // two thirds of the chord, giving a straight line.
      dst[4] = p0 + sides[0].tension / 3.0 * tangent[0][at0];
      dst[8] = p1 + sides[1].tension / 3.0 * tangent[1][at0];
      dst[12] = p1;
    }
  ZqSurfaceRecord rec;
  if (!ZqLoftSections::RecordFromHomogeneous(pw, m, 4, degree, 3, false, knots, {0, 0, 0, 0, 1, 1, 1, 1},
                                             rec))
    return ZqI::eNoResult;
  made = ZqLoftSections::NewSurface(rec, {}, {});
  return made != nullptr ? ZqI::eOk : ZqI::eNoResult;
}

bool Usable(const ZqObject* o) { return o != nullptr && o->IsValid(); }

// Preparation runs inside the fence with Build, so exceptions from copying or opening the inputs
// are handled there as well. The result goes through a local, leaving out null on any failure.
errCode Run(Side sides[2], const std::function<bool()>& prepare, ZqSurface*& out) {
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    if (!prepare()) return ZqI::eBadInput;
    return Build(sides, made);
  });
  if (code == ZqI::eOk) out = made;
  return code;
}

}  // namespace

namespace ZqI {

errCode CreateBlendSurface(const ZqSurface* from, const ZqSurface* to, const ZqSurfaceEdgeId& fromEdge,
                           const ZqSurfaceEdgeId& toEdge, int reverseFrom, int reverseTo,
                           int reverseTangentFrom, int reverseTangentTo, double tensionFrom, double tensionTo,
                           ZqSurface*& out) {
  out = nullptr;
  if (!Usable(from) || !Usable(to) || !UsableEdge(fromEdge) || !UsableEdge(toEdge)) return eBadInput;
  // Tensions multiply straight into the poles, so an infinite or NaN value would spoil the inner
  // rows. Zero passes and puts the inner poles on the boundaries.
  if (!std::isfinite(tensionFrom) || !std::isfinite(tensionTo)) return eBadInput;
  Side sides[2];
  sides[0].tension = tensionFrom;
  sides[1].tension = tensionTo;
  sides[0].reverseTangent = reverseTangentFrom != 0;
  sides[1].reverseTangent = reverseTangentTo != 0;
  return Run(
      sides,
      [&] {
        // The second edge is prepared only if the first succeeds, and either failure becomes
        // eBadInput in Run.
        return EdgeSide(*from, fromEdge, reverseFrom != 0, sides[0]) &&
               EdgeSide(*to, toEdge, reverseTo != 0, sides[1]);
      },
      out);
}

errCode CreateBlendSurface(const ZqSurface* surface, const ZqCurve* curve, const ZqSurfaceEdgeId& edge,
                           int reverseSurface, int reverseCurve, int reverseTangentSurface,
                           int reverseTangentCurve, double tensionSurface, double tensionCurve,
                           double curveStart, ZqSurface*& out) {
  out = nullptr;
  if (!Usable(surface) || !Usable(curve) || !UsableEdge(edge)) return eBadInput;
  if (!std::isfinite(tensionSurface) || !std::isfinite(tensionCurve)) return eBadInput;
  // The order in this array fixes the V direction: index 0 becomes v = 0, here the surface edge,
  // and index 1 becomes v = 1.
  Side sides[2];
  sides[0].tension = tensionSurface;
  sides[1].tension = tensionCurve;
  sides[0].reverseTangent = reverseTangentSurface != 0;
  sides[1].reverseTangent = reverseTangentCurve != 0;
  return Run(
      sides,
      [&] {
        return EdgeSide(*surface, edge, reverseSurface != 0, sides[0]) &&
               CurveSide(*curve, curveStart, reverseCurve != 0, sides[1]);
      },
      out);
}

errCode CreateBlendSurface(const ZqCurve* from, const ZqCurve* to, int reverseFrom, int reverseTo,
                           int reverseTangentFrom, int reverseTangentTo, double tensionFrom, double tensionTo,
                           double startFrom, double startTo, ZqSurface*& out) {
  out = nullptr;
  if (!Usable(from) || !Usable(to)) return eBadInput;
  if (!std::isfinite(tensionFrom) || !std::isfinite(tensionTo)) return eBadInput;
  Side sides[2];
  sides[0].tension = tensionFrom;
  sides[1].tension = tensionTo;
  sides[0].reverseTangent = reverseTangentFrom != 0;
  sides[1].reverseTangent = reverseTangentTo != 0;
  return Run(
      sides,
      [&] {
        // Each start applies before its reversal, so it names a parameter of the curve as the
        // caller passed it.
        return CurveSide(*from, startFrom, reverseFrom != 0, sides[0]) &&
               CurveSide(*to, startTo, reverseTo != 0, sides[1]);
      },
      out);
}

}  // namespace ZqI
