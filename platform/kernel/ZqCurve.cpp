// The general kernel curve (kind 100) and the shared behaviour of every curve kind: evaluation through
// the kernel's span evaluator (B-splines) or the adaptor (other kinds), normals that do not fail on straight
// pieces, transforms by any affine matrix, reversal, re-starting closed curves, knot re-spacing from the
// control polygon and the B-spline record it saves. A loaded curve holds its checked record until its
// geometry is first needed (Geom() builds it); counts, degree, closure flag and saving answer from the
// record. Every entry runs inside the exception fence.
#include "kernel/ZqCurve.h"

#include <GeomConvert.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Precision.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveEdits.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSpanEvaluatorOcct.h"

namespace {

const ZqKindRegistration kRegistration(ZqKind::kCurve, []() -> ZqObject* { return new ZqCurve; });

using ZqCurveParam::Slack;

// The parameter the evaluator is asked at: u itself on a periodic curve, else u brought onto the
// range when it lies within the slack; false outside.
bool AdaptorParameter(const ZqCurveGeom& geom, double u, double& uu) {
  if (!std::isfinite(u)) return false;
  if (geom.adaptor.IsPeriodic()) {
    uu = u;
    return true;
  }
  const double a = geom.adaptor.FirstParameter(), b = geom.adaptor.LastParameter();
  const double slack = Slack(a, b);
  if (u < a - slack || u > b + slack) return false;
  uu = std::min(std::max(u, a), b);
  return true;
}

// Point and derivatives up to order (0..2) at u into out (3 doubles each): B-splines through the span
// evaluator, periodic ones folded into the period; other kinds through the adaptor.
ZqI::errCode CurveDerivatives(const ZqCurveGeom& geom, double u, int order, double* out) {
  if (ZqSpanEvaluator::CurveData* span = geom.Span()) {
    if (!std::isfinite(u)) return ZqI::eOutOfRange;
    const double a = span->first, b = span->last;
    double uu = u;
    if (span->periodic) {
      uu = ZqCurveParam::IntoPeriod(u, a, b);
    } else {
      const double slack = Slack(a, b);
      if (u < a - slack || u > b + slack) return ZqI::eOutOfRange;
      uu = std::min(std::max(u, a), b);
    }
    ZqSpanEvaluator::EvaluateCurve(span->net, span->cache, uu, order, out);
    return ZqI::eOk;
  }
  double uu = u;
  if (!AdaptorParameter(geom, u, uu)) return ZqI::eOutOfRange;
  gp_Pnt p;
  gp_Vec v1, v2;
  if (order <= 0)
    p = geom.adaptor.Value(uu);
  else if (order == 1)
    geom.adaptor.D1(uu, p, v1);
  else
    geom.adaptor.D2(uu, p, v1, v2);
  const double values[9] = {p.X(), p.Y(), p.Z(), v1.X(), v1.Y(), v1.Z(), v2.X(), v2.Y(), v2.Z()};
  std::copy(values, values + 3 * (std::min(order, 2) + 1), out);
  return ZqI::eOk;
}

// The curve with its knots re-spaced, the poles and weights kept; null when it cannot be built.
Handle(Geom_BSplineCurve) Respaced(const Handle(Geom_BSplineCurve) & c, ZqCurveEdits::KnotSpacing spacing) {
  ZqCurveRecord rec = ZqOcct::ToRecord(c);
  const std::vector<double> t =
      ZqCurveEdits::PolygonParameters(rec.poles.data(), rec.NumPoles(), 1, 0, 1, spacing);
  rec.knots = ZqCurveEdits::RespacedKnots(rec.degree, rec.periodic, t, c->FirstParameter(),
                                          c->LastParameter(), spacing);
  return ZqOcct::CurveFromRecord(rec);
}

// A deep copy of a geometry, or of a record not yet built (the copy is not built either); null for none
// or when the copy fails (a copy constructor cannot report it).
template <class Part>
std::unique_ptr<Part> CloneOf(const Part* part) noexcept {
  if (part == nullptr) return nullptr;
  try {
    return part->Clone();
  } catch (...) {
    return nullptr;
  }
}

// Unit vector perpendicular to d (|d| > 0).
gp_Vec AnyPerpendicular(const gp_Vec& d) {
  const double ax = std::fabs(d.X()), ay = std::fabs(d.Y()), az = std::fabs(d.Z());
  const gp_Vec axis = ax <= ay && ax <= az ? gp_Vec(1, 0, 0) : (ay <= az ? gp_Vec(0, 1, 0) : gp_Vec(0, 0, 1));
  gp_Vec n = d.Crossed(axis);
  n.Normalize();
  return n;
}

}  // namespace

