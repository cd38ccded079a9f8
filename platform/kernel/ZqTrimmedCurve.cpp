// ZqTrimmedCurve: the kept interval over a basis curve of any kind, queries answered by the basis inside
// it, the exact B-spline piece of the interval, and the record (the basis as a nested object, then the
// trim points).
#include "kernel/ZqTrimmedCurve.h"

#include <Geom_BSplineCurve.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"

namespace {

const ZqKindRegistration kRegistration(ZqKind::kTrimmedCurve,
                                       []() -> ZqObject* { return new ZqTrimmedCurve; });

using ZqCurveParam::Slack;

// Kinds a basis may be: any curve but a trimmed one (trimming a trimmed curve adds to its points).
bool BasisKind(int kind) { return kind >= 100 && kind < 200 && kind != ZqKind::kTrimmedCurve; }

// The caller owns the returned copy; the callers here hand it straight to m_basis.
ZqCurve* CopyCurve(const ZqCurve& c) { return ZqCurve::Cast(c.Copy()); }

// The piece [lo, hi] of a closed clamped B-spline on [a, b] whose hi lies past b: [lo, b] followed by
// [a, hi - (b - a)], joined at the seam into one curve parametrised on [lo, hi] exactly as the basis
// (the second piece shifted by one period). The second piece's weights are scaled to meet the first's
// at the seam, which leaves its shape unchanged. Null when the join cannot be made.
Handle(Geom_BSplineCurve) WrappedPiece(const Handle(Geom_BSplineCurve) & bs, double lo, double hi) {
  // With a basis on [0, 10], lo = 8 and hi = 13, the period is 10, first becomes [8, 10], second
  // becomes [0, 3], and the result runs over [8, 13].
  const double a = bs->FirstParameter(), b = bs->LastParameter(), period = b - a;
  const double tol = Precision::PConfusion();
  Handle(Geom_BSplineCurve) first = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
  Handle(Geom_BSplineCurve) second = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
  // A piece no longer than tol is not segmented but dropped. With lo = 10 and hi = 13 on [0, 10],
  // the result is the second piece alone.
  const bool hasFirst = b - lo > tol, hasSecond = hi - period - a > tol;
  if (hasFirst) ZqOcct::SegmentCurve(first, lo, b);
  if (hasSecond) ZqOcct::SegmentCurve(second, a, hi - period);
  if (!hasSecond) return first;
  if (!hasFirst) {
    TColStd_Array1OfReal knots(1, second->NbKnots());
    second->Knots(knots);
    // Adding one constant to all the knots moves [0, 3] to [10, 13] and leaves the shape alone,
    // since only knot differences enter the basis functions.
    for (int i = knots.Lower(); i <= knots.Upper(); ++i) knots(i) += period;
    second->SetKnots(knots);
    return second;
  }
  const int p = bs->Degree();
  const int n1 = first->NbPoles(), n2 = second->NbPoles();
  const int k1 = first->NbKnots(), k2 = second->NbKnots();
  // The last pole of first and the first pole of second are the same seam point, so it is stored
  // once and the second loop starts at 2.
  TColgp_Array1OfPnt poles(1, n1 + n2 - 1);
  TColStd_Array1OfReal weights(1, n1 + n2 - 1);
  // If first ends with weight 2 and second starts with 0.5, scale is 4. A factor common to all of
  // second's weights cancels in the rational quotient.
  const double scale = first->Weight(n1) / second->Weight(1);
  for (int i = 1; i <= n1; ++i) {
    poles(i) = first->Pole(i);
    weights(i) = first->Weight(i);
  }
  for (int i = 2; i <= n2; ++i) {
    poles(n1 + i - 1) = second->Pole(i);
    weights(n1 + i - 1) = second->Weight(i) * scale;
  }
  TColStd_Array1OfReal knots(1, k1 + k2 - 1);
  TColStd_Array1OfInteger mults(1, k1 + k2 - 1);
  for (int i = 1; i <= k1; ++i) {
    knots(i) = first->Knot(i);
    mults(i) = first->Multiplicity(i);
  }
  // The seam becomes an interior knot of multiplicity p, not the p + 1 of a clamped end, which
  // matches the single shared pole. Two cubic pieces of 4 poles each give multiplicities 4, 3, 4:
  // their sum 11 equals 7 poles + degree 3 + 1, as the constructor requires.
  knots(k1) = b;
  mults(k1) = p;
  for (int i = 2; i <= k2; ++i) {
    knots(k1 + i - 1) = second->Knot(i) + period;
    mults(k1 + i - 1) = second->Multiplicity(i);
  }
  return new Geom_BSplineCurve(poles, weights, knots, mults, p);
}

}  // namespace

