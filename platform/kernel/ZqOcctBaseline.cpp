// ZqOcctBaseline, ZqOcctCurveBaseline: the OCCT baselines of the kernel benchmarks and tests. The adaptors
// are built once, as a caller of OCCT would keep them; each mesh is made on a fresh face, since a meshed face
// keeps its triangulation.
#include "kernel/ZqOcctBaseline.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomFill_AppSurf.hxx>
#include <GeomFill_Line.hxx>
#include <GeomFill_SectionGenerator.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <IMeshTools_Parameters.hxx>
#include <IntTools_EdgeEdge.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

// Runs plain OCCT algorithms on the kernel's own curves and surfaces and returns results in kernel
// terms, so that the two can be set side by side. A baseline object copies one surface or one
// curve, loads an adaptor from the copy, and then serves meshing and evaluation from that shared
// state; a call for the geometry it does not hold answers 0 or false. The curve and surface
// baselines keep no state: each call loads its inputs, runs one OCCT algorithm and converts the
// answer. The OCCT work runs inside ZqOcct's fences, so a throw comes back as 0, false, null or
// -1.
struct ZqOcctBaseline::Impl {
  Handle(Geom_BSplineSurface) surface;
  GeomAdaptor_Surface surfaceAdaptor;
  Handle(Geom_Curve) curve;
  GeomAdaptor_Curve curveAdaptor;
};

// The fence's code is dropped: a surface without a B-spline leaves the handle null, which Valid
// reports and the evaluators test before use.
ZqOcctBaseline::ZqOcctBaseline(const ZqSurface& surface) : m_impl(new Impl) {
  ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) s = ZqSurfaceAccess::BSpline(surface);
    if (s.IsNull()) return ZqI::eBadInput;
    // A deep copy, so later edits of the caller's surface do not reach the baseline. The adaptor
    // loads that same copy, so direct and adaptor evaluation work on the same geometry.
    m_impl->surface = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
    m_impl->surfaceAdaptor.Load(m_impl->surface);
    return ZqI::eOk;
  });
}

// The curve counterpart: the surface handle stays null, so the surface calls on such an object
// return their empty answers.
ZqOcctBaseline::ZqOcctBaseline(const ZqCurve& curve) : m_impl(new Impl) {
  ZqOcct::Fence([&] {
    Handle(Geom_Curve) c = ZqCurveAccess::Curve(curve);
    if (c.IsNull()) return ZqI::eBadInput;
    // Copied as a general Geom_Curve, so a line or circle keeps its own kind here instead of being
    // measured as a B-spline.
    m_impl->curve = Handle(Geom_Curve)::DownCast(c->Copy());
    m_impl->curveAdaptor.Load(m_impl->curve);
    return ZqI::eOk;
  });
}

// Defaulted here, after Impl is defined, because deleting an Impl needs its complete type.
ZqOcctBaseline::~ZqOcctBaseline() = default;

bool ZqOcctBaseline::Valid() const { return !m_impl->surface.IsNull() || !m_impl->curve.IsNull(); }

namespace {

// Meshes the whole natural range of the surface on a face made for this call. It has no fence of
// its own and Face() throws when the face could not be built, so call it inside one. The result
// can be null.
Handle(Poly_Triangulation) MeshFace(const Handle(Geom_BSplineSurface) & surface, double deflection,
                                    double angle, ZqOcctBaseline::Mesher mesher) {
  TopoDS_Face face = BRepBuilderAPI_MakeFace(surface, Precision::Confusion()).Face();
  IMeshTools_Parameters params;
  params.Deflection = deflection;
  params.Angle = angle;
  // With Relative off, the deflection is an absolute distance in model units, not a fraction of
  // edge size; with InParallel off, the meshing stays on the calling thread.
  params.Relative = Standard_False;
  params.InParallel = Standard_False;
  params.MeshAlgo = mesher == ZqOcctBaseline::Mesher::kDelabella ? IMeshTools_MeshAlgoType_Delabella
                                                                 : IMeshTools_MeshAlgoType_Watson;
  BRepMesh_IncrementalMesh run(face, params);
  // The location is required by the call but not used: the face was just built without one, so the
  // nodes are already in the surface's coordinates.
  TopLoc_Location loc;
  return BRep_Tool::Triangulation(face, loc);
}

}  // namespace

