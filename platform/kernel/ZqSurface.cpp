// ZqSurface: evaluation through the kernel's span evaluator (B-splines) or the adaptor, NURBS data, affine
// transformation, the display properties and texture channels, persistence of the B-spline record, and the
// kernel-private access. Every entry runs inside the OCCT fence.
#include "kernel/ZqSurface.h"

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomConvert.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqPersist.h"
#include "kernel/ZqSpanEvaluatorOcct.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "kernel/ZqSurfaceOcct.h"
#include "kernel/ZqTextureSurface.h"

namespace {

// Evaluates, converts, transforms, textures and stores a parametric surface held as one OCCT
// geometry. Evaluation tests the parameters with InBox, which also loads the adaptor and the box,
// then uses the span data if it could be built and the adaptor otherwise; both are built at first
// use and kept. A geometry change either swaps in a new handle or goes through EditableSurface,
// which first parts from surfaces sharing the geometry, and Touch then announces it to the caches
// and the derived class. Transform, NurbsData and ReadBody build their result aside and hand it
// over at the end, so a failure leaves the old state.
const ZqKindRegistration kRegSurface(ZqKind::kSurface, []() -> ZqObject* { return new ZqSurface(); });

// Expands along the first row of the upper-left 3x3 block; the translation column plays no part,
// so the result is the signed volume factor, negative for a mirror.
double Determinant3(const TqGeMatrix3d& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
         m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// Point and partials up to order (0..1) at (u, v), which InBox accepted, into out (3 doubles each):
// B-splines through the span evaluator (periodic directions folded into the period, others clamped onto
// the box the slack lets through), other kinds through the adaptor.
void SurfaceDerivatives(const ZqSurfaceGeometry& g, double u, double v, int order, double* out) {
  // Span also answers null for a B-spline the loader refuses, for example one of too high a
  // degree; such a surface is evaluated by the adaptor below.
  if (ZqSpanEvaluator::SurfaceData* span = g.Span()) {
    ZqSurfaceAccess::SpanDerivatives(*span, u, v, order, out);
    return;
  }
  gp_Pnt p;
  gp_Vec a, b;
  if (order <= 0) {
    p = g.Adaptor().Value(u, v);
  } else {
    g.Adaptor().D1(u, v, p, a, b);
  }
  // At order 0 the vectors a and b are still zero and are not copied, so the caller's buffer needs
  // room for 3 doubles only, against 9 at order 1.
  const double values[9] = {p.X(), p.Y(), p.Z(), a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z()};
  std::copy(values, values + (order <= 0 ? 3 : 9), out);
}

}  // namespace

// --- kernel-private access --------------------------------------------------------------------------

GeomAdaptor_Surface& ZqSurfaceGeometry::Adaptor() const {
  // Box, slack and periodicity are filled together with the adaptor, so whoever reads them must
  // call this first. The flag is set last: if OCCT throws on the way, the next call loads again
  // instead of using half-filled members.
  if (!m_loaded) {
    m_adaptor.Load(surface);
    surface->Bounds(m_box[0], m_box[1], m_box[2], m_box[3]);
    // The tolerance grows with the range but not below 1e-9: a range of length 100 allows 1e-7 on
    // either side, one of length 0.1 allows 1e-9.
    m_slack[0] = 1e-9 * std::max(1.0, m_box[1] - m_box[0]);
    m_slack[1] = 1e-9 * std::max(1.0, m_box[3] - m_box[2]);
    m_periodic[0] = surface->IsUPeriodic();
    m_periodic[1] = surface->IsVPeriodic();
    m_loaded = true;
  }
  return m_adaptor;
}

ZqSpanEvaluator::SurfaceData* ZqSurfaceGeometry::Span() const {
  // Three states rather than two, so that a surface without span data is remembered as kNone and
  // the cast and load are not tried again at every evaluation. The returned pointer refers to a
  // member of this geometry and is not the caller's to free.
  if (m_spanState == SpanState::kStale) {
    Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(surface);
    m_spanState = !bs.IsNull() && ZqLoadSpanSurface(bs, m_span) ? SpanState::kReady : SpanState::kNone;
  }
  return m_spanState == SpanState::kReady ? &m_span : nullptr;
}

bool ZqSurfaceGeometry::InBox(double u, double v) const {
  // Called for its side effect: it fills m_box, m_slack and m_periodic, which are read below.
  Adaptor();
  // A periodic direction skips the range comparison, so without this test a NaN or infinity would
  // pass and reach the folding.
  if (!std::isfinite(u) || !std::isfinite(v)) return false;
  const bool uOk = m_periodic[0] || (u >= m_box[0] - m_slack[0] && u <= m_box[1] + m_slack[0]);
  const bool vOk = m_periodic[1] || (v >= m_box[2] - m_slack[1] && v <= m_box[3] + m_slack[1]);
  return uOk && vOk;
}

void ZqSurfaceGeometry::ShareFrom(const ZqSurfaceGeometry& other) {
  // The char is never read; its shared_ptr only counts how many geometries hold the same OCCT
  // surface. It is made at the first sharing, so a null pointer means that nothing was ever
  // shared.
  if (other.m_sharers == nullptr) other.m_sharers = std::make_shared<char>();
  m_sharers = other.m_sharers;
  surface = other.surface;
  fitU = other.fitU;
  fitV = other.fitV;
  Changed();
}

// Copies the OCCT surface only while another geometry still holds it. With A and B sharing, the
// count is 2: an edit of A copies and gives up its token, and a later edit of B finds a count of 1
// and keeps the original without a copy. The token is dropped after the copy, so a throwing copy
// leaves the sharing intact.
void ZqSurfaceGeometry::OwnForEdit() {
  if (m_sharers == nullptr) return;
  if (m_sharers.use_count() > 1 && !surface.IsNull())
    surface = Handle(Geom_Surface)::DownCast(surface->Copy());
  m_sharers.reset();
  Changed();
}

const Handle(Geom_Surface) & ZqSurfaceAccess::Surface(const ZqSurface& s) { return s.m_geom->surface; }

// A surface that already is a B-spline is returned as the very handle held here, not as a copy, so
// callers must treat the result as read-only. Other kinds are converted anew on each call, and the
// conversion can throw.
Handle(Geom_BSplineSurface) ZqSurfaceAccess::BSpline(const ZqSurface& s) {
  const Handle(Geom_Surface)& g = s.m_geom->surface;
  if (g.IsNull()) return Handle(Geom_BSplineSurface)();
  Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(g);
  if (!bs.IsNull()) return bs;
  return GeomConvert::SurfaceToBSplineSurface(g);
}

// Replaces the handle and leaves the object behind it alone, so surfaces that shared the old
// geometry keep it unchanged.
void ZqSurfaceAccess::SetSurface(ZqSurface& s, const Handle(Geom_Surface) & surface) {
  s.m_geom->surface = surface;
  s.m_geom->Unshare();
  Touch(s);
}

// Ownership is settled before the handle is given out. The edit itself happens in the caller and
// is not noticed here, so the caller has to call Touch once it is done.
const Handle(Geom_Surface) & ZqSurfaceAccess::EditableSurface(ZqSurface& s) {
  s.m_geom->OwnForEdit();
  return s.m_geom->surface;
}

void ZqSurfaceAccess::ShareGeometry(const ZqSurface& from, ZqSurface& to) {
  to.m_geom->ShareFrom(*from.m_geom);
  Touch(to);
}

// The geometry is marked as changed before the virtual hook runs, so an override that looks at the
// surface again does not meet the old caches.
void ZqSurfaceAccess::Touch(ZqSurface& s) {
  s.m_geom->Changed();
  s.GeometryChanged();
}

const GeomAdaptor_Surface& ZqSurfaceAccess::Adaptor(const ZqSurface& s) { return s.m_geom->Adaptor(); }
ZqSpanEvaluator::SurfaceData* ZqSurfaceAccess::Span(const ZqSurface& s) { return s.m_geom->Span(); }

void ZqSurfaceAccess::SpanDerivatives(ZqSpanEvaluator::SurfaceData& span, double u, double v, int order,
                                      double* out) {
  // The box is the range of the source before any direction was opened, so folding uses the
  // original period: on a periodic 0..4, u = 5 becomes 1. On an open 0..1, u = 1 + 5e-10 passes
  // the slack and is clamped to 1, which keeps the evaluator inside the knots.
  const double* box = span.box;
  const double uu =
      span.periodicU ? ZqCurveParam::IntoPeriod(u, box[0], box[1]) : std::clamp(u, box[0], box[1]);
  const double vv =
      span.periodicV ? ZqCurveParam::IntoPeriod(v, box[2], box[3]) : std::clamp(v, box[2], box[3]);
  ZqSpanEvaluator::EvaluateSurface(span.net, span.cache, uu, vv, order, out);
}
std::vector<double>& ZqSurfaceAccess::FitU(ZqSurface& s) { return s.m_geom->fitU; }
std::vector<double>& ZqSurfaceAccess::FitV(ZqSurface& s) { return s.m_geom->fitV; }
const std::vector<double>& ZqSurfaceAccess::FitU(const ZqSurface& s) { return s.m_geom->fitU; }
const std::vector<double>& ZqSurfaceAccess::FitV(const ZqSurface& s) { return s.m_geom->fitV; }
void ZqSurfaceAccess::SetFlipNormalState(ZqSurface& s, bool flipped) { s.m_flipNormalState = flipped; }

// --- texture channel state ----------------------------------------------------------------------------

ZqTextureChannelState::ZqTextureChannelState(const ZqTextureChannelState& o)
    : coordinates(o.coordinates),
      uTile(o.uTile),
      vTile(o.vTile),
      uOffset(o.uOffset),
      vOffset(o.vOffset),
      angle(o.angle) {
  for (int i = 0; i < 4; ++i) {
    vertex[i][0] = o.vertex[i][0];
    vertex[i][1] = o.vertex[i][1];
  }
  // The channel owns its texture surface, so the copy is deep, down to the channels that surface
  // may carry itself. A failed Copy gives null, which Cast passes on, and the new state then has
  // the identity map.
  if (o.textureSurface) textureSurface.reset(ZqSurface::Cast(o.textureSurface->Copy()));
}

ZqTextureChannelState& ZqTextureChannelState::operator=(const ZqTextureChannelState& o) {
  if (this != &o) {
    // The full copy comes first: if it throws, this state is unchanged, and o stays readable even
    // if it lives inside the texture surface that is released by the move at the end.
    ZqTextureChannelState copy(o);
    coordinates = copy.coordinates;
    uTile = copy.uTile;
    vTile = copy.vTile;
    uOffset = copy.uOffset;
    vOffset = copy.vOffset;
    angle = copy.angle;
    for (int i = 0; i < 4; ++i) {
      vertex[i][0] = copy.vertex[i][0];
      vertex[i][1] = copy.vertex[i][1];
    }
    textureSurface = std::move(copy.textureSurface);
  }
  return *this;
}

// Defined here because destroying the unique_ptr needs the complete ZqSurface, which is only
// forward-declared where the struct is defined.
ZqTextureChannelState::~ZqTextureChannelState() = default;

// --- ZqSurface ------------------------------------------------------------------------------------------

ZqSurface::ZqSurface() : m_geom(new ZqSurfaceGeometry()) {}

// The delegated constructor takes the properties and an empty geometry; the OCCT surface is then
// duplicated, since copying the handle alone would make both objects refer to one geometry.
ZqSurface::ZqSurface(const ZqSurface& o) : ZqSurface(o, kShareGeometry) {
  if (!o.m_geom->surface.IsNull())
    m_geom->surface = Handle(Geom_Surface)::DownCast(o.m_geom->surface->Copy());
  m_geom->fitU = o.m_geom->fitU;
  m_geom->fitV = o.m_geom->fitV;
}

// Leaves the geometry empty, so the new object is not valid until ShareGeometry or SetSurface
// gives it one.
ZqSurface::ZqSurface(const ZqSurface& o, ShareGeometryTag)
    : ZqObject(o),
      m_geom(new ZqSurfaceGeometry()),
      m_materialId(o.m_materialId),
      m_flipNormalState(o.m_flipNormalState),
      m_reverseNormal(o.m_reverseNormal),
      m_surfApprox(o.m_surfApprox),
      m_dispApprox(o.m_dispApprox),
      m_curveApprox(o.m_curveApprox),
      m_channels(o.m_channels) {}

// Must stay in a source file that sees ZqSurfaceGeometry whole, as the header only declares it.
ZqSurface::~ZqSurface() = default;

ZqSurface* ZqSurface::Cast(ZqObject* object) {
  return object != nullptr && object->IsSurface() ? static_cast<ZqSurface*>(object) : nullptr;
}

const ZqSurface* ZqSurface::Cast(const ZqObject* object) {
  return object != nullptr && object->IsSurface() ? static_cast<const ZqSurface*>(object) : nullptr;
}

ZqObject* ZqSurface::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [&]() -> ZqObject* { return new ZqSurface(*this); });
}