ZqTrimmedCurve::ZqTrimmedCurve() = default;

// A trimmed argument is copied with its points instead of being wrapped, so a basis is never
// itself trimmed; BasisKind keeps the same rule on loading.
ZqTrimmedCurve::ZqTrimmedCurve(const ZqCurve& basis) {
  if (!basis.IsValid()) return;
  if (const ZqTrimmedCurve* trimmed = ZqTrimmedCurve::Cast(&basis)) {
    *this = *trimmed;
    return;
  }
  m_basis.reset(CopyCurve(basis));
  ApplyTrimPoints();
}

ZqTrimmedCurve::ZqTrimmedCurve(const ZqTrimmedCurve& other)
    : ZqCurve(other),
      m_basis(other.m_basis ? CopyCurve(*other.m_basis) : nullptr),
      m_points(other.m_points),
      m_lo(other.m_lo),
      m_hi(other.m_hi) {}

ZqTrimmedCurve& ZqTrimmedCurve::operator=(const ZqTrimmedCurve& other) {
  if (this != &other) {
    // The copy is made before reset releases the old basis, so an exception while copying leaves
    // this curve as it was.
    m_basis.reset(other.m_basis ? CopyCurve(*other.m_basis) : nullptr);
    m_points = other.m_points;
    m_lo = other.m_lo;
    m_hi = other.m_hi;
  }
  return *this;
}

ZqTrimmedCurve::~ZqTrimmedCurve() = default;

ZqTrimmedCurve* ZqTrimmedCurve::Cast(ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kTrimmedCurve ? static_cast<ZqTrimmedCurve*>(object)
                                                                      : nullptr;
}

const ZqTrimmedCurve* ZqTrimmedCurve::Cast(const ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kTrimmedCurve
             ? static_cast<const ZqTrimmedCurve*>(object)
             : nullptr;
}

ZqObject* ZqTrimmedCurve::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [this]() -> ZqObject* {
    auto* c = new ZqTrimmedCurve(*this);
    // A basis that could not be copied would leave a curve that looks trimmed but is not valid, so
    // the half-made copy is deleted and null is returned.
    if (m_basis && !c->m_basis) {
      delete c;
      return nullptr;
    }
    return c;
  });
}

bool ZqTrimmedCurve::IsValid() const { return m_basis != nullptr && m_basis->IsValid(); }

// Starts again from the basis range each time, so it must run after any change to m_points or to
// the basis's range. The order of the points does not matter: on [0, 10], before 7, after 2 and
// before 5 give [2, 5]. On a closed basis, after 8 and before 3 give [8, 13].
void ZqTrimmedCurve::ApplyTrimPoints() {
  m_lo = m_hi = 0.0;
  if (!IsValid()) return;
  double a = 0.0, b = 0.0;
  m_basis->ParameterRange(a, b);
  m_lo = a;
  m_hi = b;
  // Both flags are needed for the seam case. A lone "before" point loaded a hair below a also puts
  // m_hi under m_lo, and must leave the curve empty instead of wrapping it round.
  bool before = false, after = false;
  for (const ZqCurveTrimPoint& p : m_points) {
    if (p.Side() == ZqCurveTrimPoint::kKeepBefore) {
      m_hi = std::min(m_hi, p.Parameter());
      before = true;
    }
    if (p.Side() == ZqCurveTrimPoint::kKeepAfter) {
      m_lo = std::max(m_lo, p.Parameter());
      after = true;
    }
  }
  // On a closed curve "after lo and before hi" with hi below lo is the piece through the seam.
  if (before && after && m_hi < m_lo && b > a && m_basis->IsClosed()) m_hi += b - a;
}