ZqSpanEvaluator::CurveData* ZqCurveGeom::Span() const {
  if (m_spanState == SpanState::kStale) {
    Handle(Geom_BSplineCurve) bs = BSpline();
    m_spanState = !bs.IsNull() && ZqLoadSpanCurve(bs, m_span) ? SpanState::kReady : SpanState::kNone;
  }
  return m_spanState == SpanState::kReady ? &m_span : nullptr;
}

ZqCurve* ZqCurveAccess::NewCurve(const Handle(Geom_Curve) & curve) {
  if (curve.IsNull()) return nullptr;
  auto* c = new ZqCurve;
  SetCurve(*c, curve);
  return c;
}

ZqCVCurve* ZqCurveAccess::NewCVCurve(const Handle(Geom_BSplineCurve) & curve) {
  if (curve.IsNull()) return nullptr;
  auto* c = new ZqCVCurve;
  SetCurve(*c, curve);
  return c;
}

Handle(Geom_BSplineCurve) ZqCurveAccess::ToBSpline(const Handle(Geom_Curve) & curve) {
  if (curve.IsNull()) return nullptr;
  // Most kept curves are B-splines themselves: a type compare is much cheaper than the cast.
  if (curve->DynamicType() == STANDARD_TYPE(Geom_BSplineCurve))
    return Handle(Geom_BSplineCurve)(static_cast<Geom_BSplineCurve*>(curve.get()));
  Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(curve);
  if (!bs.IsNull()) return bs;
  return GeomConvert::CurveToBSplineCurve(curve);
}

ZqCurve::ZqCurve() = default;

ZqCurve::ZqCurve(const ZqCurve& other)
    : ZqObject(other), m_geom(CloneOf(other.m_geom.get())), m_record(CloneOf(other.m_record.get())) {}

ZqCurve& ZqCurve::operator=(const ZqCurve& other) {
  if (this != &other) {
    m_geom = CloneOf(other.m_geom.get());
    m_record = CloneOf(other.m_record.get());
  }
  return *this;
}

ZqCurve::~ZqCurve() = default;

void ZqCurve::SetGeom(std::unique_ptr<ZqCurveGeom> geom) {
  m_geom = std::move(geom);
  m_record.reset();
}

void ZqCurve::SetRecord(std::unique_ptr<ZqCurveBlock> record) {
  m_record = std::move(record);
  m_geom.reset();
}

void ZqCurve::Build() const noexcept {
  try {
    Handle(Geom_BSplineCurve) bs = ZqOcct::CurveFromBlock(*m_record);
    if (bs.IsNull()) return;
    m_geom = std::make_unique<ZqCurveGeom>(bs);
    m_record.reset();
  } catch (...) {
    // No memory: the record stays, and the curve answers as one without geometry where it needs it.
  }
}

ZqCurveGeom* ZqCurve::ValidGeom() const {
  ZqCurveGeom* geom = Geom();
  return geom != nullptr && !geom->curve.IsNull() ? geom : nullptr;
}

ZqCurve* ZqCurve::Cast(ZqObject* object) {
  return object != nullptr && object->IsCurve() ? static_cast<ZqCurve*>(object) : nullptr;
}

