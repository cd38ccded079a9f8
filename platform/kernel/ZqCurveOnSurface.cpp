// Curves on surfaces: uv queries, 3-D evaluation by the chain rule through the owned surface's adaptor,
// reversal and re-starting on the uv curve, the 3-D approximation for NURBS data, the CV kind's vertex
// access and edits (the CV curve's numeric core on the uv record), and persistence (uv curve record,
// then the surface nested with its kind).
#include "kernel/ZqCurveOnSurface.h"

#include <Approx_CurveOnSurface.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2dConvert.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Precision.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveEdits.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqPersist.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

// Namespace-scope constants, so both kinds are registered during static initialisation. The makers
// give empty objects, which stay invalid until a load or ZqUVCurveAccess::Set fills them.
const ZqKindRegistration kRegCOS(ZqKind::kCurveOnSurface,
                                 []() -> ZqObject* { return new ZqCurveOnSurface(); });
const ZqKindRegistration kRegCVCOS(ZqKind::kCVCurveOnSurface,
                                   []() -> ZqObject* { return new ZqCVCurveOnSurface(); });

// The band is half open: 200 and 299 pass, 300 does not. LoadBody hands this test to LoadNested so
// that only a surface is accepted after the curve record.
bool IsSurfaceKind(int kind) { return kind >= 200 && kind < 300; }

// A curve that is a B-spline already comes back as the same handle, not a copy, so callers must
// not edit the result in place. Other kinds give a new, converted curve; the conversion can throw,
// so call this inside a fence.
Handle(Geom2d_BSplineCurve) AsBSpline2d(const Handle(Geom2d_Curve) & c) {
  Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(c);
  if (!bs.IsNull() || c.IsNull()) return bs;
  return Geom2dConvert::CurveToBSplineCurve(c);
}

// Parameter t checked against the range (periodic curves wrap); false outside it.
bool InRange(const Handle(Geom2d_Curve) & c, double t) {
  if (!std::isfinite(t)) return false;
  if (c->IsPeriodic()) return true;
  const double a = c->FirstParameter(), b = c->LastParameter();
  // The slack grows with the length of the range: on [0, 200] it is 2e-7, so 200.0000001 is
  // accepted and Clamp then brings it back to 200.
  const double slack = 1e-9 * std::max(1.0, b - a);
  return t >= a - slack && t <= b + slack;
}

// Keeps a parameter that passed only by the slack from being evaluated beyond the curve's end. A
// periodic curve takes the parameter as it is, since OCCT folds it into the period itself.
double Clamp(const Handle(Geom2d_Curve) & c, double t) {
  if (c->IsPeriodic()) return t;
  return std::clamp(t, c->FirstParameter(), c->LastParameter());
}

// The arrays are replaced, not appended to, so whatever the caller had in them is dropped. Shared
// by the uv and the 3-D queries, which differ only in the record they pass.
void FillNurbs(const ZqCurveRecord& rec, int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
               int& numKnots, TqArray<double>& knots) {
  order = rec.degree + 1;
  rational = rec.rational ? 1 : 0;
  numCV = rec.NumPoles();
  numKnots = static_cast<int>(rec.knots.size());
  cvs = TqArray<ZqControlVertex>();
  knots = TqArray<double>();
  // Poles lie flat as x, y, z, w: 8 numbers give k = 0 and 4, so two vertices. The bound k + 3
  // keeps an incomplete last group from being read.
  for (size_t k = 0; k + 3 < rec.poles.size(); k += 4)
    cvs.append(ZqControlVertex(rec.poles[k], rec.poles[k + 1], rec.poles[k + 2], rec.poles[k + 3]));
  for (double v : rec.knots) knots.append(v);
}

bool UsableCV(const ZqControlVertex& cv) { return ZqCheckPole(cv.x, cv.y, cv.z, cv.w); }

}  // namespace

