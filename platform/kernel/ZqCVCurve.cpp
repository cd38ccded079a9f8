// ZqCVCurve: control-vertex access and bulk edits on the OCCT B-spline, the structural edits (run by
// ZqCurveEdits on the curve's record, the result swapped in whole), fit data upkeep across transforms,
// reversal and edits, and the CV curve's saved record (the B-spline plus its fit data).
#include "kernel/ZqCVCurve.h"

#include <TColgp_Array1OfPnt.hxx>
#include <cmath>
#include <gp.hxx>
#include <memory>

#include "kernel/ZqCurveEdits.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"

namespace {

// Runs during static initialization of this file, so the kind is registered before any curve is
// asked for by number. The maker gives an empty curve; LoadBody fills it afterwards.
const ZqKindRegistration kRegistration(ZqKind::kCVCurve, []() -> ZqObject* { return new ZqCVCurve; });

// Within what a saved record may carry (ZqCheckPole), so that every edit reads back.
bool FiniteVertex(const ZqControlVertex& cv) { return ZqCheckPole(cv.x, cv.y, cv.z, cv.w); }

}  // namespace

ZqCVCurve::ZqCVCurve() = default;

// A constructor has no code to answer, so each failure just leaves the curve empty: bad arguments
// return early, and a null handle from CurveFromRecord is not stored. Callers must ask IsValid.
ZqCVCurve::ZqCVCurve(int degree, int numCV, const ZqControlVertex* cvs, int numKnots, const double* knots,
                     bool periodic) {
  if (cvs == nullptr || knots == nullptr || numCV < 2 || numKnots < 2 || degree < 1 || degree > kZqMaxDegree)
    return;
  // The open test below goes by count: 5 vertices of degree 3 with 9 knots (5 + 3 + 1) make an
  // open curve even when periodic is true; with any other knot count the flag stands.
  ZqCurveRecord rec;
  rec.degree = degree;
  // A full open knot vector is open whatever the flag: one period never has that many knots.
  rec.periodic = periodic && numKnots != numCV + degree + 1;
  // Poles lie flat as x, y, z, w, four doubles to a vertex, the layout NurbsCurveData reads back.
  // A single weight other than 1 makes the whole record rational.
  for (int i = 0; i < numCV; ++i) {
    rec.poles.insert(rec.poles.end(), {cvs[i].x, cvs[i].y, cvs[i].z, cvs[i].w});
    if (cvs[i].w != 1.0) rec.rational = true;
  }
  rec.knots.assign(knots, knots + numKnots);
  Handle(Geom_BSplineCurve) bs = ZqOcct::CurveFromRecord(rec);
  if (!bs.IsNull())
    ZqOcct::FenceValue(false, [&]() {
      ZqCurveAccess::SetCurve(*this, bs);
      return true;
    });
}

// A bulk edit open on other is not carried over: the copy starts with no pending vertices and
// m_inMods false, and shows the vertices as they were before that edit.
ZqCVCurve::ZqCVCurve(const ZqCVCurve& other)
    : ZqCurve(other), m_fitParameters(other.m_fitParameters), m_fitPoints(other.m_fitPoints) {}

ZqCVCurve& ZqCVCurve::operator=(const ZqCVCurve& other) {
  if (this != &other) {
    ZqCurve::operator=(other);
    // Pending indices were checked against the curve that has just been replaced, so the bulk edit
    // ends here. Assigning a curve to itself skips this and keeps its edit open.
    m_pending.clear();
    m_inMods = false;
    m_fitParameters = other.m_fitParameters;
    m_fitPoints = other.m_fitPoints;
  }
  return *this;
}

ZqCVCurve::~ZqCVCurve() = default;

// Goes by the exact kind number rather than dynamic_cast; null and objects of another kind both
// answer null.
ZqCVCurve* ZqCVCurve::Cast(ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kCVCurve ? static_cast<ZqCVCurve*>(object) : nullptr;
}

const ZqCVCurve* ZqCVCurve::Cast(const ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kCVCurve ? static_cast<const ZqCVCurve*>(object)
                                                                 : nullptr;
}

ZqObject* ZqCVCurve::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [this]() -> ZqObject* { return new ZqCVCurve(*this); });
}