const ZqCurve* ZqCurve::Cast(const ZqObject* object) {
  return object != nullptr && object->IsCurve() ? static_cast<const ZqCurve*>(object) : nullptr;
}

ZqObject* ZqCurve::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [this]() -> ZqObject* { return new ZqCurve(*this); });
}

// A record read back always builds (ZqOcct::ReadCurveBlock refuses every other): it is valid unbuilt.
bool ZqCurve::IsValid() const {
  return m_record != nullptr || (m_geom != nullptr && !m_geom->curve.IsNull());
}

ZqI::errCode ZqCurve::ParameterRange(double& start, double& end) const {
  start = end = 0.0;
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  start = geom->adaptor.FirstParameter();
  end = geom->adaptor.LastParameter();
  return ZqI::eOk;
}

ZqI::errCode ZqCurve::Evaluate(double u, TqGePoint3d& point) const {
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    double d[3];
    const ZqI::errCode code = CurveDerivatives(*geom, u, 0, d);
    if (code == ZqI::eOk) point = TqGePoint3d(d[0], d[1], d[2]);
    return code;
  });
}

ZqI::errCode ZqCurve::EvaluateDerivative(double u, TqGePoint3d& point, TqGeVector3d& tangent) const {
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    double d[6];
    const ZqI::errCode code = CurveDerivatives(*geom, u, 1, d);
    if (code != ZqI::eOk) return code;
    point = TqGePoint3d(d[0], d[1], d[2]);
    tangent = TqGeVector3d(d[3], d[4], d[5]);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCurve::EvaluateSecondDerivative(double u, TqGePoint3d& point, TqGeVector3d& d1,
                                               TqGeVector3d& d2) const {
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    double d[9];
    const ZqI::errCode code = CurveDerivatives(*geom, u, 2, d);
    if (code != ZqI::eOk) return code;
    point = TqGePoint3d(d[0], d[1], d[2]);
    d1 = TqGeVector3d(d[3], d[4], d[5]);
    d2 = TqGeVector3d(d[6], d[7], d[8]);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCurve::EvaluateNormal(double u, TqGeVector3d& normal) const {
  TqGePoint3d p;
  TqGeVector3d t1, t2;
  const ZqI::errCode code = EvaluateSecondDerivative(u, p, t1, t2);
  if (code != ZqI::eOk) return code;
  return ZqOcct::Fence([&]() {
    const gp_Vec d1 = ZqOcct::ToGp(t1), d2 = ZqOcct::ToGp(t2);
    const double l1 = d1.Magnitude();
    if (!(l1 > TqGeContext::gTol.equalVector)) return ZqI::eNoResult;
    // Principal normal (d1 x d2) x d1; a curvature below rounding level counts as straight.
    gp_Vec n = d1.Crossed(d2).Crossed(d1);
    if (!(n.Magnitude() > 1e-12 * l1 * l1 * std::max(l1, d2.Magnitude()))) {
      normal = ZqOcct::ToGe(AnyPerpendicular(d1));
      return ZqI::eOk;
    }
    n.Normalize();
    normal = ZqOcct::ToGe(n);
    return ZqI::eOk;
  });
}

bool ZqCurve::IsValidParameter(double u) const {
  double a = 0.0, b = 0.0;
  if (!std::isfinite(u) || ParameterRange(a, b) != ZqI::eOk || !(a < b)) return false;
  if (IsPeriodic()) return true;
  const double slack = Slack(a, b);
  return u >= a - slack && u <= b + slack;
}

ZqI::errCode ZqCurve::GetEndId(double u, ZqCurveEndId& end) const {
  double a = 0.0, b = 0.0;
  const ZqI::errCode code = ParameterRange(a, b);
  if (code != ZqI::eOk) return code;
  if (!std::isfinite(u)) return ZqI::eBadInput;
  end.SetEnd(u - a <= b - u ? ZqCurveEndId::kStart : ZqCurveEndId::kEnd);
  return ZqI::eOk;
}

ZqI::errCode ZqCurve::Transform(const TqGeMatrix3d& m) {
  ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    Handle(Geom_Curve) c = Handle(Geom_Curve)::DownCast(geom->curve->Copy());
    const ZqI::errCode code = ZqOcct::TransformCurve(c, m);
    if (code == ZqI::eOk) geom->Replace(c);
    return code;
  });
}