// Gives c its own copies of both the uv curve and the surface, so the caller's objects may change
// or die afterwards. OCCT copying can throw, so the call belongs inside a fence.
bool ZqUVCurveAccess::Set(ZqCurveOnSurface& c, const Handle(Geom2d_Curve) & uv, const ZqSurface& surface,
                          const std::vector<double>& zs) {
  if (uv.IsNull() || !surface.IsValid()) return false;
  // The surface is copied before anything in c is touched: if that yields nothing, c keeps its old
  // curve and surface together.
  std::unique_ptr<ZqSurface> copy(ZqSurface::Cast(surface.Copy()));
  if (!copy) return false;
  ZqUVCurveGeom& g = *c.m_uv;
  g.curve = Handle(Geom2d_Curve)::DownCast(uv->Copy());
  g.zs = zs;
  // Fit data describe the curve that was just replaced and would not match the new one.
  g.fitParameters.clear();
  g.fitPoints.clear();
  g.surface = std::move(copy);
  return true;
}

// --- ZqCurveOnSurface -------------------------------------------------------------------------------------

ZqCurveOnSurface::ZqCurveOnSurface() : m_uv(new ZqUVCurveGeom()) {}

ZqCurveOnSurface::ZqCurveOnSurface(const ZqCurveOnSurface& o) : ZqCurve(o), m_uv(new ZqUVCurveGeom()) {
  // Handles only count references, so copying the handle would leave both objects on one curve,
  // and EndCVMods, which moves poles in place, would then change the two at once.
  if (!o.m_uv->curve.IsNull()) m_uv->curve = Handle(Geom2d_Curve)::DownCast(o.m_uv->curve->Copy());
  m_uv->zs = o.m_uv->zs;
  m_uv->fitParameters = o.m_uv->fitParameters;
  m_uv->fitPoints = o.m_uv->fitPoints;
  if (o.m_uv->surface) m_uv->surface.reset(ZqSurface::Cast(o.m_uv->surface->Copy()));
}

ZqCurveOnSurface::~ZqCurveOnSurface() = default;

// Both kinds qualify because the CV kind derives from this class; the kind number decides, and
// null gives null.
ZqCurveOnSurface* ZqCurveOnSurface::Cast(ZqObject* object) {
  return object != nullptr &&
                 (object->Kind() == ZqKind::kCurveOnSurface || object->Kind() == ZqKind::kCVCurveOnSurface)
             ? static_cast<ZqCurveOnSurface*>(object)
             : nullptr;
}

const ZqCurveOnSurface* ZqCurveOnSurface::Cast(const ZqObject* object) {
  return object != nullptr &&
                 (object->Kind() == ZqKind::kCurveOnSurface || object->Kind() == ZqKind::kCVCurveOnSurface)
             ? static_cast<const ZqCurveOnSurface*>(object)
             : nullptr;
}

// A throw while the geometry is being copied gives null, so the result needs a test before use.
ZqObject* ZqCurveOnSurface::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [&]() -> ZqObject* { return new ZqCurveOnSurface(*this); });
}

bool ZqCurveOnSurface::IsValid() const {
  return !m_uv->curve.IsNull() && m_uv->surface && m_uv->surface->IsValid();
}

// Unlike Evaluate, this does not refuse a parameter outside the range but moves it to the nearest
// end: on [0, 1], t = 3 gives the point at 1. An invalid curve or a non-finite t gives a default
// point, with no error to tell it from a real one.
TqGePoint2d ZqCurveOnSurface::UVEvaluate(double t) const {
  if (!IsValid() || !std::isfinite(t)) return TqGePoint2d();
  return ZqOcct::FenceValue(TqGePoint2d(),
                            [&] { return ZqOcct::ToGe(m_uv->curve->Value(Clamp(m_uv->curve, t))); });
}

ZqI::errCode ZqCurveOnSurface::UVParameterRange(double& a, double& b) const {
  // Zeroed first, so a caller that ignores the error code sees an empty range instead of
  // uninitialised numbers.
  a = b = 0.0;
  if (!IsValid()) return ZqI::eNoResult;
  a = m_uv->curve->FirstParameter();
  b = m_uv->curve->LastParameter();
  return ZqI::eOk;
}

ZqI::errCode ZqCurveOnSurface::UVNurbsCurveData(int& order, int& rational, int& numCV,
                                                TqArray<ZqControlVertex>& cvs, int& numKnots,
                                                TqArray<double>& knots) const {
  if (!IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    Handle(Geom2d_BSplineCurve) bs = AsBSpline2d(m_uv->curve);
    if (bs.IsNull()) return ZqI::eNotSupported;
    // The z values are kept beside the curve because a 2-D pole has no room for them. They count
    // only when there is exactly one per pole; otherwise they are left out of the record.
    const std::vector<double>* zs =
        m_uv->zs.size() == static_cast<size_t>(bs->NbPoles()) ? &m_uv->zs : nullptr;
    FillNurbs(ZqOcct::ToRecord(bs, zs), order, rational, numCV, cvs, numKnots, knots);
    return ZqI::eOk;
  });
}