ZqCVCurve* ZqCVCurve::SharingCopy() const {
  return ZqOcct::FenceValue<ZqCVCurve*>(nullptr, [this]() -> ZqCVCurve* {
    auto copy = std::make_unique<ZqCVCurve>();
    // Only the ZqObject part is assigned; the curve itself comes through Share below, not through
    // ZqCurve's assignment. The unique_ptr frees the half-made copy on every exit before release.
    copy->ZqObject::operator=(*this);
    // Sharing needs the built curve; a record that could not be built has no memory to copy into.
    const ZqCurveGeom* geom = Geom();
    if (geom == nullptr && Record() != nullptr) return nullptr;
    // A source with neither geometry nor record is simply empty, and so is its copy, which is
    // still answered as a success.
    if (geom != nullptr) copy->SetGeom(geom->Share());
    copy->m_fitParameters = m_fitParameters;
    copy->m_fitPoints = m_fitPoints;
    return copy.release();
  });
}

// The order of calls is SharingCopy, ReleaseSharingCopy, edits of this curve, RefillSharingCopy.
// Only copy leaves the sharing; once no other curve shares the geometry, ApplyVertices finds it
// unshared and skips its own copy of the B-spline.
bool ZqCVCurve::ReleaseSharingCopy(ZqCVCurve& copy) const {
  if (&copy == this || Geom() == nullptr || copy.Geom() == nullptr || !copy.Geom()->SharesWith(*Geom()))
    return false;
  copy.Geom()->StopSharing();
  return true;
}

// Reuses the geometry object copy already has, so a copy without one is refused. The steps are not
// undone when one fails midway, which can leave new object data beside old fit data; hence such a
// copy may only be deleted.
bool ZqCVCurve::RefillSharingCopy(ZqCVCurve& copy) const {
  if (&copy == this || Geom() == nullptr || copy.Geom() == nullptr) return false;
  return ZqOcct::FenceValue<bool>(false, [&]() {
    copy.ZqObject::operator=(*this);
    copy.Geom()->ShareFrom(*Geom());
    copy.m_fitParameters = m_fitParameters;
    copy.m_fitPoints = m_fitPoints;
    copy.m_pending.clear();
    copy.m_inMods = false;
    return true;
  });
}

// The record's head answers without the B-spline being built, which keeps a loaded curve cheap to
// query. Without any curve the answer is 0.
int ZqCVCurve::Degree() const {
  if (const ZqCurveBlock* record = Record()) return record->Head().degree;
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return 0;
  Handle(Geom_BSplineCurve) bs = geom->BSpline();
  return bs.IsNull() ? 0 : bs->Degree();
}

int ZqCVCurve::NumberOfCV() const {
  // A periodic curve's distinct poles are its record's.
  if (const ZqCurveBlock* record = Record()) return record->Head().nPoles;
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return 0;
  // Asked on every vertex edit and rebuild: read through the curve itself, without the handle copy
  // (two atomic count changes) and the cast of BSpline().
  const Geom_Curve* c = geom->curve.get();
  // The exact type is compared first because it is the usual case and a static_cast then suffices;
  // a class derived from Geom_BSplineCurve still gets through by the dynamic_cast.
  const Geom_BSplineCurve* bs = c->DynamicType() == STANDARD_TYPE(Geom_BSplineCurve)
                                    ? static_cast<const Geom_BSplineCurve*>(c)
                                    : dynamic_cast<const Geom_BSplineCurve*>(c);
  return bs != nullptr ? bs->NbPoles() : 0;
}

// An empty curve has 0 vertices, so every index is out of range for it. OCCT counts poles from 1,
// hence i + 1 here and in ApplyVertices.
ZqControlVertex ZqCVCurve::ControlVertex(int i) const {
  const ZqCurveGeom* geom = i < 0 || i >= NumberOfCV() ? nullptr : ValidGeom();
  if (geom == nullptr) return ZqControlVertex();
  Handle(Geom_BSplineCurve) bs = geom->BSpline();
  return ZqControlVertex(ZqOcct::ToGe(bs->Pole(i + 1)), bs->Weight(i + 1));
}