bool ZqSurface::IsValid() const { return !m_geom->surface.IsNull(); }

void ZqSurface::ParameterRange(double& uLo, double& uHi, double& vLo, double& vHi) const {
  // Zeros are set first and the bounds read into locals, so an OCCT failure gives the same
  // all-zero range as an empty surface; NearestEdge relies on this to spot it.
  uLo = uHi = vLo = vHi = 0.0;
  if (m_geom->surface.IsNull()) return;
  double a = 0, b = 0, c = 0, d = 0;
  const ZqI::errCode code = ZqOcct::Fence([&] {
    m_geom->surface->Bounds(a, b, c, d);
    return ZqI::eOk;
  });
  if (code != ZqI::eOk) return;
  uLo = a;
  uHi = b;
  vLo = c;
  vHi = d;
}

ZqI::errCode ZqSurface::Evaluate(double u, double v, TqGePoint3d& point) const {
  if (m_geom->surface.IsNull()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    // Inside the fence, because the first InBox call loads the adaptor and may throw.
    if (!m_geom->InBox(u, v)) return ZqI::eOutOfRange;
    double d[3];
    SurfaceDerivatives(*m_geom, u, v, 0, d);
    point = TqGePoint3d(d[0], d[1], d[2]);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqSurface::EvaluatePartials(double u, double v, TqGePoint3d& point, TqGeVector3d& du,
                                         TqGeVector3d& dv) const {
  if (m_geom->surface.IsNull()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    if (!m_geom->InBox(u, v)) return ZqI::eOutOfRange;
    double d[9];
    SurfaceDerivatives(*m_geom, u, v, 1, d);
    point = TqGePoint3d(d[0], d[1], d[2]);
    du = TqGeVector3d(d[3], d[4], d[5]);
    dv = TqGeVector3d(d[6], d[7], d[8]);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqSurface::EvaluateNormal(double u, double v, TqGePoint3d& point, TqGeVector3d& normal) const {
  if (m_geom->surface.IsNull()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    if (!m_geom->InBox(u, v)) return ZqI::eOutOfRange;
    double d[9];
    SurfaceDerivatives(*m_geom, u, v, 1, d);
    gp_Vec a(d[3], d[4], d[5]), b(d[6], d[7], d[8]);
    gp_Vec n = a.Crossed(b);
    // The cross product's length is |a||b| times the sine of their angle, so this compares the
    // sine with 1e-12, whatever the size of the surface. The 1e-300 floor matters only for
    // vanishing partials, where 0 still counts as degenerate.
    if (n.Magnitude() <= 1e-12 * std::max(1e-300, a.Magnitude() * b.Magnitude())) {
      // A collapsed edge: take the normal just inside the domain.
      double u0, u1, v0, v1;
      m_geom->surface->Bounds(u0, u1, v0, v1);
      // Both parameters move by 1e-7 of their range towards the middle, so the step cannot leave
      // the box: on 0..1, u = 0 becomes 1e-7 and u = 1 becomes 1 - 1e-7.
      const double uu = u + (u < 0.5 * (u0 + u1) ? 1e-7 : -1e-7) * (u1 - u0);
      const double vv = v + (v < 0.5 * (v0 + v1) ? 1e-7 : -1e-7) * (v1 - v0);
      double e[9];
      SurfaceDerivatives(*m_geom, uu, vv, 1, e);
      n = gp_Vec(e[3], e[4], e[5]).Crossed(gp_Vec(e[6], e[7], e[8]));
      // The second test is absolute, about 1e-13, since partials beside a collapsed edge are short
      // but usable: one step from the pole of a unit sphere the cross product is about 3e-7 long
      // and passes.
      if (n.Magnitude() <= Precision::Confusion() * 1e-6) return ZqI::eNoResult;
    }
    n.Normalize();
    // The point comes from the parameters asked for, even when the normal was taken a step inside.
    point = TqGePoint3d(d[0], d[1], d[2]);
    normal = ZqOcct::ToGe(n);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqSurface::NearestEdge(const TqGePoint2d& uv, ZqSurfaceEdgeId& edge) const {
  if (m_geom->surface.IsNull()) return ZqI::eNoResult;
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return ZqI::eBadInput;
  const bool closedU = IsPeriodicInU(), closedV = IsPeriodicInV();
  if (closedU && closedV) return ZqI::eNotSupported;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  ParameterRange(u0, u1, v0, v1);
  // Written as negated comparisons so that NaN bounds fail too, along with the zero range of a
  // failed ParameterRange.
  if (!(u1 > u0) || !(v1 > v0)) return ZqI::eNoResult;
  const double s = (uv.x - u0) / (u1 - u0), t = (uv.y - v0) / (v1 - v0);
  // Distance to one side of the unit square: across it, and along it past its ends.
  auto side = [](double across, double along) {
    // Zero while the foot of the perpendicular lies on the side; past an end it is the overshoot,
    // so hypot then gives the distance to the corner.
    const double past = std::max({0.0, -along, along - 1.0});
    return std::hypot(across, past);
  };
  // The order follows the edge ids, starting at kULow. In a box 0..10 by 0..1, the point (1, 0.4)
  // scales to (0.1, 0.4) and gives 0.1, 0.9, 0.4, 0.6, so u-low wins, although v-low is nearer in
  // raw parameters.
  const double distance[4] = {side(s, t), side(1.0 - s, t), side(t, s), side(1.0 - t, s)};
  int best = 0;
  double nearest = HUGE_VAL;
  for (int k = 0; k < 4; ++k) {
    // The strict comparison keeps the earlier edge on a tie, and its negated form also skips a NaN
    // distance.
    if ((k < 2 ? closedU : closedV) || !(distance[k] < nearest)) continue;
    nearest = distance[k];
    best = ZqSurfaceEdgeId::kULow + k;
  }
  // Edge ids start at 1, so 0 means that no open side had a finite distance, as when the scaling
  // overflows.
  if (best == 0) return ZqI::eNoResult;
  edge.SetEdge(best);
  return ZqI::eOk;
}

ZqI::errCode ZqSurface::CorrespondingEdge(const ZqSurfaceEdgeId& oldEdge, const ZqSurface* oldSurface,
                                          ZqSurfaceEdgeId& newEdge, int& reversed) const {
  const int e = oldEdge.Edge();
  if (oldSurface == nullptr || e < ZqSurfaceEdgeId::kULow || e > ZqSurfaceEdgeId::kVHigh) return ZqI::eBadInput;
  if (m_geom->surface.IsNull() || !oldSurface->IsValid()) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() -> ZqI::errCode {
    double u0, u1, v0, v1;
    oldSurface->ParameterRange(u0, u1, v0, v1);
    // The v-low and v-high edges have constant v and therefore run along U; this picks both the
    // midpoint and the tangent to compare. For v-high on 0..2 by 0..5 the midpoint is (1, 5).
    const bool alongU = e == ZqSurfaceEdgeId::kVLow || e == ZqSurfaceEdgeId::kVHigh;
    const double u = alongU ? 0.5 * (u0 + u1) : (e == ZqSurfaceEdgeId::kULow ? u0 : u1);
    const double v = alongU ? (e == ZqSurfaceEdgeId::kVLow ? v0 : v1) : 0.5 * (v0 + v1);
    TqGePoint3d p;
    TqGeVector3d du, dv;
    if (oldSurface->EvaluatePartials(u, v, p, du, dv) != ZqI::eOk) return ZqI::eNoResult;
    GeomAPI_ProjectPointOnSurf projection(ZqOcct::ToGp(p), m_geom->surface);
    // The projection looks for feet of perpendiculars, so a point beyond the border of an open
    // surface may have none.
    if (!projection.IsDone() || projection.NbPoints() == 0) return ZqI::eNoResult;
    double nu = 0.0, nv = 0.0;
    projection.LowerDistanceParameters(nu, nv);
    ZqSurfaceEdgeId found;
    const ZqI::errCode code = NearestEdge(TqGePoint2d(nu, nv), found);
    if (code != ZqI::eOk) return code;
    TqGePoint3d q;
    TqGeVector3d nDu, nDv;
    if (EvaluatePartials(nu, nv, q, nDu, nDv) != ZqI::eOk) return ZqI::eNoResult;
    // The new edge may run in the other parameter direction than the old one, so its own direction
    // is worked out again before the tangents are compared.
    const bool newAlongU = found.Edge() == ZqSurfaceEdgeId::kVLow || found.Edge() == ZqSurfaceEdgeId::kVHigh;
    const TqGeVector3d oldDir = alongU ? du : dv, newDir = newAlongU ? nDu : nDv;
    newEdge = found;
    // Only the sign counts, so the tangents need no normalising; perpendicular ones give 0 and
    // count as not reversed.
    reversed = oldDir.dotProduct(newDir) < 0.0 ? 1 : 0;
    return ZqI::eOk;
  });
}

ZqI::errCode ZqSurface::NurbsData(ZqNurbsSurfaceData& data) const {
  if (m_geom->surface.IsNull()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    if (bs.IsNull()) return ZqI::eNotSupported;
    const ZqSurfaceRecord rec = ZqOcct::ToRecord(bs);
    ZqNurbsSurfaceData out;
    out.nU = rec.nU;
    out.nV = rec.nV;
    out.orderU = rec.degreeU + 1;
    out.orderV = rec.degreeV + 1;
    out.periodicU = rec.periodicU;
    out.periodicV = rec.periodicV;
    out.rational = rec.rational;
    out.knotsU = rec.knotsU;
    out.knotsV = rec.knotsV;
    out.cvs.reserve(static_cast<size_t>(rec.nU) * rec.nV);
    // Each pole takes four consecutive doubles, and the bound stops before an incomplete group at
    // the end.
    for (size_t k = 0; k + 3 < rec.poles.size(); k += 4)
      out.cvs.emplace_back(rec.poles[k], rec.poles[k + 1], rec.poles[k + 2], rec.poles[k + 3]);
    data = std::move(out);
    return ZqI::eOk;
  });
}

bool ZqSurface::IsPeriodicInU() const {
  // The null test must come first, as the handle is dereferenced in the fence; an OCCT failure
  // reads as not periodic.
  return !m_geom->surface.IsNull() &&
         ZqOcct::FenceValue(false, [&] { return bool(m_geom->surface->IsUPeriodic()); });
}

bool ZqSurface::IsPeriodicInV() const {
  return !m_geom->surface.IsNull() &&
         ZqOcct::FenceValue(false, [&] { return bool(m_geom->surface->IsVPeriodic()); });
}

const std::vector<double>& ZqSurface::FitParametersU() const { return m_geom->fitU; }
const std::vector<double>& ZqSurface::FitParametersV() const { return m_geom->fitV; }

int ZqSurface::DisplayCountU() const {
  // Geometry that is not a B-spline is converted just to count its poles. If that fails, the fence
  // supplies the minimum of 1.
  return ZqOcct::FenceValue(1, [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    return bs.IsNull() ? 1 : std::max(1, bs->NbUPoles());
  });
}

int ZqSurface::DisplayCountV() const {
  return ZqOcct::FenceValue(1, [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    return bs.IsNull() ? 1 : std::max(1, bs->NbVPoles());
  });
}

namespace {

// The iso-curve of s at param in U (inU) or V into target (a CV curve).
ZqI::errCode IsoCurve(const ZqSurface& s, bool inU, double param, ZqCurve& target) {
  // The kind test is what makes the static_cast to ZqCVCurve at the end valid.
  if (target.Kind() != ZqKind::kCVCurve || !std::isfinite(param)) return ZqI::eBadInput;
  if (!s.IsValid()) return ZqI::eNoResult;
  double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  s.ParameterRange(uLo, uHi, vLo, vHi);
  const double lo = inU ? uLo : vLo, hi = inU ? uHi : vHi;
  if (inU ? s.IsPeriodicInU() : s.IsPeriodicInV()) {
    param = ZqCurveParam::IntoPeriod(param, lo, hi);
  } else {
    const double slack = ZqCurveParam::Slack(lo, hi);
    if (param < lo - slack || param > hi + slack) return ZqI::eOutOfRange;
    // Slack lets a rounded parameter through, but the curve is taken exactly on the border rather
    // than outside the knots.
    param = std::clamp(param, lo, hi);
  }
  return ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(s);
    if (bs.IsNull()) return ZqI::eNoResult;
    Handle(Geom_BSplineCurve) iso =
        Handle(Geom_BSplineCurve)::DownCast(inU ? bs->UIso(param) : bs->VIso(param));
    if (iso.IsNull()) return ZqI::eNoResult;
    // The new curve is built and checked apart from target, which is assigned only once nothing
    // else can fail.
    std::unique_ptr<ZqCVCurve> made(ZqCurveAccess::NewCVCurve(iso));
    if (!made || !made->IsValid()) return ZqI::eNoResult;
    static_cast<ZqCVCurve&>(target) = *made;
    return ZqI::eOk;
  });
}

}  // namespace

ZqI::errCode ZqSurface::UIsoCurve(double u, ZqCurve& target) const {
  return IsoCurve(*this, true, u, target);
}

ZqI::errCode ZqSurface::VIsoCurve(double v, ZqCurve& target) const {
  return IsoCurve(*this, false, v, target);
}

ZqI::errCode ZqSurface::Transform(const TqGeMatrix3d& m) {
  if (m_geom->surface.IsNull()) return ZqI::eNoResult;
  return ZqOcct::Fence([&] {
    if (ZqOcct::Classify(m, nullptr) == ZqOcct::MatrixForm::kInvalid) return ZqI::eBadInput;
    const double det = Determinant3(m);
    double scale = 0.0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) scale = std::max(scale, std::fabs(m(r, c)));
    // A determinant grows with the cube of the entries, so the limit does as well: a uniform scale
    // of 1e-5 has determinant 1e-15 but ratio 1 and is accepted. The strict, negated form refuses
    // the zero matrix and NaN.
    if (!(std::fabs(det) > 1e-12 * scale * scale * scale)) return ZqI::eBadInput;
    // Work on a copy so a failure leaves the surface as it was.
    Handle(Geom_Surface) copy = Handle(Geom_Surface)::DownCast(m_geom->surface->Copy());
    const ZqI::errCode code = ZqOcct::TransformSurface(copy, m);
    if (code != ZqI::eOk) return code;
    ZqSurfaceAccess::SetSurface(*this, copy);
    return ZqI::eOk;
  });
}

namespace {

void Assign(std::optional<TessApprox>& held, const TessApprox* settings) {
  if (settings != nullptr) {
    held = *settings;
  } else {
    held.reset();
  }
}

}  // namespace

void ZqSurface::SetSurfApprox(const TessApprox* settings) { Assign(m_surfApprox, settings); }

void ZqSurface::SetDispApprox(const TessApprox* settings) { Assign(m_dispApprox, settings); }

void ZqSurface::SetCurveApprox(const TessApprox* settings) { Assign(m_curveApprox, settings); }

// Returns the display settings to those of a new surface. m_flipNormalState is kept, because it
// tells how the geometry was built and not how it is shown.
void ZqSurface::ClearDisplayProperties() {
  m_materialId = 1;
  m_reverseNormal = false;
  m_surfApprox.reset();
  m_dispApprox.reset();
  m_curveApprox.reset();
  m_channels.clear();
}

uint64_t ZqSurface::GeometryRevision() const { return m_geom->Revision(); }

void ZqSurface::SetTextureCoordinates(int channel) {
  if (channel >= 0) m_channels[channel].coordinates = true;
}

void ZqSurface::UnsetTextureCoordinates(int channel) {
  // Looked up with find, so switching off an unknown channel does not create it; a known one keeps
  // its mapping and texture surface.
  auto it = m_channels.find(channel);
  if (it != m_channels.end()) it->second.coordinates = false;
}

namespace {

void SetMapping(ZqTextureChannelState& c, float uTile, float vTile, float uOffset, float vOffset,
                float angle) {
  c.uTile = uTile;
  c.vTile = vTile;
  c.uOffset = uOffset;
  c.vOffset = vOffset;
  c.angle = angle;
}

}  // namespace

void ZqSurface::SetTextureMapping(float uTile, float vTile, float uOffset, float vOffset, float angle,
                                  int channel) {
  if (channel < 0) return;
  // Leaves the coordinates switch as it was, unlike SetTextureChannel, which turns it on.
  SetMapping(m_channels[channel], uTile, vTile, uOffset, vOffset, angle);
}

ZqI::errCode ZqSurface::SetTextureVertex(int i, float u, float v, int channel) {
  // Checked before the map is indexed, since indexing alone would add the channel.
  if (i < 0 || i > 3 || channel < 0) return ZqI::eOutOfRange;
  ZqTextureChannelState& c = m_channels[channel];
  c.vertex[i][0] = u;
  c.vertex[i][1] = v;
  return ZqI::eOk;
}

// Sets everything of the channel except its texture surface, which stays in force if one was given
// before.
void ZqSurface::SetTextureChannel(int channel, float uTile, float vTile, float uOffset, float vOffset,
                                  float angle, const float (&vertex)[4][2]) {
  if (channel < 0) return;
  ZqTextureChannelState& c = m_channels[channel];
  c.coordinates = true;
  SetMapping(c, uTile, vTile, uOffset, vOffset, angle);
  for (int i = 0; i < 4; ++i) {
    c.vertex[i][0] = vertex[i][0];
    c.vertex[i][1] = vertex[i][1];
  }
}

void ZqSurface::SetTextureSurface(const ZqSurface* textureSurface, int channel) {
  if (channel < 0) return;
  if (textureSurface == nullptr || !textureSurface->IsValid()) {
    ClearTextureSurface(channel);
    return;
  }
  // Copied before the channel is touched: the argument may be the very surface the channel owns,
  // which reset then destroys. If the copy fails, the channel ends up with the identity map.
  ZqSurface* copy = ZqSurface::Cast(textureSurface->Copy());
  m_channels[channel].textureSurface.reset(copy);
}

void ZqSurface::ClearTextureSurface(int channel) {
  auto it = m_channels.find(channel);
  if (it != m_channels.end()) it->second.textureSurface.reset();
}

ZqTextureSurface* ZqSurface::DefaultTextureSurface(int channel) const {
  (void)channel;  // every channel starts from the same identity map
  return ZqTextureSurface::Identity();
}

// Other geometry is written in its B-spline form, so it comes back as a B-spline. The fit
// parameters are added by hand, because the OCCT surface the record is made from does not carry
// them.
bool ZqSurfaceAccess::WriteBody(ZqWriter& out, const ZqSurface& s) {
  return ZqOcct::FenceValue(false, [&] {
    Handle(Geom_BSplineSurface) bs = BSpline(s);
    if (bs.IsNull()) return false;
    ZqSurfaceRecord rec = ZqOcct::ToRecord(bs);
    rec.fitU = s.m_geom->fitU;
    rec.fitV = s.m_geom->fitV;
    ZqWriteSurfaceRecord(out, rec);
    return out.Ok();
  });
}

bool ZqSurfaceAccess::ReadBody(ZqReader& in, ZqSurface& s) {
  ZqSurfaceRecord rec;
  if (!ZqReadSurfaceRecord(in, rec)) return false;
  Handle(Geom_BSplineSurface) bs =
      ZqOcct::FenceValue(Handle(Geom_BSplineSurface)(), [&] { return ZqOcct::SurfaceFromRecord(rec); });
  // Up to here only locals were filled, so a bad record leaves s as it was.
  if (bs.IsNull()) return in.Fail();
  s.m_geom->surface = bs;
  s.m_geom->Unshare();
  // Moved only after the surface was built from the record, and before Touch, so that the derived
  // class is told when geometry and fit parameters already match. SetSurface would call Touch too
  // early for that.
  s.m_geom->fitU = std::move(rec.fitU);
  s.m_geom->fitV = std::move(rec.fitV);
  Touch(s);
  return true;
}

bool ZqSurface::SaveBody(ZqWriter& out) const { return ZqSurfaceAccess::WriteBody(out, *this); }

bool ZqSurface::LoadBody(ZqReader& in, uint32_t version, int kind) {
  (void)version;
  (void)kind;
  return ZqSurfaceAccess::ReadBody(in, *this);
}