const ZqSurface* ZqCurveOnSurface::BaseSurface() const { return m_uv->surface.get(); }

// The 3-D curve is the surface evaluated at uv(t), so it runs over the same parameter as the uv
// curve.
ZqI::errCode ZqCurveOnSurface::ParameterRange(double& start, double& end) const {
  return UVParameterRange(start, end);
}

ZqI::errCode ZqCurveOnSurface::Evaluate(double u, TqGePoint3d& point) const {
  if (!IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    // The test comes before any output is written, so point keeps its value when the parameter is
    // refused.
    if (!InRange(m_uv->curve, u)) return ZqI::eOutOfRange;
    const gp_Pnt2d uv = m_uv->curve->Value(Clamp(m_uv->curve, u));
    point = ZqOcct::ToGe(ZqSurfaceAccess::Adaptor(*m_uv->surface).Value(uv.X(), uv.Y()));
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCurveOnSurface::EvaluateDerivative(double u, TqGePoint3d& point, TqGeVector3d& tangent) const {
  if (!IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    if (!InRange(m_uv->curve, u)) return ZqI::eOutOfRange;
    gp_Pnt2d uv;
    gp_Vec2d d;
    m_uv->curve->D1(Clamp(m_uv->curve, u), uv, d);
    gp_Pnt p;
    gp_Vec su, sv;
    ZqSurfaceAccess::Adaptor(*m_uv->surface).D1(uv.X(), uv.Y(), p, su, sv);
    point = ZqOcct::ToGe(p);
    // Chain rule: the tangent is Su u' + Sv v'. With Su = (2, 0, 0), Sv = (0, 3, 0) and a uv
    // derivative of (1, 1) it is (2, 3, 0). Its length therefore depends on both parametrisations;
    // it is not a unit vector.
    tangent = ZqOcct::ToGe(su * d.X() + sv * d.Y());
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCurveOnSurface::EvaluateSecondDerivative(double u, TqGePoint3d& point, TqGeVector3d& d1,
                                                        TqGeVector3d& d2) const {
  if (!IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    if (!InRange(m_uv->curve, u)) return ZqI::eOutOfRange;
    gp_Pnt2d uv;
    gp_Vec2d a, b;
    m_uv->curve->D2(Clamp(m_uv->curve, u), uv, a, b);
    gp_Pnt p;
    gp_Vec su, sv, suu, svv, suv;
    // OCCT returns the two pure second derivatives before the mixed one. All are gp_Vec, so a
    // swapped argument would compile and quietly give a wrong d2.
    ZqSurfaceAccess::Adaptor(*m_uv->surface).D2(uv.X(), uv.Y(), p, su, sv, suu, svv, suv);
    point = ZqOcct::ToGe(p);
    d1 = ZqOcct::ToGe(su * a.X() + sv * a.Y());
    // Second-order chain rule: Suu u'^2 + 2 Suv u'v' + Svv v'^2 + Su u'' + Sv v''. The last two
    // terms carry the bend of the uv curve itself and remain on a plane, where the second
    // derivatives of the surface vanish.
    d2 = ZqOcct::ToGe(suu * (a.X() * a.X()) + suv * (2.0 * a.X() * a.Y()) + svv * (a.Y() * a.Y()) +
                      su * b.X() + sv * b.Y());
    return ZqI::eOk;
  });
}

// Only the surface holds a position in space. The uv curve stays as it is, and the 3-D curve
// follows the surface.
ZqI::errCode ZqCurveOnSurface::Transform(const TqGeMatrix3d& m) {
  if (!IsValid()) return ZqI::eNoResult;
  return m_uv->surface->Transform(m);
}

ZqI::errCode ZqCurveOnSurface::Reverse() {
  if (!IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    // Works on a copy that is swapped in after the reversal, so a throw on the way leaves the
    // current curve in place.
    Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(m_uv->curve->Copy());
    if (bs.IsNull()) {
      // Another kind of curve is converted first, so after a successful call the object holds a
      // B-spline whatever it held before.
      bs = AsBSpline2d(m_uv->curve);
      if (bs.IsNull()) return ZqI::eNotSupported;
    }
    bs->Reverse();  // a B-spline keeps its range: t -> first + last - t
    m_uv->curve = bs;
    std::reverse(m_uv->zs.begin(), m_uv->zs.end());
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCurveOnSurface::MakeParameterStart(double u) {
  if (!IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(m_uv->curve->Copy());
    // Only a periodic curve can start elsewhere without changing shape; an open one is refused as
    // bad input.
    if (bs.IsNull() || !bs->IsPeriodic() || !std::isfinite(u)) return ZqI::eBadInput;
    const int before = bs->NbPoles();
    // SetOrigin takes a knot index, so u must be a knot first. If u is a knot already, nothing is
    // added; otherwise one knot and one pole are, and the shape stays the same.
    bs->InsertKnot(u, 1, Precision::PConfusion());
    int i1 = 0, i2 = 0;
    bs->LocateU(u, Precision::PConfusion(), i1, i2);
    // LocateU reports the knot's index in i1. An index outside the knots would make SetOrigin
    // throw, so it is turned into an error code here.
    if (i1 < 1 || i1 > bs->NbKnots()) return ZqI::eInternal;
    // The range now begins at the chosen knot: a period of [0, 4] restarted at 1.5 runs over [1.5,
    // 5.5], so parameters that callers saved against the old range should be checked again.
    bs->SetOrigin(i1);
    m_uv->curve = bs;
    if (bs->NbPoles() != before) m_uv->zs.clear();
    return ZqI::eOk;
  });
}

bool ZqCurveOnSurface::IsClosed() const {
  if (!IsValid()) return false;
  if (IsPeriodic()) return true;
  // The 3-D ends within the global tolerance, as for every curve: the uv curve's own test wants them
  // equal to the last bit, which a closed curve's two ends seldom are.
  double a = 0.0, b = 0.0;
  TqGePoint3d p0, p1;
  // Comparing in space also catches curves that are open in uv: a line once round a cylinder has
  // uv ends 2 pi apart but a single 3-D end point.
  return UVParameterRange(a, b) == ZqI::eOk && Evaluate(a, p0) == ZqI::eOk && Evaluate(b, p1) == ZqI::eOk &&
         p0.isEqualTo(p1);
}

bool ZqCurveOnSurface::IsPeriodic() const {
  return IsValid() && ZqOcct::FenceValue(false, [&] { return bool(m_uv->curve->IsPeriodic()); });
}

// This is the order of the uv curve, after conversion if it is not a B-spline. The 3-D
// approximation from NurbsCurveData may have another order.
int ZqCurveOnSurface::Order() const {
  if (!IsValid()) return 0;
  return ZqOcct::FenceValue(0, [&] {
    Handle(Geom2d_BSplineCurve) bs = AsBSpline2d(m_uv->curve);
    return bs.IsNull() ? 0 : bs->Degree() + 1;
  });
}

int ZqCurveOnSurface::AllNumberOfCV() const {
  if (!IsValid()) return 0;
  return ZqOcct::FenceValue(0, [&] {
    Handle(Geom2d_BSplineCurve) bs = AsBSpline2d(m_uv->curve);
    if (bs.IsNull()) return 0;
    // A periodic curve stores each pole once, and the count adds the degree for the poles repeated
    // at the wrap: a periodic cubic with 8 poles gives 11, where UVNumberOfCV gives 8.
    return bs->NbPoles() + (bs->IsPeriodic() ? bs->Degree() : 0);
  });
}

namespace {

// The 3-D curve approximated on the surface, within 1e-6 of the surface's size (null on failure).
Handle(Geom_BSplineCurve) Approx3d(const ZqUVCurveGeom& g) {
  const GeomAdaptor_Surface& ad = ZqSurfaceAccess::Adaptor(*g.surface);
  Handle(Geom2dAdaptor_Curve) c2 = new Geom2dAdaptor_Curve(g.curve);
  Handle(GeomAdaptor_Surface) s = new GeomAdaptor_Surface(ad.Surface());
  double u0, u1, v0, v1;
  g.surface->ParameterRange(u0, u1, v0, v1);
  TqGePoint3d a, b;
  g.surface->Evaluate(u0, v0, a);
  g.surface->Evaluate(u1, v1, b);
  // The size is measured between the surface points at opposite corners of its parameter range:
  // 500 apart gives a tolerance of 5e-4. On a closed surface these points can coincide, and the
  // floor of 1.0 then keeps the tolerance at 1e-6 instead of zero.
  const double tol = 1e-6 * std::max(1.0, a.distanceTo(b));
  Approx_CurveOnSurface approx(c2, s, g.curve->FirstParameter(), g.curve->LastParameter(), tol);
  // At most 64 segments of degree at most 14, joined with C2 continuity. The last argument asks
  // for the 3-D curve alone, so no approximated uv curve is computed.
  approx.Perform(64, 14, GeomAbs_C2, Standard_True);
  if (!approx.IsDone() || !approx.HasResult()) return Handle(Geom_BSplineCurve)();
  return approx.Curve3d();
}

}  // namespace

// Runs the approximation anew on each call and caches nothing, so it costs far more than
// UVNurbsCurveData. Its counts and knots belong to the approximated curve and need not agree with
// Order or AllNumberOfCV.
ZqI::errCode ZqCurveOnSurface::NurbsCurveData(int& order, int& rational, int& numCV,
                                              TqArray<ZqControlVertex>& cvs, int& numKnots,
                                              TqArray<double>& knots) const {
  if (!IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    Handle(Geom_BSplineCurve) c = Approx3d(*m_uv);
    if (c.IsNull()) return ZqI::eNoResult;
    FillNurbs(ZqOcct::ToRecord(c), order, rational, numCV, cvs, numKnots, knots);
    return ZqI::eOk;
  });
}

// The result is a separate curve that lies on the surface only within the approximation tolerance,
// and it does not follow later changes to the surface or the uv curve.
ZqCVCurve* ZqCurveOnSurface::ToCVCurve() const {
  if (!IsValid()) return nullptr;
  return ZqOcct::FenceValue<ZqCVCurve*>(nullptr, [&]() -> ZqCVCurve* {
    Handle(Geom_BSplineCurve) c = Approx3d(*m_uv);
    return c.IsNull() ? nullptr : ZqCurveAccess::NewCVCurve(c);
  });
}

// The curve here may be of a kind without control points or knots, so the base class declines; the
// CV kind has its own version.
ZqI::errCode ZqCurveOnSurface::RespaceKnots(KnotSpacing spacing) {
  (void)spacing;
  return ZqI::eNotSupported;
}

bool ZqCurveOnSurface::SaveBody(ZqWriter& out) const {
  if (!IsValid()) return false;
  return ZqOcct::FenceValue(false, [&] {
    Handle(Geom2d_BSplineCurve) bs = AsBSpline2d(m_uv->curve);
    if (bs.IsNull()) return false;
    const std::vector<double>* zs =
        m_uv->zs.size() == static_cast<size_t>(bs->NbPoles()) ? &m_uv->zs : nullptr;
    // The order is part of the format: LoadBody reads the curve record first and the nested
    // surface second. A curve of another kind is written as its B-spline and comes back as one.
    // Fit parameters and fit points are not written.
    ZqWriteCurveRecord(out, ZqOcct::ToRecord(bs, zs));
    return SaveNested(out, *m_uv->surface) && out.Ok();
  });
}

// Everything is read into locals and assigned at the end, so a failure in the record or in the
// surface leaves the current curve and surface untouched.
bool ZqCurveOnSurface::LoadBody(ZqReader& in, uint32_t version, int kind) {
  (void)kind;
  ZqCurveRecord rec;
  if (!ZqReadCurveRecord(in, rec)) return false;
  std::vector<double> zs;
  Handle(Geom2d_BSplineCurve) bs =
      ZqOcct::FenceValue(Handle(Geom2d_BSplineCurve)(), [&] { return ZqOcct::Curve2dFromRecord(rec, &zs); });
  if (bs.IsNull()) return in.Fail();
  std::unique_ptr<ZqObject> object(LoadNested(in, version, IsSurfaceKind));
  ZqSurface* surface = ZqSurface::Cast(object.get());
  if (surface == nullptr || !surface->IsValid()) return in.Fail();
  // Ownership leaves the smart pointer only once the surface has been accepted; until then each
  // early return deletes the loaded object.
  object.release();
  m_uv->curve = bs;
  m_uv->zs = std::move(zs);
  m_uv->surface.reset(surface);
  return true;
}

// --- ZqCVCurveOnSurface ---------------------------------------------------------------------------------

ZqCVCurveOnSurface::ZqCVCurveOnSurface(int a, int b, int n, const ZqControlVertex* cvs, int k,
                                       const double* knots, int closed, int periodic, const ZqSurface* s)
    : m_rationalFlag(b) {
  (void)closed;  // closure follows from the control vertices of an open curve, or the periodic form
  // A constructor cannot return an error, so here and at the later checks refused input simply
  // leaves the object empty, and callers have to ask IsValid.
  if (a < 2 || a > kZqMaxDegree + 1 || n < a || k < 2 || cvs == nullptr || knots == nullptr || s == nullptr ||
      !s->IsValid())
    return;
  ZqCurveRecord rec;
  rec.degree = a - 1;
  // As many knots as vertices plus order means the open form, whatever the periodic flag says:
  // order 4 with 7 vertices and 11 knots is open. Another count is accepted only with the flag
  // set, and ZqCheckCurveRecord then judges the record.
  rec.periodic = k != n + a && periodic != 0;
  if (k != n + a && !rec.periodic) return;
  for (int i = 0; i < n; ++i) {
    if (!UsableCV(cvs[i])) return;
    rec.poles.insert(rec.poles.end(), {cvs[i].x, cvs[i].y, cvs[i].z, cvs[i].w});
    // The weights decide whether the record is rational; the caller's flag is only stored in
    // m_rationalFlag.
    if (cvs[i].w != 1.0) rec.rational = true;
  }
  rec.knots.assign(knots, knots + k);
  if (!ZqCheckCurveRecord(rec)) return;
  std::vector<double> zs;
  Handle(Geom2d_BSplineCurve) bs =
      ZqOcct::FenceValue(Handle(Geom2d_BSplineCurve)(), [&] { return ZqOcct::Curve2dFromRecord(rec, &zs); });
  if (bs.IsNull()) return;
  ZqOcct::FenceValue(false, [&] { return ZqUVCurveAccess::Set(*this, bs, *s, zs); });
}

// Accepts the exact kind only: a plain curve on a surface may hold a uv curve without poles, which
// the vertex methods need.
ZqCVCurveOnSurface* ZqCVCurveOnSurface::Cast(ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kCVCurveOnSurface
             ? static_cast<ZqCVCurveOnSurface*>(object)
             : nullptr;
}

const ZqCVCurveOnSurface* ZqCVCurveOnSurface::Cast(const ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kCVCurveOnSurface
             ? static_cast<const ZqCVCurveOnSurface*>(object)
             : nullptr;
}

ZqObject* ZqCVCurveOnSurface::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [&]() -> ZqObject* { return new ZqCVCurveOnSurface(*this); });
}

// Adds the B-spline requirement to the base test, since the edits below work on poles and knots.
bool ZqCVCurveOnSurface::IsValid() const {
  return ZqCurveOnSurface::IsValid() && !Handle(Geom2d_BSplineCurve)::DownCast(UV().curve).IsNull();
}

int ZqCVCurveOnSurface::UVNumberOfCV() const {
  Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(UV().curve);
  return bs.IsNull() ? 0 : bs->NbPoles();
}

ZqControlVertex ZqCVCurveOnSurface::UVControlVertex(int i) const {
  Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(UV().curve);
  if (bs.IsNull() || i < 0 || i >= bs->NbPoles()) return ZqControlVertex();
  const gp_Pnt2d p = bs->Pole(i + 1);
  // Indices are 0-based here and 1-based in OCCT. A vertex without a stored z reads as z = 0.
  const double z = static_cast<size_t>(i) < UV().zs.size() ? UV().zs[static_cast<size_t>(i)] : 0.0;
  return ZqControlVertex(p.X(), p.Y(), z, bs->Weight(i + 1));
}

int ZqCVCurveOnSurface::UVDegree() const {
  Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(UV().curve);
  return bs.IsNull() ? 0 : bs->Degree();
}

// Opens a batch: vertices set from now on are queued and reach the curve in EndCVMods, so
// UVControlVertex still returns the old positions meanwhile. A second call before the end discards
// what was queued.
void ZqCVCurveOnSurface::BeginCVMods() {
  m_inMods = true;
  m_pending.clear();
  // A rebuild sets every vertex: room for all at once.
  m_pending.reserve(static_cast<size_t>(UVNumberOfCV()));
}

ZqI::errCode ZqCVCurveOnSurface::UVSetControlVertexInner(int i, const ZqControlVertex* cv) {
  Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(UV().curve);
  if (bs.IsNull()) return ZqI::eNoResult;
  if (i < 0 || i >= bs->NbPoles()) return ZqI::eOutOfRange;
  if (cv == nullptr || !UsableCV(*cv)) return ZqI::eBadInput;
  // Index and vertex are checked before queuing, because EndCVMods applies the entries without
  // looking at them again. Outside a batch the queue holds just this entry and is applied at once.
  m_pending.push_back({i, *cv});
  return m_inMods ? ZqI::eOk : EndCVMods();
}

ZqI::errCode ZqCVCurveOnSurface::EndCVMods() {
  m_inMods = false;
  std::vector<Pending> pending;
  // Emptying the member first means that a failed batch is not applied again by the next one.
  pending.swap(m_pending);
  Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(UV().curve);
  if (bs.IsNull()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    std::vector<double>& zs = UV().zs;
    // Gives each pole a z, with 0 for those that had none, so that the writes below stay inside
    // the array.
    zs.resize(static_cast<size_t>(bs->NbPoles()), 0.0);
    // Entries are applied in the order they were queued, so the last one wins when a vertex was
    // set twice.
    for (const Pending& p : pending) {
      bs->SetPole(p.i + 1, gp_Pnt2d(p.cv.x, p.cv.y), p.cv.w);
      zs[static_cast<size_t>(p.i)] = p.cv.z;
    }
    return ZqI::eOk;
  });
}