int ZqCVCurve::NumberOfKnots() const {
  int order = 0, rational = 0, n = 0, nk = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  return NurbsCurveData(order, rational, n, cvs, nk, knots) == ZqI::eOk ? nk : 0;
}

// Each call builds the full vertex and knot arrays to read one value, so a loop over the knots
// does better with one NurbsCurveData call. A bad index answers 0.0, which is also a possible
// knot; check against NumberOfKnots first.
double ZqCVCurve::Knot(int i) const {
  int order = 0, rational = 0, n = 0, nk = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  if (NurbsCurveData(order, rational, n, cvs, nk, knots) != ZqI::eOk || i < 0 || i >= nk) return 0.0;
  return knots[i];
}

// Calling this again before EndCVMods discards what was recorded so far.
void ZqCVCurve::BeginCVMods() {
  m_inMods = true;
  m_pending.clear();
}

ZqI::errCode ZqCVCurve::SetControlVertexInner(int i, const ZqControlVertex* cv) {
  if (i < 0 || i >= NumberOfCV()) return ZqI::eOutOfRange;
  if (cv == nullptr || !FiniteVertex(*cv)) return ZqI::eBadInput;
  if (m_inMods) {
    // The value is copied, so cv need not outlive the call. ControlVertex goes on answering the
    // old vertex until EndCVMods applies the list.
    m_pending.emplace_back(i, *cv);
    return ZqI::eOk;
  }
  return ApplyVertices({{i, *cv}});
}

// The flag and the list are cleared before anything can fail, so the bulk edit is over whatever
// code comes back. After a failure the recorded vertices are gone and must be set again.
ZqI::errCode ZqCVCurve::EndCVMods() {
  m_inMods = false;
  std::vector<std::pair<int, ZqControlVertex>> pending;
  pending.swap(m_pending);
  if (pending.empty()) return ZqI::eOk;
  if (!IsValid()) return ZqI::eNoResult;
  return ApplyVertices(pending);
}

ZqI::errCode ZqCVCurve::ApplyVertices(const std::vector<std::pair<int, ZqControlVertex>>& vertices) {
  ZqCurveGeom* built = ValidGeom();
  if (built == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    ZqCurveGeom& geom = *built;
    Handle(Geom_BSplineCurve) bs = geom.BSpline();
    if (bs.IsNull()) return ZqI::eNoResult;
    // A curve another kernel curve shares is edited on a copy of our own.
    const bool inPlace = geom.Unshared();
    if (!inPlace) bs = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
    // All old values are read before the first vertex is set. A vertex listed twice therefore has
    // its original value in both entries, and putting them back in any order restores it.
    std::vector<std::pair<int, ZqControlVertex>> old;
    old.reserve(vertices.size());
    for (const auto& entry : vertices)
      old.emplace_back(entry.first,
                       ZqControlVertex(ZqOcct::ToGe(bs->Pole(entry.first + 1)), bs->Weight(entry.first + 1)));
    try {
      for (const auto& [index, cv] : vertices) bs->SetPole(index + 1, ZqOcct::ToGp(cv.Point()), cv.w);
    } catch (...) {
      // Whole or nothing: the vertices already set go back (old values were accepted before).
      if (inPlace) {
        // Only the in-place case needs this; otherwise the changed curve is a private copy that is
        // dropped, and the stored one was never touched.
        for (const auto& [index, cv] : old) bs->SetPole(index + 1, ZqOcct::ToGp(cv.Point()), cv.w);
        geom.Reload();
      }
      throw;
    }
    // Compared once all are set: a vertex set twice counts by its last value.
    bool changed = false;
    // A vertex moved from P to A and then back to P in one bulk edit ends equal to its old value,
    // so it counts as unchanged and the fit data survives.
    for (const auto& [index, cv] : old)
      changed = changed || ZqControlVertex(ZqOcct::ToGe(bs->Pole(index + 1)), bs->Weight(index + 1)) != cv;
    // In this case a copy made for a shared curve is thrown away, so the sharing also stays as it
    // was.
    if (!changed) return ZqI::eOk;
    if (inPlace)
      geom.Reload();
    else
      geom.Replace(bs);
    // The curve no longer passes through its fit points.
    ClearFitData();
    return ZqI::eOk;
  });
}