// 0 stands for no surface, no triangulation and an OCCT exception alike.
int ZqOcctBaseline::MeshTriangles(double deflection, double angle, Mesher mesher) const {
  if (m_impl->surface.IsNull()) return 0;
  return ZqOcct::FenceValue(0, [&] {
    Handle(Poly_Triangulation) t = MeshFace(m_impl->surface, deflection, angle, mesher);
    return t.IsNull() ? 0 : t->NbTriangles();
  });
}

// Fills out with three coordinates and two parameters per node in the same order, so node k is at
// xyz[3k] and uv[2k]. Whatever out held is lost even when the call fails.
bool ZqOcctBaseline::Mesh(double deflection, double angle, Mesher mesher, ZqTessPatch& out) const {
  out.Clear();
  if (m_impl->surface.IsNull()) return false;
  const bool done = ZqOcct::FenceValue(false, [&] {
    Handle(Poly_Triangulation) t = MeshFace(m_impl->surface, deflection, angle, mesher);
    // Without UV nodes the uv array could not match xyz, so such a triangulation is refused before
    // anything is written.
    if (t.IsNull() || !t->HasUVNodes()) return false;
    for (int i = 1; i <= t->NbNodes(); ++i) {
      const gp_Pnt p = t->Node(i);
      const gp_Pnt2d uv = t->UVNode(i);
      out.xyz.insert(out.xyz.end(), {p.X(), p.Y(), p.Z()});
      out.uv.insert(out.uv.end(), {uv.X(), uv.Y()});
    }
    for (int i = 1; i <= t->NbTriangles(); ++i) {
      int a = 0, b = 0, c = 0;
      t->Triangle(i).Get(a, b, c);
      // OCCT numbers nodes from 1 and the patch from 0: a triangle (1, 2, 3) is stored as 0, 1, 2.
      out.tri.insert(out.tri.end(), {a - 1, b - 1, c - 1});
    }
    return true;
  });
  // An exception in the middle of the copy would leave some nodes or triangles behind; clearing
  // gives the caller a full patch or an empty one.
  if (!done) out.Clear();
  return done;
}

// Reads count (u, v) pairs, so uv must hold 2 * count doubles. The returned sum depends on each
// evaluated point, which keeps the evaluations from being dropped as unused work and lets the two
// access paths be compared. 0 also means no surface, null input or an exception.
double ZqOcctBaseline::SumSurfaceValues(const double* uv, int count, Access access) const {
  if (m_impl->surface.IsNull() || uv == nullptr) return 0.0;
  return ZqOcct::FenceValue(0.0, [&] {
    double sum = 0.0;
    const Geom_BSplineSurface& direct = *m_impl->surface;
    for (int k = 0; k < count; ++k) {
      gp_Pnt p;
      if (access == Access::kDirect)
        direct.D0(uv[2 * k], uv[2 * k + 1], p);
      else
        p = m_impl->surfaceAdaptor.Value(uv[2 * k], uv[2 * k + 1]);
      sum += p.X() + p.Y() + p.Z();
    }
    return sum;
  });
}

// As SumSurfaceValues, with both first derivatives added to the sum, so their computation counts
// too.
double ZqOcctBaseline::SumSurfaceD1(const double* uv, int count, Access access) const {
  if (m_impl->surface.IsNull() || uv == nullptr) return 0.0;
  return ZqOcct::FenceValue(0.0, [&] {
    double sum = 0.0;
    const Geom_BSplineSurface& direct = *m_impl->surface;
    for (int k = 0; k < count; ++k) {
      gp_Pnt p;
      gp_Vec a, b;
      if (access == Access::kDirect)
        direct.D1(uv[2 * k], uv[2 * k + 1], p, a, b);
      else
        m_impl->surfaceAdaptor.D1(uv[2 * k], uv[2 * k + 1], p, a, b);
      sum += p.X() + p.Y() + p.Z() + a.X() + a.Y() + a.Z() + b.X() + b.Y() + b.Z();
    }
    return sum;
  });
}