ZqSurface* ZqCVCurveOnSurface::GenerateTheZqSurface() const {
  if (!IsValid()) return nullptr;
  return ZqOcct::FenceValue<ZqSurface*>(nullptr, [&]() -> ZqSurface* {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*UV().surface);
    if (bs.IsNull()) return nullptr;
    ZqCVSurface* out = new ZqCVSurface();
    // The copy keeps the new surface independent of the one this curve lies on; the caller
    // receives a new object.
    ZqSurfaceAccess::SetSurface(*out, Handle(Geom_Surface)::DownCast(bs->Copy()));
    return out;
  });
}

// --- ZqCVCurveOnSurface edits ---------------------------------------------------------------------------

namespace {

// Uv closure tolerance: parameters, not lengths.
constexpr double kUVCloseTol = 1e-9;

}  // namespace

// Common frame of the structural edits: the curve becomes a record, the callback fills a second
// record, and a new curve is built from it. The members change only at the end, so an error code
// or a throw leaves the curve as it was. Edits are refused during a batch since indices would
// shift: with 5 vertices, a queued index 4 points past the end once one is removed.
template <class Edit>
ZqI::errCode ZqCVCurveOnSurface::EditUV(Edit&& edit) {
  if (!IsValid()) return ZqI::eNoResult;
  // Pending vertices are indexed for the current structure.
  if (m_inMods) return ZqI::eNotSupported;
  return ZqOcct::Fence([&]() {
    Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(UV().curve);
    if (bs.IsNull()) return ZqI::eNoResult;
    const std::vector<double>* zs = UV().zs.size() == static_cast<size_t>(bs->NbPoles()) ? &UV().zs : nullptr;
    const ZqCurveRecord in = ZqOcct::ToRecord(bs, zs);
    ZqCurveRecord out;
    const ZqI::errCode code = edit(in, bs, out);
    if (code != ZqI::eOk) return code;
    std::vector<double> outZs;
    // A 2-D curve cannot carry z, so the values are split off the record again and stored beside
    // the new curve.
    Handle(Geom2d_BSplineCurve) result = ZqOcct::Curve2dFromRecord(out, &outZs);
    if (result.IsNull()) return ZqI::eNoResult;
    UV().curve = result;
    UV().zs = std::move(outZs);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCVCurveOnSurface::RespaceKnots(KnotSpacing spacing) {
  return EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve) & bs, ZqCurveRecord & out) {
    // The two enumerations are matched by name, not by value; anything but centripetal or uniform
    // is treated as chord length.
    const ZqCurveEdits::KnotSpacing s =
        spacing == KnotSpacing::kCentripetal
            ? ZqCurveEdits::KnotSpacing::kCentripetal
            : (spacing == KnotSpacing::kUniform ? ZqCurveEdits::KnotSpacing::kUniform
                                                : ZqCurveEdits::KnotSpacing::kChordLength);
    // Parameters are taken from the control polygon, not from points on the curve.
    const std::vector<double> t = ZqCurveEdits::PolygonParameters(in.poles.data(), in.NumPoles(), 1, 0, 1, s);
    out = in;
    // The old first and last parameters are passed in to keep the range. The poles stay put while
    // the knots move, so the shape of the curve changes in general.
    out.knots =
        ZqCurveEdits::RespacedKnots(in.degree, in.periodic, t, bs->FirstParameter(), bs->LastParameter(), s);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCVCurveOnSurface::UVSetChordLengthKnots() { return RespaceKnots(KnotSpacing::kChordLength); }
ZqI::errCode ZqCVCurveOnSurface::UVSetCentripetalKnots() { return RespaceKnots(KnotSpacing::kCentripetal); }
ZqI::errCode ZqCVCurveOnSurface::UVSetUniformKnots() { return RespaceKnots(KnotSpacing::kUniform); }

ZqI::errCode ZqCVCurveOnSurface::UVRedistributeControlPoints(int count) {
  return EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve)&, ZqCurveRecord& out) {
    // The deviation found by the fit is not handed on; use the overload with a distance when the
    // error must be bounded.
    double deviation = 0.0;
    return ZqCurveEdits::FitControlPoints(in, count, out, deviation);
  });
}