ZqI::errCode ZqCurve::Reverse() {
  ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    // As a B-spline, so the range is kept (u -> start + end - u) whatever the curve was.
    Handle(Geom_BSplineCurve) bs =
        Handle(Geom_BSplineCurve)::DownCast(ZqCurveAccess::ToBSpline(geom->curve)->Copy());
    bs->Reverse();
    geom->Replace(bs);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCurve::MakeParameterStart(double u) {
  ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  if (!IsClosed()) return ZqI::eBadInput;
  if (!std::isfinite(u)) return ZqI::eBadInput;
  return ZqOcct::Fence([&]() {
    Handle(Geom_BSplineCurve) bs =
        Handle(Geom_BSplineCurve)::DownCast(ZqCurveAccess::ToBSpline(geom->curve)->Copy());
    const double a = bs->FirstParameter(), b = bs->LastParameter();
    if (bs->IsPeriodic()) {
      // SetOrigin walks u into the period one period at a time (forever for a large u): fold it first.
      bs->SetOrigin(ZqCurveParam::IntoPeriod(u, a, b), Precision::PConfusion());
      geom->Replace(bs);
      return ZqI::eOk;
    }
    const double slack = Slack(a, b);
    if (u < a - slack || u > b + slack) return ZqI::eOutOfRange;
    if (u <= a + slack || u >= b - slack) return ZqI::eOk;  // already starts there
    Handle(Geom_BSplineCurve) head = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
    Handle(Geom_BSplineCurve) tail = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
    ZqOcct::SegmentCurve(head, u, b);
    ZqOcct::SegmentCurve(tail, a, u);
    GeomConvert_CompCurveToBSplineCurve join(head);
    if (!join.Add(tail, 10.0 * Precision::Confusion(), Standard_True)) return ZqI::eNoResult;
    Handle(Geom_BSplineCurve) joined = join.BSplineCurve();
    if (joined.IsNull()) return ZqI::eNoResult;
    geom->Replace(joined);
    return ZqI::eOk;
  });
}

bool ZqCurve::IsClosed() const {
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return false;
  if (IsPeriodic()) return true;
  // Ends within the global tolerance, the one coincidence test of the system.
  return ZqOcct::FenceValue(false, [geom]() {
    const gp_Pnt p0 = geom->adaptor.Value(geom->adaptor.FirstParameter());
    const gp_Pnt p1 = geom->adaptor.Value(geom->adaptor.LastParameter());
    return ZqOcct::ToGe(p0).isEqualTo(ZqOcct::ToGe(p1));
  });
}

bool ZqCurve::IsPeriodic() const {
  // A record is periodic as its curve is (OCCT keeps the flag it is built with).
  if (m_record) return m_record->Head().periodic;
  const ZqCurveGeom* geom = ValidGeom();
  return geom != nullptr &&
         ZqOcct::FenceValue(false, [geom]() { return geom->curve->IsPeriodic() == Standard_True; });
}

int ZqCurve::Order() const {
  if (m_record) return m_record->Head().degree + 1;
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return 0;
  return ZqOcct::FenceValue(0, [geom]() {
    Handle(Geom_BSplineCurve) bs = ZqCurveAccess::ToBSpline(geom->curve);
    return bs.IsNull() ? 0 : bs->Degree() + 1;
  });
}

int ZqCurve::AllNumberOfCV() const {
  int order = 0, rational = 0, n = 0, nk = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  if (NurbsCurveData(order, rational, n, cvs, nk, knots) != ZqI::eOk) return 0;
  return IsPeriodic() ? n + order - 1 : n;
}

ZqI::errCode ZqCurve::NurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                                     int& numKnots, TqArray<double>& knots) const {
  order = rational = numCV = numKnots = 0;
  cvs.removeAll();
  knots.removeAll();
  std::unique_ptr<ZqCVCurve> cv(ToCVCurve());
  if (!cv) return ZqI::eNoResult;
  return cv->NurbsCurveData(order, rational, numCV, cvs, numKnots, knots);
}