// Here u holds one parameter per point, count in all. The direct path makes a virtual call on the
// curve, the other goes through the adaptor loaded in the constructor.
double ZqOcctBaseline::SumCurveValues(const double* u, int count, Access access) const {
  if (m_impl->curve.IsNull() || u == nullptr) return 0.0;
  return ZqOcct::FenceValue(0.0, [&] {
    double sum = 0.0;
    const Geom_Curve& direct = *m_impl->curve;
    for (int k = 0; k < count; ++k) {
      gp_Pnt p;
      if (access == Access::kDirect)
        direct.D0(u[k], p);
      else
        p = m_impl->curveAdaptor.Value(u[k]);
      sum += p.X() + p.Y() + p.Z();
    }
    return sum;
  });
}

double ZqOcctBaseline::SumCurveD1(const double* u, int count, Access access) const {
  if (m_impl->curve.IsNull() || u == nullptr) return 0.0;
  return ZqOcct::FenceValue(0.0, [&] {
    double sum = 0.0;
    const Geom_Curve& direct = *m_impl->curve;
    for (int k = 0; k < count; ++k) {
      gp_Pnt p;
      gp_Vec d;
      if (access == Access::kDirect)
        direct.D1(u[k], p, d);
      else
        m_impl->curveAdaptor.D1(u[k], p, d);
      sum += p.X() + p.Y() + p.Z() + d.X() + d.Y() + d.Z();
    }
    return sum;
  });
}

// Needs room for 9 doubles: point, first derivative, second derivative. They are gathered in a
// local array first, so an exception from D2 leaves out untouched.
bool ZqOcctBaseline::CurveD2(double u, double* out) const {
  if (m_impl->curve.IsNull() || out == nullptr) return false;
  return ZqOcct::FenceValue(false, [&] {
    gp_Pnt p;
    gp_Vec d1, d2;
    m_impl->curve->D2(u, p, d1, d2);
    const double v[9] = {p.X(), p.Y(), p.Z(), d1.X(), d1.Y(), d1.Z(), d2.X(), d2.Y(), d2.Z()};
    std::copy(v, v + 9, out);
    return true;
  });
}

// Needs room for 18 doubles, three for each of six vectors.
bool ZqOcctBaseline::SurfaceD2(double u, double v, double* out) const {
  if (m_impl->surface.IsNull() || out == nullptr) return false;
  return ZqOcct::FenceValue(false, [&] {
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    m_impl->surface->D2(u, v, p, du, dv, duu, dvv, duv);
    // D2 hands back duu, dvv, duv, but out takes the mixed derivative between the two pure ones:
    // duv lands in out[12] to out[14] and dvv in out[15] to out[17].
    const gp_XYZ all[6] = {p.XYZ(), du.XYZ(), dv.XYZ(), duu.XYZ(), duv.XYZ(), dvv.XYZ()};
    for (int k = 0; k < 6; ++k) {
      out[3 * k] = all[k].X();
      out[3 * k + 1] = all[k].Y();
      out[3 * k + 2] = all[k].Z();
    }
    return true;
  });
}