// On [0, 10], after 8 and before 0 gives [8, 10], which ends on the seam and does not count as
// wrapped.
bool ZqTrimmedCurve::IsWrapped() const {
  double a = 0.0, b = 0.0;
  return IsValid() && m_basis->ParameterRange(a, b) == ZqI::eOk && m_hi > b + Slack(a, b);
}

// Needs a basis. For the kept interval [8, 13] on [0, 10], u = 12 is asked at 2, while u = 10
// stays 10.
double ZqTrimmedCurve::BasisParameter(double u) const {
  double a = 0.0, b = 0.0;
  m_basis->ParameterRange(a, b);
  // Past the seam of a wrapped piece the basis is asked one period earlier.
  return IsWrapped() && u > b ? u - (b - a) : u;
}

// Exact comparison works because ApplyTrimPoints copies a and b unchanged when nothing narrows
// them. A curve can be uncut and still hold points, such as "before 10" on [0, 10].
bool ZqTrimmedCurve::IsUncut() const {
  double a = 0.0, b = 0.0;
  return IsValid() && m_basis->ParameterRange(a, b) == ZqI::eOk && m_lo == a && m_hi == b;
}

ZqI::errCode ZqTrimmedCurve::AddATrimPoint(const ZqCurveTrimPoint& point) {
  if (!IsValid()) return ZqI::eNoResult;
  if (point.Side() != ZqCurveTrimPoint::kKeepBefore && point.Side() != ZqCurveTrimPoint::kKeepAfter)
    return ZqI::eBadInput;
  // A NaN would pass through the clamp below, since comparisons with it are false, and be stored
  // as a point that trims nothing.
  if (!std::isfinite(point.Parameter())) return ZqI::eBadInput;
  double a = 0.0, b = 0.0;
  m_basis->ParameterRange(a, b);
  double u = point.Parameter();
  // Parameters on the range stay as they are (b is not a).
  if (m_basis->IsPeriodic() && b > a) u = ZqCurveParam::IntoPeriod(u, a, b);
  // On an open basis over [0, 10], "after 12" is stored as "after 10" and leaves the empty
  // interval [10, 10]. The call still returns eOk, so callers have to ask IsEmpty.
  m_points.emplace_back(std::min(std::max(u, a), b), point.Side());
  ApplyTrimPoints();
  return ZqI::eOk;
}

void ZqTrimmedCurve::RemoveAllTrimPoints() {
  m_points.clear();
  ApplyTrimPoints();
}

ZqCurveTrimPoint ZqTrimmedCurve::TrimPoint(int i) const {
  return i >= 0 && i < NumberOfTrimPoints() ? m_points[static_cast<size_t>(i)] : ZqCurveTrimPoint();
}

// An interval of zero length counts as empty too.
bool ZqTrimmedCurve::IsEmpty() const { return !IsValid() || !(m_lo < m_hi); }

// An empty interval still returns eOk: after 6 and before 4 on an open basis report start 6 and
// end 4.
ZqI::errCode ZqTrimmedCurve::ParameterRange(double& start, double& end) const {
  start = end = 0.0;
  if (!IsValid()) return ZqI::eNoResult;
  start = m_lo;
  end = m_hi;
  return ZqI::eOk;
}

bool ZqTrimmedCurve::IsValidParameter(double u) const {
  if (IsEmpty() || !std::isfinite(u)) return false;
  if (IsPeriodic()) return true;  // uncut: the basis answers anywhere, as it does itself
  const double slack = Slack(m_lo, m_hi);
  return u >= m_lo - slack && u <= m_hi + slack;
}

// The gate for all four evaluators: eOk implies a valid basis, so they may dereference m_basis
// only after it.
ZqI::errCode ZqTrimmedCurve::KeptParameter(double u, double& kept) const {
  if (!IsValid()) return ZqI::eNoResult;
  if (!IsValidParameter(u)) return IsEmpty() ? ZqI::eNoResult : ZqI::eOutOfRange;
  // Clamping comes before the shift by a period, so a u within the slack past 13 on [8, 13]
  // becomes 13 and then 3 on the basis.
  kept = IsPeriodic() ? u : BasisParameter(std::min(std::max(u, m_lo), m_hi));
  return ZqI::eOk;
}