// A curve of degree d needs at least d + 1 vertices: 5 vertices allow degree 4, while 40 are held
// at OCCT's limit of 25.
ZqI::errCode ZqCVCurve::SafeToIncreaseDegree(int& maxDegree) const {
  maxDegree = 0;
  if (!IsValid()) return ZqI::eNoResult;
  maxDegree = std::min(NumberOfCV() - 1, static_cast<int>(Geom_BSplineCurve::MaxDegree()));
  return ZqI::eOk;
}

// The common path of the structural edits. The edit works from a record of the curve into a
// separate one, and the stored curve is touched only by Replace, after the result has proved to
// make a B-spline. Any refusal before that leaves curve and fit data alone. Being defined in this
// source file, the template can be used only here.
template <class Edit>
ZqI::errCode ZqCVCurve::EditRecord(bool keepFit, Edit&& edit) {
  ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  // Pending vertices are indexed for the current structure.
  if (m_inMods) return ZqI::eNotSupported;
  return ZqOcct::Fence([&]() {
    Handle(Geom_BSplineCurve) bs = geom->BSpline();
    if (bs.IsNull()) return ZqI::eNoResult;
    ZqCurveRecord out;
    const ZqI::errCode code = edit(ZqOcct::ToRecord(bs), out);
    if (code != ZqI::eOk) return code;
    Handle(Geom_BSplineCurve) result = ZqOcct::CurveFromRecord(out);
    if (result.IsNull()) return ZqI::eNoResult;
    geom->Replace(result);
    if (!keepFit) ClearFitData();
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCVCurve::ChangeDegree(int degree) {
  return EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    return ZqCurveEdits::ChangeDegree(in, degree, out);
  });
}

// The index goes to k first: the edit may set it and the rebuild still fail, and the caller's
// index must change only on eOk.
ZqI::errCode ZqCVCurve::InsertCV(double u, int& index) {
  int k = 0;
  const ZqI::errCode code = EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    return ZqCurveEdits::InsertControlPoint(in, u, out, k);
  });
  if (code == ZqI::eOk) index = k;
  return code;
}

ZqI::errCode ZqCVCurve::RemoveControlPoint(int i) {
  return EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    return ZqCurveEdits::RemoveControlPoint(in, i, out);
  });
}

ZqI::errCode ZqCVCurve::AddKnot(double u) {
  // The shape is kept, so an interpolated curve still passes through its fit points.
  return EditRecord(true, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    return ZqCurveEdits::InsertKnot(in, u, out);
  });
}

ZqI::errCode ZqCVCurve::RedistributeControlPoints(int count) {
  return EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    // The deviation is not passed on, so eOk does not tell how closely the refitted curve follows
    // the old one.
    double deviation = 0.0;
    return ZqCurveEdits::FitControlPoints(in, count, out, deviation);
  });
}

// The argument's type picks the overload: 10 asks for ten vertices, 10.0 for a fit within a
// distance of ten.
ZqI::errCode ZqCVCurve::RedistributeControlPoints(double distance) {
  return EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    return ZqCurveEdits::FitToTolerance(in, distance, out);
  });
}

// Answered before EditRecord, so a curve already periodic gives eOk even while a bulk edit is
// open. The closing tolerance is the global equalPoint at the time of the call.
ZqI::errCode ZqCVCurve::ChangeToPeriodic() {
  if (IsPeriodic()) return ZqI::eOk;
  return EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    return ZqCurveEdits::ToPeriodic(in, TqGeContext::gTol.equalPoint, out);
  });
}

ZqI::errCode ZqCVCurve::ChangeToOpen() {
  // IsValid is asked too so that an empty curve goes on to EditRecord and gets eNoResult, not a
  // false success for being open.
  if (IsValid() && !IsPeriodic()) return ZqI::eOk;
  return EditRecord(
      false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) { return ZqCurveEdits::ToOpen(in, out); });
}