namespace {

// Of candidate parameter pairs, the one nearest the seed parameters, distances taken in fractions of
// the curves' ranges.
struct Nearest {
  double seedU, seedV, spanU, spanV;
  // Still HUGE_VAL after all offers means that none was accepted; the intersection calls use this
  // as their test for failure.
  double best = HUGE_VAL;
  // Writes u and v only when the pair beats the best so far; on a tie the earlier one stays. With
  // seeds (1, 0.4) and spans (10, 1), the pair (3, 0.5) is off by 0.2 and 0.1 and scores 0.05. A
  // zero span gives infinity or NaN, which is never below best, so the pair is passed over.
  void Offer(double s, double t, double& u, double& v) {
    const double ds = (s - seedU) / spanU, dt = (t - seedV) / spanV;
    if (ds * ds + dt * dt < best) best = ds * ds + dt * dt, u = s, v = t;
  }
};

}  // namespace

// Finds crossings as extrema of the distance between the two curves in space. The parameters are
// meaningful only when it returns true.
bool ZqOcctCurveBaseline::Intersect(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV,
                                    double tolerance, double& u, double& v) {
  return ZqOcct::FenceValue(false, [&] {
    ZqCurveSpline ca, cb;
    if (!ca.Load(a) || !cb.Load(b)) return false;
    GeomAPI_ExtremaCurveCurve extrema(ca.bs, cb.bs);
    Nearest nearest{seedU, seedV, ca.Span(), cb.Span()};
    for (int i = 1; i <= extrema.NbExtrema(); ++i) {
      // Extrema include places where the curves are merely locally nearest or farthest; only those
      // whose gap is within the tolerance count as intersections.
      if (extrema.Distance(i) > tolerance) continue;
      double s = 0.0, t = 0.0;
      extrema.Parameters(i, s, t);
      nearest.Offer(s, t, u, v);
    }
    return nearest.best < HUGE_VAL;
  });
}

namespace {

// Projects the curve onto the XY plane by dropping z from its poles. Weights, knots and degree are
// kept, so a parameter on the copy gives the same x and y on the original, and the parameters
// found in 2-D can be returned as they are.
Handle(Geom2d_BSplineCurve) PlanarCopy(const Handle(Geom_BSplineCurve) & c) {
  TColgp_Array1OfPnt2d poles(1, c->NbPoles());
  for (int i = 1; i <= c->NbPoles(); ++i) poles.SetValue(i, gp_Pnt2d(c->Pole(i).X(), c->Pole(i).Y()));
  TColStd_Array1OfReal weights(1, c->NbPoles());
  c->Weights(weights);
  TColStd_Array1OfReal knots(1, c->NbKnots());
  c->Knots(knots);
  TColStd_Array1OfInteger mults(1, c->NbKnots());
  c->Multiplicities(mults);
  return new Geom2d_BSplineCurve(poles, weights, knots, mults, c->Degree(), c->IsPeriodic());
}

}  // namespace

// Height is ignored: curves that cross in plan but lie apart in z still count as intersecting. The
// tolerance goes to OCCT's intersector, so its points are offered without a further distance test.
bool ZqOcctCurveBaseline::Intersect2d(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV,
                                      double tolerance, double& u, double& v) {
  return ZqOcct::FenceValue(false, [&] {
    ZqCurveSpline ca, cb;
    if (!ca.Load(a) || !cb.Load(b)) return false;
    Geom2dAPI_InterCurveCurve inter(PlanarCopy(ca.bs), PlanarCopy(cb.bs), tolerance);
    Nearest nearest{seedU, seedV, ca.Span(), cb.Span()};
    for (int i = 1; i <= inter.NbPoints(); ++i) {
      const IntRes2d_IntersectionPoint& p = inter.Intersector().Point(i);
      nearest.Offer(p.ParamOnFirst(), p.ParamOnSecond(), u, v);
    }
    return nearest.best < HUGE_VAL;
  });
}