ZqI::errCode ZqTrimmedCurve::Evaluate(double u, TqGePoint3d& point) const {
  double t = 0.0;
  const ZqI::errCode code = KeptParameter(u, t);
  return code != ZqI::eOk ? code : m_basis->Evaluate(t, point);
}

// The tangent needs no correction: BasisParameter shifts u by a constant at most, so derivatives
// by u and by the basis parameter agree.
ZqI::errCode ZqTrimmedCurve::EvaluateDerivative(double u, TqGePoint3d& point, TqGeVector3d& tangent) const {
  double t = 0.0;
  const ZqI::errCode code = KeptParameter(u, t);
  return code != ZqI::eOk ? code : m_basis->EvaluateDerivative(t, point, tangent);
}

ZqI::errCode ZqTrimmedCurve::EvaluateSecondDerivative(double u, TqGePoint3d& point, TqGeVector3d& d1,
                                                      TqGeVector3d& d2) const {
  double t = 0.0;
  const ZqI::errCode code = KeptParameter(u, t);
  return code != ZqI::eOk ? code : m_basis->EvaluateSecondDerivative(t, point, d1, d2);
}

ZqI::errCode ZqTrimmedCurve::EvaluateNormal(double u, TqGeVector3d& normal) const {
  double t = 0.0;
  const ZqI::errCode code = KeptParameter(u, t);
  return code != ZqI::eOk ? code : m_basis->EvaluateNormal(t, normal);
}

// Trim points are parameters, not positions, so they are left alone. This relies on the basis
// keeping its parametrisation under m.
ZqI::errCode ZqTrimmedCurve::Transform(const TqGeMatrix3d& m) {
  if (!IsValid()) return ZqI::eNoResult;
  return m_basis->Transform(m);
}

ZqI::errCode ZqTrimmedCurve::Reverse() {
  if (!IsValid()) return ZqI::eNoResult;
  double a = 0.0, b = 0.0;
  // The range is read before the reversal, and the mirroring assumes that the reversed basis keeps
  // it. On [0, 10], after 2 and before 5 become before 8 and after 5, so [2, 5] turns into [5, 8].
  m_basis->ParameterRange(a, b);
  const ZqI::errCode code = m_basis->Reverse();
  // The points change only once the basis has reversed, so a failure leaves them matching the old
  // direction.
  if (code != ZqI::eOk) return code;
  for (ZqCurveTrimPoint& p : m_points) {
    p.SetParameter(a + b - p.Parameter());
    p.SetSide(p.Side() == ZqCurveTrimPoint::kKeepBefore ? ZqCurveTrimPoint::kKeepAfter
                                                        : ZqCurveTrimPoint::kKeepBefore);
  }
  ApplyTrimPoints();
  return ZqI::eOk;
}

ZqI::errCode ZqTrimmedCurve::MakeParameterStart(double u) {
  if (!IsValid()) return ZqI::eNoResult;
  // Trim parameters count from the old start and would mark other places on a restarted basis, so
  // a cut curve is refused.
  if (!IsUncut()) return ZqI::eNotSupported;
  const ZqI::errCode code = m_basis->MakeParameterStart(u);
  if (code == ZqI::eOk) {
    // An uncut curve may still hold points at the ends of its range; after the restart these could
    // cut it, so they are dropped and the interval is read afresh.
    m_points.clear();
    ApplyTrimPoints();
  }
  return code;
}

bool ZqTrimmedCurve::IsClosed() const {
  if (IsEmpty()) return false;
  if (IsUncut()) return m_basis->IsClosed();
  TqGePoint3d p0, p1;
  // A cut piece is closed only if its end points coincide, even when the basis is closed. A
  // wrapped end is mapped back onto the basis first.
  return m_basis->Evaluate(BasisParameter(m_lo), p0) == ZqI::eOk &&
         m_basis->Evaluate(BasisParameter(m_hi), p1) == ZqI::eOk && p0.isEqualTo(p1);
}