ZqI::errCode ZqCVCurve::EditCurveByPositionAndTangent(double u, const TqGePoint3d& p, const TqGeVector3d& v) {
  const double point[3] = {p.x, p.y, p.z};
  const double tangent[3] = {v.x, v.y, v.z};
  return EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    return ZqCurveEdits::MovePointAndTangent(in, u, point, tangent, out);
  });
}

ZqI::errCode ZqCVCurve::Extend(double u, const TqGePoint3d& p) {
  if (!IsValid()) return ZqI::eNoResult;
  // NaN and infinity are told apart from a finite parameter that is merely off the curve.
  if (!IsValidParameter(u)) return std::isfinite(u) ? ZqI::eOutOfRange : ZqI::eBadInput;
  double a = 0.0, b = 0.0;
  ParameterRange(a, b);
  // On a range of 0 to 10, u = 7 gives 7 > 3 and extends the end; u = 5 gives 5 > 5, which is
  // false, so the exact middle extends the start.
  const bool atEnd = u - a > b - u;
  const double point[3] = {p.x, p.y, p.z};
  return EditRecord(false, [&](const ZqCurveRecord& in, ZqCurveRecord& out) {
    double joint = 0.0;
    const ZqI::errCode code = ZqCurveEdits::ExtendToPoint(in, atEnd, point, out, joint);
    if (code != ZqI::eOk) return code;
    // The join is smooth up to the degree: the knot there needs multiplicity 1 only (one new vertex).
    Handle(Geom_BSplineCurve) joined = ZqOcct::CurveFromRecord(out);
    if (joined.IsNull()) return ZqI::eNoResult;
    // Distinct knots increase strictly, so at most one equals the joint and the loop can stop
    // there. The comparison is exact; without a match the extension stays as ExtendToPoint made
    // it.
    for (int k = 1; k <= joined->NbKnots(); ++k)
      if (joined->Knot(k) == joint && joined->Multiplicity(k) > 1) {
        // The tolerance grows with the distance from the origin, as rounding does: a first pole
        // 3000 away and a p 5000 away give 8000, so 8e-6; near the origin it does not go below
        // 1e-9.
        const double size =
            std::max(1.0, joined->Pole(1).Distance(gp::Origin()) + ZqOcct::ToGp(p).Distance(gp::Origin()));
        // RemoveKnot brings the multiplicity down to 1 only if the curve stays within the
        // tolerance. When it refuses, out keeps the repeated knot, and the extension still
        // succeeds with more vertices.
        if (joined->RemoveKnot(k, 1, 1e-9 * size)) out = ZqOcct::ToRecord(joined);
        break;
      }
    return ZqI::eOk;
  });
}

double ZqCVCurve::FitParameter(int i) const {
  return i >= 0 && i < NumberOfFitPoints() ? m_fitParameters[static_cast<size_t>(i)] : 0.0;
}

// Bounded by the number of parameters, which holds for the points because SetFitData, ClearFitData
// and LoadBody keep the two lists at one length.
TqGePoint3d ZqCVCurve::FitPoint(int i) const {
  return i >= 0 && i < NumberOfFitPoints() ? m_fitPoints[static_cast<size_t>(i)] : TqGePoint3d();
}

void ZqCVCurve::SetFitData(const std::vector<double>& parameters, const std::vector<TqGePoint3d>& points) {
  if (parameters.size() != points.size()) {
    ClearFitData();
    return;
  }
  m_fitParameters = parameters;
  m_fitPoints = points;
}

void ZqCVCurve::ClearFitData() {
  m_fitParameters.clear();
  m_fitPoints.clear();
}

ZqI::errCode ZqCVCurve::Transform(const TqGeMatrix3d& m) {
  // The curve goes first, so a refused transform leaves the fit points where they were. Their
  // parameters are not changed.
  const ZqI::errCode code = ZqCurve::Transform(m);
  if (code == ZqI::eOk)
    for (TqGePoint3d& p : m_fitPoints) p.transformBy(m);
  return code;
}