// Intersects the curves as edges. Each edge spans its whole curve and keeps the curve's
// parameters, so the common parts speak of a and b directly.
bool ZqOcctCurveBaseline::IntersectEdges(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV,
                                         double tolerance, double& u, double& v) {
  return ZqOcct::FenceValue(false, [&] {
    ZqCurveSpline ca, cb;
    if (!ca.Load(a) || !cb.Load(b)) return false;
    const TopoDS_Edge ea = BRepBuilderAPI_MakeEdge(Handle(Geom_Curve)(ca.bs)).Edge();
    const TopoDS_Edge eb = BRepBuilderAPI_MakeEdge(Handle(Geom_Curve)(cb.bs)).Edge();
    IntTools_EdgeEdge inter(ea, eb);
    // The fuzzy value widens the tolerance of the computation, so it must be set before Perform.
    inter.SetFuzzyValue(tolerance);
    inter.Perform();
    if (!inter.IsDone()) return false;
    Nearest nearest{seedU, seedV, ca.Span(), cb.Span()};
    const IntTools_SequenceOfCommonPrts& parts = inter.CommonParts();
    for (int i = 1; i <= parts.Length(); ++i) {
      const IntTools_CommonPrt& part = parts(i);
      // Common parts can also be stretches where the edges overlap; these have no single parameter
      // pair and are skipped, so curves that only overlap give false.
      if (part.Type() != TopAbs_VERTEX) continue;
      double s = part.VertexParameter1(), t = part.VertexParameter2();
      nearest.Offer(s, t, u, v);
    }
    return nearest.best < HUGE_VAL;
  });
}

// Interpolates with chord-length parameters and returns the pole count of the curve, or 0 on
// failure.
int ZqOcctCurveBaseline::Interpolate(const TqArray<TqGePoint3d>& points, bool closed) {
  return ZqOcct::FenceValue(0, [&] {
    const int n = points.length();
    Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, n);
    // A periodic interpolation needs one parameter more than it has points: the last one closes
    // the period.
    Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, closed ? n + 1 : n);
    double t = 0.0;
    for (int i = 0; i < params->Length(); ++i) {
      // The index wraps for the closing chord only. Four corners of a unit square, closed, give
      // parameters 0, 1, 2, 3, 4, the last step running from the fourth point back to the first.
      if (i > 0) t += points[i % n].distanceTo(points[i - 1]);
      params->SetValue(i + 1, t);
      if (i < n) poles->SetValue(i + 1, ZqOcct::ToGp(points[i]));
    }
    GeomAPI_Interpolate interpolate(poles, params, closed, 1e-9);
    interpolate.Perform();
    return interpolate.IsDone() ? interpolate.Curve()->NbPoles() : 0;
  });
}

// Approximates a surface through the sections, in the order given. The caller owns the result; it
// is null when a section is null or does not load, or when OCCT fails.
ZqSurface* ZqOcctSurfaceBaseline::ApproximateSkin(const std::vector<const ZqCurve*>& sections,
                                                  double tolerance) {
  ZqSurface* made = nullptr;
  ZqOcct::Fence([&] {
    GeomFill_SectionGenerator generator;
    for (const ZqCurve* c : sections) {
      ZqCurveSpline spline;
      if (c == nullptr || !spline.Load(*c)) return ZqI::eBadInput;
      // The generator gets a copy, so whatever it does to bring the sections to a common form
      // cannot reach the loaded spline.
      generator.AddCurve(Handle(Geom_Curve)::DownCast(spline.bs->Copy()));
    }
    generator.Perform(Precision::PConfusion());
    Handle(GeomFill_Line) line = new GeomFill_Line(static_cast<int>(sections.size()));
    // Degrees from 2 to 8 are allowed, the one tolerance serves for both 3-D and 2-D, and the
    // approximation makes at most two iterations.
    GeomFill_AppSurf app(2, 8, tolerance, tolerance, 2);
    app.Perform(line, generator, Standard_False);
    if (!app.IsDone()) return ZqI::eNoResult;
    Handle(Geom_BSplineSurface) bs =
        new Geom_BSplineSurface(app.SurfPoles(), app.SurfWeights(), app.SurfUKnots(), app.SurfVKnots(),
                                app.SurfUMults(), app.SurfVMults(), app.UDegree(), app.VDegree());
    // Held by a unique_ptr until the surface is set, so an exception there does not leak it. made
    // is assigned last and stays null on an earlier exit.
    std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
    ZqSurfaceAccess::SetSurface(*s, bs);
    made = s.release();
    return ZqI::eOk;
  });
  return made;
}