ZqI::errCode ZqCurve::SetChordLengthKnots() { return RespaceKnots(KnotSpacing::kChordLength); }
ZqI::errCode ZqCurve::SetCentripetalKnots() { return RespaceKnots(KnotSpacing::kCentripetal); }
ZqI::errCode ZqCurve::SetUniformKnots() { return RespaceKnots(KnotSpacing::kUniform); }

ZqI::errCode ZqCurve::RespaceKnots(KnotSpacing spacing) {
  ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    Handle(Geom_BSplineCurve) bs = ZqCurveAccess::ToBSpline(geom->curve);
    if (bs.IsNull()) return ZqI::eNotSupported;
    Handle(Geom_BSplineCurve) out =
        Respaced(bs, spacing == KnotSpacing::kCentripetal
                         ? ZqCurveEdits::KnotSpacing::kCentripetal
                         : (spacing == KnotSpacing::kUniform ? ZqCurveEdits::KnotSpacing::kUniform
                                                             : ZqCurveEdits::KnotSpacing::kChordLength));
    if (out.IsNull()) return ZqI::eNoResult;
    geom->Replace(out);
    return ZqI::eOk;
  });
}

int ZqCurve::PointNearestToStart(double u) const {
  double a = 0.0, b = 0.0;
  TqGePoint3d p, ps, pe;
  if (ParameterRange(a, b) != ZqI::eOk || Evaluate(u, p) != ZqI::eOk || Evaluate(a, ps) != ZqI::eOk ||
      Evaluate(b, pe) != ZqI::eOk)
    return 0;
  return p.distanceTo(ps) <= p.distanceTo(pe) ? 1 : 0;
}

ZqCVCurve* ZqCurve::ToCVCurve() const {
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return nullptr;
  return ZqOcct::FenceValue<ZqCVCurve*>(nullptr, [geom]() -> ZqCVCurve* {
    Handle(Geom_BSplineCurve) bs = ZqCurveAccess::ToBSpline(geom->curve);
    if (bs.IsNull()) return nullptr;
    return ZqCurveAccess::NewCVCurve(Handle(Geom_BSplineCurve)::DownCast(bs->Copy()));
  });
}

bool ZqCurve::AcceptsKind(int kind) const { return kind == ZqKind::kCurve || kind == ZqKind::kCVCurve; }

bool ZqCurve::SaveCurveBody(ZqWriter& out, const ZqFitRecord& fit) const {
  if (m_record && m_record->SavesAsRead()) {
    ZqOcct::WriteCurveBody(out, *m_record, fit);
    return out.Ok();
  }
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return false;
  Handle(Geom_BSplineCurve) bs = ZqCurveAccess::ToBSpline(geom->curve);
  if (bs.IsNull()) return false;
  ZqOcct::WriteCurveBody(out, bs, fit);
  return out.Ok();
}

bool ZqCurve::SaveBody(ZqWriter& out) const { return SaveCurveBody(out, ZqFitRecord()); }

bool ZqCurve::LoadBody(ZqReader& in, uint32_t /*version*/, int /*kind*/) {
  ZqFitRecord fit;
  std::unique_ptr<ZqCurveBlock> record = ZqOcct::ReadCurveBlock(in, fit);
  if (!record) return false;
  SetRecord(std::move(record));
  return true;
}