bool ZqTrimmedCurve::IsPeriodic() const { return IsUncut() && m_basis->IsPeriodic(); }

int ZqTrimmedCurve::Order() const { return IsValid() ? m_basis->Order() : 0; }

ZqI::errCode ZqTrimmedCurve::RespaceKnots(KnotSpacing /*spacing*/) { return ZqI::eNotSupported; }

ZqCVCurve* ZqTrimmedCurve::ToCVCurve() const {
  if (IsEmpty()) return nullptr;
  std::unique_ptr<ZqCVCurve> whole(m_basis->ToCVCurve());
  if (!whole || !whole->IsValid()) return nullptr;
  if (IsUncut()) return whole.release();
  return ZqOcct::FenceValue<ZqCVCurve*>(nullptr, [&]() -> ZqCVCurve* {
    // Segmenting changes the curve in place, so it works on a copy and not on the geometry held by
    // whole.
    Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(ZqCurveAccess::Curve(*whole)->Copy());
    if (bs.IsNull()) return nullptr;
    // WrappedPiece joins pieces at their end poles, which lie on the curve only when the ends are
    // clamped, so a periodic form is opened first.
    if (bs->IsPeriodic()) bs->SetNotPeriodic();
    if (IsWrapped()) return ZqCurveAccess::NewCVCurve(WrappedPiece(bs, m_lo, m_hi));
    // The trim parameters are used directly on the B-spline, which relies on the CV form sharing
    // the basis's parametrisation. Clamping keeps the cut within the B-spline's own range.
    const double lo = std::max(m_lo, bs->FirstParameter()), hi = std::min(m_hi, bs->LastParameter());
    if (!(hi - lo > Precision::PConfusion())) return nullptr;
    ZqOcct::SegmentCurve(bs, lo, hi);
    return ZqCurveAccess::NewCVCurve(bs);
  });
}

// LoadBody reads the same order: basis, count, then parameter and side for each point. The
// interval is not written, as ApplyTrimPoints derives it again.
bool ZqTrimmedCurve::SaveBody(ZqWriter& out) const {
  if (!IsValid() || !SaveNested(out, *m_basis)) return false;
  out.Int32(static_cast<int32_t>(m_points.size()));
  for (const ZqCurveTrimPoint& p : m_points) {
    out.Double(p.Parameter());
    out.Int32(p.Side());
  }
  return out.Ok();
}

bool ZqTrimmedCurve::LoadBody(ZqReader& in, uint32_t version, int /*kind*/) {
  std::unique_ptr<ZqCurve> basis(ZqCurve::Cast(LoadNested(in, version, BasisKind)));
  if (!basis || !basis->IsValid()) return in.Fail();
  int32_t n = 0;
  if (!in.Count(n, sizeof(double) + sizeof(int32_t))) return false;
  std::vector<ZqCurveTrimPoint> points;
  points.reserve(static_cast<size_t>(n));
  double a = 0.0, b = 0.0;
  basis->ParameterRange(a, b);
  for (int32_t i = 0; i < n; ++i) {
    double u = 0.0;
    int32_t side = 0;
    if (!in.Finite(u) || !in.Int32(side)) return false;
    if (side != ZqCurveTrimPoint::kKeepBefore && side != ZqCurveTrimPoint::kKeepAfter) return in.Fail();
    // Unlike AddATrimPoint, a parameter clearly off the range is rejected, not clamped. One within
    // the slack is kept as read, and the min and max in ApplyTrimPoints stop it from widening the
    // interval.
    if (u < a - Slack(a, b) || u > b + Slack(a, b)) return in.Fail();
    points.emplace_back(u, static_cast<ZqCurveTrimPoint::TrimDirection>(side));
  }
  // Members are replaced only after the whole record has been read and checked, so a failed load
  // leaves the curve as it was.
  m_basis = std::move(basis);
  m_points = std::move(points);
  ApplyTrimPoints();
  return true;
}