// Measures one way only, from the points to the surface. An empty list gives 0; -1 marks a missing
// surface, a point without a projection or an exception, and cannot be mistaken for a distance.
double ZqOcctSurfaceBaseline::LargestDistance(const ZqSurface& surface, const TqArray<TqGePoint3d>& points) {
  return ZqOcct::FenceValue(-1.0, [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(surface);
    if (bs.IsNull()) return -1.0;
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
    bs->Bounds(uLo, uHi, vLo, vHi);
    GeomAPI_ProjectPointOnSurf project;
    project.Init(bs, uLo, uHi, vLo, vHi);
    double largest = 0.0;
    for (int i = 0; i < points.length(); ++i) {
      project.Perform(ZqOcct::ToGp(points[i]));
      // Projection is limited to the surface's bounds, so a point beyond its border may have no
      // foot on it. One such point voids the whole measure, as skipping it would understate the
      // distance.
      if (project.NbPoints() == 0) return -1.0;
      largest = std::max(largest, project.LowerDistance());
    }
    return largest;
  });
}

namespace {

// Returns a new kernel surface around bs, owned by the caller.
ZqSurface* Wrapped(const Handle(Geom_BSplineSurface) & bs) {
  std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
  ZqSurfaceAccess::SetSurface(*s, bs);
  return s.release();
}

// Needs as many parameters as points, in increasing order. Null when the interpolation is not
// done; exceptions pass to the caller's fence.
Handle(Geom_BSplineCurve)
    InterpolatedLine(const std::vector<gp_Pnt>& pts, const std::vector<double>& params) {
  Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, static_cast<int>(pts.size()));
  Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, static_cast<int>(pts.size()));
  for (size_t k = 0; k < pts.size(); ++k) {
    hp->SetValue(static_cast<int>(k) + 1, pts[k]);
    hu->SetValue(static_cast<int>(k) + 1, params[k]);
  }
  GeomAPI_Interpolate interp(hp, hu, Standard_False, 1e-12);
  interp.Perform();
  return interp.IsDone() ? interp.Curve() : Handle(Geom_BSplineCurve)();
}

}  // namespace

// The points run row by row with v fastest. OCCT chooses the parameters itself from chord lengths,
// unlike InterpolateLineByLine, which is given them.
ZqSurface* ZqOcctSurfaceBaseline::InterpolateGrid(int nU, int nV, const TqArray<TqGePoint3d>& points) {
  if (nU < 2 || nV < 2 || points.length() != nU * nV) return nullptr;
  ZqSurface* made = nullptr;
  ZqOcct::Fence([&] {
    TColgp_Array2OfPnt grid(1, nU, 1, nV);
    // With nV = 4, the point at i = 1, j = 2 is points[6] and goes to grid (2, 3).
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) grid.SetValue(i + 1, j + 1, ZqOcct::ToGp(points[i * nV + j]));
    GeomAPI_PointsToBSplineSurface fit;
    fit.Interpolate(grid, Approx_ChordLength, Standard_False);
    if (!fit.IsDone()) return ZqI::eNoResult;
    made = Wrapped(fit.Surface());
    return ZqI::eOk;
  });
  return made;
}