// The argument's type picks the overload: 5 asks for five control points, 5.0 for a distance of
// five. The distance applies to the uv record, so it is in surface parameters, not in model
// lengths.
ZqI::errCode ZqCVCurveOnSurface::UVRedistributeControlPoints(double distance) {
  return EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve)&, ZqCurveRecord& out) {
    return ZqCurveEdits::FitToTolerance(in, distance, out);
  });
}

// A curve that is periodic already succeeds without being rebuilt, even during a batch. Closure is
// judged in uv, so a curve that IsClosed accepts for its 3-D ends alone can still be too far apart
// here.
ZqI::errCode ZqCVCurveOnSurface::UVChangeToPeriodic() {
  if (IsValid() && IsPeriodic()) return ZqI::eOk;
  return EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve)&, ZqCurveRecord& out) {
    return ZqCurveEdits::ToPeriodic(in, kUVCloseTol, out);
  });
}

// An open curve is left alone and counts as success; an invalid one falls through to EditUV, which
// reports it.
ZqI::errCode ZqCVCurveOnSurface::UVChangeToOpen() {
  if (IsValid() && !IsPeriodic()) return ZqI::eOk;
  return EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve)&, ZqCurveRecord& out) {
    return ZqCurveEdits::ToOpen(in, out);
  });
}

ZqI::errCode ZqCVCurveOnSurface::UVAddKnot(double u) {
  return EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve)&, ZqCurveRecord& out) {
    return ZqCurveEdits::InsertKnot(in, u, out);
  });
}

ZqI::errCode ZqCVCurveOnSurface::UVRemoveControlPoint(int i) {
  return EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve)&, ZqCurveRecord& out) {
    return ZqCurveEdits::RemoveControlPoint(in, i, out);
  });
}

ZqI::errCode ZqCVCurveOnSurface::UVInsertCV(double u, int& index) {
  // The position goes into a local first, so the caller's index changes only when the insertion
  // and the rebuilding of the curve have both succeeded.
  int k = 0;
  const ZqI::errCode code =
      EditUV([&](const ZqCurveRecord& in, const Handle(Geom2d_BSplineCurve)&, ZqCurveRecord& out) {
        return ZqCurveEdits::InsertControlPoint(in, u, out, k);
      });
  if (code == ZqI::eOk) index = k;
  return code;
}