ZqI::errCode ZqCVCurve::Reverse() {
  // The range is read before the curve is reversed. With a range of 0 to 10, fit parameters 0, 4,
  // 10 are turned round to 10, 4, 0 and then mirrored to 0, 6, 10: ascending again, each still
  // beside its point.
  double a = 0.0, b = 0.0;
  ParameterRange(a, b);
  const ZqI::errCode code = ZqCurve::Reverse();
  if (code != ZqI::eOk) return code;
  std::reverse(m_fitParameters.begin(), m_fitParameters.end());
  std::reverse(m_fitPoints.begin(), m_fitPoints.end());
  for (double& t : m_fitParameters) t = a + b - t;
  return code;
}

ZqI::errCode ZqCVCurve::MakeParameterStart(double u) {
  const ZqI::errCode code = ZqCurve::MakeParameterStart(u);
  // The fit parameters were measured from the old start, so they no longer belong to their points.
  if (code == ZqI::eOk) ClearFitData();
  return code;
}

ZqI::errCode ZqCVCurve::RespaceKnots(KnotSpacing spacing) {
  const ZqI::errCode code = ZqCurve::RespaceKnots(spacing);
  // New knot spacing changes which point each parameter reaches, so stored fit parameters cannot
  // be kept.
  if (code == ZqI::eOk) ClearFitData();
  return code;
}

ZqI::errCode ZqCVCurve::NurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                                       int& numKnots, TqArray<double>& knots) const {
  // Cleared first so that a call on an empty curve hands back zeros and empty arrays, not what the
  // caller had in them.
  order = rational = numCV = numKnots = 0;
  cvs.removeAll();
  knots.removeAll();
  const ZqCurveGeom* geom = ValidGeom();
  if (geom == nullptr) return ZqI::eNoResult;
  return ZqOcct::Fence([&]() {
    Handle(Geom_BSplineCurve) bs = geom->BSpline();
    if (bs.IsNull()) return ZqI::eNoResult;
    const ZqCurveRecord rec = ZqOcct::ToRecord(bs);
    order = rec.degree + 1;
    rational = rec.rational ? 1 : 0;
    numCV = rec.NumPoles();
    // Room is made once for all vertices, so the appends need not regrow the array; the knots
    // below do the same.
    cvs.setPhysicalLength(numCV);
    for (int i = 0; i < numCV; ++i) {
      const double* p = &rec.poles[static_cast<size_t>(i) * 4];
      cvs.append(ZqControlVertex(p[0], p[1], p[2], p[3]));
    }
    numKnots = static_cast<int>(rec.knots.size());
    knots.setPhysicalLength(numKnots);
    for (double k : rec.knots) knots.append(k);
    return ZqI::eOk;
  });
}

// The cast holds because Copy makes a ZqCVCurve or answers null. The caller owns the result.
ZqCVCurve* ZqCVCurve::ToCVCurve() const {
  if (!IsValid()) return nullptr;
  return static_cast<ZqCVCurve*>(Copy());
}

// Vertices still pending in a bulk edit are not written; the record holds the curve as it stands
// before EndCVMods.
bool ZqCVCurve::SaveBody(ZqWriter& out) const {
  if (!IsValid()) return false;
  ZqFitRecord fit;
  fit.parameters = m_fitParameters;
  for (const TqGePoint3d& p : m_fitPoints) fit.points.insert(fit.points.end(), {p.x, p.y, p.z});
  return SaveCurveBody(out, fit);
}

bool ZqCVCurve::LoadBody(ZqReader& in, uint32_t /*version*/, int /*kind*/) {
  // Everything is read into locals first, so a record that cannot be read leaves this curve as it
  // was.
  ZqFitRecord fit;
  std::unique_ptr<ZqCurveBlock> record = ZqOcct::ReadCurveBlock(in, fit);
  if (!record) return false;
  std::vector<TqGePoint3d> points;
  // Points are flat, three doubles to a parameter: point 2 is read from positions 6, 7 and 8.
  for (size_t i = 0; i < fit.parameters.size(); ++i)
    points.emplace_back(fit.points[i * 3], fit.points[i * 3 + 1], fit.points[i * 3 + 2]);
  // Built on first use: a loaded curve is most often only counted and saved again.
  SetRecord(std::move(record));
  // A bulk edit left open refers to the former curve's vertices, so it ends with the load.
  m_pending.clear();
  m_inMods = false;
  m_fitParameters = std::move(fit.parameters);
  m_fitPoints = std::move(points);
  return true;
}