// Builds the surface in two passes of curve interpolation: each row of points along v, then, for
// each pole index, the matching poles of the rows along u. The poles of those second curves are
// the surface's poles. With 5 by 4 points, 5 rows of mV poles become mV columns through 5 points
// each.
ZqSurface* ZqOcctSurfaceBaseline::InterpolateLineByLine(int nU, int nV, const TqArray<TqGePoint3d>& points,
                                                        const std::vector<double>& pu,
                                                        const std::vector<double>& pv) {
  if (nU < 2 || nV < 2 || points.length() != nU * nV || static_cast<int>(pu.size()) != nU ||
      static_cast<int>(pv.size()) != nV)
    return nullptr;
  ZqSurface* made = nullptr;
  ZqOcct::Fence([&] {
    std::vector<Handle(Geom_BSplineCurve)> rows;
    for (int i = 0; i < nU; ++i) {
      std::vector<gp_Pnt> pts;
      for (int j = 0; j < nV; ++j) pts.push_back(ZqOcct::ToGp(points[i * nV + j]));
      rows.push_back(InterpolatedLine(pts, pv));
      // The null test must come first, since the pole counts are read through the handle. Equal
      // counts are needed because the next pass takes pole j from each row.
      if (rows.back().IsNull() || rows.back()->NbPoles() != rows.front()->NbPoles()) return ZqI::eNoResult;
    }
    const int mV = rows.front()->NbPoles();
    std::vector<Handle(Geom_BSplineCurve)> columns;
    for (int j = 1; j <= mV; ++j) {
      std::vector<gp_Pnt> pts;
      for (int i = 0; i < nU; ++i) pts.push_back(rows[static_cast<size_t>(i)]->Pole(j));
      columns.push_back(InterpolatedLine(pts, pu));
      if (columns.back().IsNull() || columns.back()->NbPoles() != columns.front()->NbPoles())
        return ZqI::eNoResult;
    }
    const int mU = columns.front()->NbPoles();
    TColgp_Array2OfPnt poles(1, mU, 1, mV);
    for (int j = 1; j <= mV; ++j)
      for (int i = 1; i <= mU; ++i) poles(i, j) = columns[static_cast<size_t>(j - 1)]->Pole(i);
    // All rows share pv and all columns share pu, so the first of each supplies the knots,
    // multiplicities and degree for its whole direction: columns for u, rows for v.
    const Handle(Geom_BSplineCurve)& column = columns.front();
    const Handle(Geom_BSplineCurve)& row = rows.front();
    TColStd_Array1OfReal ku(1, column->NbKnots()), kv(1, row->NbKnots());
    TColStd_Array1OfInteger mu(1, column->NbKnots()), mv(1, row->NbKnots());
    column->Knots(ku);
    column->Multiplicities(mu);
    row->Knots(kv);
    row->Multiplicities(mv);
    made = Wrapped(new Geom_BSplineSurface(poles, ku, kv, mu, mv, column->Degree(), row->Degree()));
    return ZqI::eOk;
  });
  return made;
}

// Compares only the structure: degrees, pole and knot counts, knot values and multiplicities. Pole
// positions and weights are not looked at, so surfaces of different shape can match.
bool ZqOcctSurfaceBaseline::SameKnots(const ZqSurface& a, const ZqSurface& b, double tolerance) {
  return ZqOcct::FenceValue(false, [&] {
    Handle(Geom_BSplineSurface) x = ZqSurfaceAccess::BSpline(a), y = ZqSurfaceAccess::BSpline(b);
    // The equal knot counts established here let the loops below index both surfaces by the bounds
    // of the first.
    if (x.IsNull() || y.IsNull() || x->UDegree() != y->UDegree() || x->VDegree() != y->VDegree() ||
        x->NbUPoles() != y->NbUPoles() || x->NbVPoles() != y->NbVPoles() || x->NbUKnots() != y->NbUKnots() ||
        x->NbVKnots() != y->NbVKnots())
      return false;
    // Knot values may differ by up to the tolerance, in parameter units; multiplicities must be
    // identical.
    for (int k = 1; k <= x->NbUKnots(); ++k)
      if (std::fabs(x->UKnot(k) - y->UKnot(k)) > tolerance || x->UMultiplicity(k) != y->UMultiplicity(k))
        return false;
    for (int k = 1; k <= x->NbVKnots(); ++k)
      if (std::fabs(x->VKnot(k) - y->VKnot(k)) > tolerance || x->VMultiplicity(k) != y->VMultiplicity(k))
        return false;
    return true;
  });
}
