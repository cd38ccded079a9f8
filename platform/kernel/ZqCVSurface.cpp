// ZqCVSurface: control-vertex access on the B-spline form, the bulk vertex edit, and the structural edits
// (run by ZqSurfaceEdits on the surface's record, the result swapped in whole).
#include "kernel/ZqCVSurface.h"

#include <cmath>
#include <memory>

#include "geom/TqGeContext.h"
#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceEdits.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

// Runs during static initialisation and pairs this kind with a function that makes an empty
// surface, one whose IsValid is false until geometry is put in.
const ZqKindRegistration kRegCVSurface(ZqKind::kCVSurface, []() -> ZqObject* { return new ZqCVSurface(); });

// Null both when there is no surface and when the surface held is not a B-spline, so the methods
// below need one IsNull test for either case. Use the handle for reading only: the surface behind
// it may be shared with a SharingCopy, and changes have to go through EditableBSpline.
Handle(Geom_BSplineSurface) OwnBSpline(const ZqSurface& s) {
  return Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::Surface(s));
}

// The B-spline form ready to be changed in place (a shared surface is copied first).
Handle(Geom_BSplineSurface) EditableBSpline(ZqSurface& s) {
  return Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::EditableSurface(s));
}

// SetControlVertexInner runs this before a vertex is applied or queued, so EndCVMods can apply its
// queue without testing again.
bool Usable(const ZqControlVertex& cv) { return ZqCheckPole(cv.x, cv.y, cv.z, cv.w); }

using ZqSurfaceEdits::Direction;

// Sets pole (i, j), 0-based. A weight of 1 on a surface without weights sets the point only: giving OCCT a
// weight makes it build and scan a weight table for the whole net.
void SetPole(const Handle(Geom_BSplineSurface) & bs, int i, int j, const ZqControlVertex& cv) {
  // The test looks at the surface as well as the weight. On a rational surface a pole of weight 2
  // that is set to weight 1 must take the second call, because setting the point alone would leave
  // the 2 in place.
  if (cv.w == 1.0 && !bs->IsURational() && !bs->IsVRational())
    bs->SetPole(i + 1, j + 1, gp_Pnt(cv.x, cv.y, cv.z));
  else
    bs->SetPole(i + 1, j + 1, gp_Pnt(cv.x, cv.y, cv.z), cv.w);
}

}  // namespace

// An open bulk edit is copied with its queue, so a copy taken between BeginCVMods and EndCVMods is
// also in the middle of an edit and needs its own EndCVMods.
ZqCVSurface::ZqCVSurface(const ZqCVSurface& o) : ZqSurface(o), m_pending(o.m_pending), m_inMods(o.m_inMods) {}

ZqCVSurface::ZqCVSurface(const ZqCVSurface& o, ShareGeometryTag tag)
    : ZqSurface(o, tag), m_pending(o.m_pending), m_inMods(o.m_inMods) {}

ZqCVSurface* ZqCVSurface::Cast(ZqObject* object) {
  // Compares the exact kind, so null and every object that reports another kind give null.
  return object != nullptr && object->Kind() == ZqKind::kCVSurface ? static_cast<ZqCVSurface*>(object)
                                                                   : nullptr;
}

const ZqCVSurface* ZqCVSurface::Cast(const ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kCVSurface ? static_cast<const ZqCVSurface*>(object)
                                                                   : nullptr;
}

ZqObject* ZqCVSurface::Copy() const {
  // An exception while copying, such as running out of memory, is answered as null; otherwise the
  // caller owns the new object.
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [&]() -> ZqObject* { return new ZqCVSurface(*this); });
}

ZqCVSurface* ZqCVSurface::SharingCopy() const {
  return ZqOcct::FenceValue<ZqCVSurface*>(nullptr, [&]() -> ZqCVSurface* {
    // The constructor is private, so std::make_unique could not call it. The unique_ptr frees the
    // half-made copy if ShareGeometry throws, and release passes ownership to the caller only once
    // the geometry is shared.
    auto copy = std::unique_ptr<ZqCVSurface>(new ZqCVSurface(*this, kShareGeometry));
    ZqSurfaceAccess::ShareGeometry(*this, *copy);
    return copy.release();
  });
}

bool ZqCVSurface::IsValid() const { return !OwnBSpline(*this).IsNull(); }

int ZqCVSurface::NumberOfCVInU() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->NbUPoles();
}

int ZqCVSurface::NumberOfCVInV() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->NbVPoles();
}

int ZqCVSurface::OrderInU() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->UDegree() + 1;
}

int ZqCVSurface::OrderInV() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->VDegree() + 1;
}

ZqControlVertex ZqCVSurface::ControlVertex(int i, int j) const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  // Indices are 0-based here and 1-based in OCCT, hence the + 1 below. The default vertex returned
  // outside the grid is the origin with weight 1, which a caller cannot tell from a real vertex
  // there.
  if (bs.IsNull() || i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return ZqControlVertex();
  const gp_Pnt p = bs->Pole(i + 1, j + 1);
  return ZqControlVertex(p.X(), p.Y(), p.Z(), ZqOcct::SurfaceWeight(bs, i + 1, j + 1));
}

// Calling this again while a bulk edit is open throws away the vertices recorded so far.
void ZqCVSurface::BeginCVMods() {
  m_inMods = true;
  m_pending.clear();
}

ZqI::errCode ZqCVSurface::SetControlVertexInner(int i, int j, const ZqControlVertex* cv) {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  // The checks run in bulk mode too, so a bad index or vertex is reported by the call that passed
  // it and never enters the queue.
  if (bs.IsNull()) return ZqI::eNoResult;
  if (i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return ZqI::eOutOfRange;
  if (cv == nullptr || !Usable(*cv)) return ZqI::eBadInput;
  if (m_inMods) {
    // The vertex is copied, so cv need not outlive the call. ControlVertex goes on answering the
    // old value until EndCVMods.
    m_pending.push_back({i, j, *cv});
    return ZqI::eOk;
  }
  return ZqOcct::Fence([&] {
    // Fetching the editable form first keeps a surface shared with another object unchanged. Touch
    // follows the pole change here and in EndCVMods, while EditRecord replaces the whole surface
    // through SetSurface instead.
    SetPole(EditableBSpline(*this), i, j, *cv);
    ZqSurfaceAccess::Touch(*this);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCVSurface::EndCVMods() {
  // The flag and the queue are reset before anything can fail, so the bulk edit is closed whatever
  // code is returned, and vertices that could not be applied are not kept for another try.
  m_inMods = false;
  std::vector<Pending> pending;
  pending.swap(m_pending);
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  if (bs.IsNull()) return ZqI::eNoResult;
  // Leaving here avoids copying a shared surface when there is nothing to apply. A call without
  // BeginCVMods also ends here with eOk.
  if (pending.empty()) return ZqI::eOk;
  return ZqOcct::Fence([&] {
    bs = EditableBSpline(*this);
    // Applied in the order recorded, so if (2, 3) was set twice the later vertex stays.
    for (const Pending& p : pending) SetPole(bs, p.i, p.j, p.cv);
    ZqSurfaceAccess::Touch(*this);
    return ZqI::eOk;
  });
}

// The edit reads a record of the current surface and writes a separate one, and the surface is
// replaced only after the new record has been built. Any earlier return or exception therefore
// leaves both the geometry and the fit parameters as they were.
template <class Edit>
ZqI::errCode ZqCVSurface::EditRecord(bool keepFit, Edit&& edit) {
  // Tested before the bulk flag, so an empty surface answers eNoResult even while a bulk edit is
  // open.
  if (!IsValid()) return ZqI::eNoResult;
  // Pending vertices are indexed for the current grid.
  if (m_inMods) return ZqI::eNotSupported;
  return ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
    if (bs.IsNull()) return ZqI::eNoResult;
    ZqSurfaceRecord out;
    const ZqI::errCode code = edit(ZqOcct::ToRecord(bs), out);
    if (code != ZqI::eOk) return code;
    Handle(Geom_BSplineSurface) result = ZqOcct::SurfaceFromRecord(out);
    // An edit can answer eOk and still write a record that makes no surface; this stops a null
    // from replacing the current one.
    if (result.IsNull()) return ZqI::eNoResult;
    ZqSurfaceAccess::SetSurface(*this, result);
    if (!keepFit) {
      ZqSurfaceAccess::FitU(*this).clear();
      ZqSurfaceAccess::FitV(*this).clear();
    }
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCVSurface::ChangeUDegree(int degree) {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::ChangeDegree(in, Direction::kU, degree, out);
  });
}

ZqI::errCode ZqCVSurface::ChangeVDegree(int degree) {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::ChangeDegree(in, Direction::kV, degree, out);
  });
}

ZqI::errCode ZqCVSurface::AddUKnot(double u) {
  // The shape and parameters are kept, so an interpolated surface still has its fit parameters.
  return EditRecord(true, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::InsertKnot(in, Direction::kU, u, out);
  });
}

ZqI::errCode ZqCVSurface::AddVKnot(double v) {
  return EditRecord(true, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::InsertKnot(in, Direction::kV, v, out);
  });
}

ZqI::errCode ZqCVSurface::InsertUCVs(double u, int& row) {
  // The index goes into a local first because the edit may set it and building the surface may
  // still fail; row is written only once the whole edit has succeeded.
  int k = 0;
  const ZqI::errCode code = EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::InsertControlPoints(in, Direction::kU, u, out, k);
  });
  if (code == ZqI::eOk) row = k;
  return code;
}

ZqI::errCode ZqCVSurface::InsertVCVs(double v, int& column) {
  int k = 0;
  const ZqI::errCode code = EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::InsertControlPoints(in, Direction::kV, v, out, k);
  });
  if (code == ZqI::eOk) column = k;
  return code;
}

ZqI::errCode ZqCVSurface::RemoveControlPointsInU(int i) {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::RemoveControlPoints(in, Direction::kU, i, out);
  });
}

ZqI::errCode ZqCVSurface::RemoveControlPointsInV(int j) {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::RemoveControlPoints(in, Direction::kV, j, out);
  });
}

ZqI::errCode ZqCVSurface::RedistributeControlPoints(int nU, int nV) {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    // FitControlPoints reports a deviation, which is not passed on to the caller.
    double deviation = 0.0;
    return ZqSurfaceEdits::FitControlPoints(in, nU, nV, out, deviation);
  });
}

// A single integer argument also lands here: RedistributeControlPoints(8) asks for a tolerance of
// 8, not for 8 vertices.
ZqI::errCode ZqCVSurface::RedistributeControlPoints(double tolerance) {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::FitToTolerance(in, tolerance, out);
  });
}

ZqI::errCode ZqCVSurface::SetChordLengthKnots() {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::RespaceKnots(in, ZqCurveEdits::KnotSpacing::kChordLength, out);
  });
}

ZqI::errCode ZqCVSurface::SetCentripetalKnots() {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::RespaceKnots(in, ZqCurveEdits::KnotSpacing::kCentripetal, out);
  });
}

ZqI::errCode ZqCVSurface::SetUniformKnots() {
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::RespaceKnots(in, ZqCurveEdits::KnotSpacing::kUniform, out);
  });
}

ZqI::errCode ZqCVSurface::ChangeToPeriodicInU() {
  // Returning early also keeps the fit parameters, which EditRecord(false, ...) would clear. With
  // an empty surface or an open bulk edit the shortcut is skipped, so that EditRecord answers its
  // usual error code.
  if (IsValid() && IsPeriodicInU() && !m_inMods) return ZqI::eOk;
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::ToPeriodic(in, Direction::kU, TqGeContext::gTol.equalPoint, out);
  });
}

ZqI::errCode ZqCVSurface::ChangeToPeriodicInV() {
  if (IsValid() && IsPeriodicInV() && !m_inMods) return ZqI::eOk;
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::ToPeriodic(in, Direction::kV, TqGeContext::gTol.equalPoint, out);
  });
}

ZqI::errCode ZqCVSurface::ChangeToOpenInU() {
  // IsValid is part of the test so that an empty surface gets eNoResult from EditRecord and does
  // not pass as already open.
  if (IsValid() && !IsPeriodicInU() && !m_inMods) return ZqI::eOk;
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::ToOpen(in, Direction::kU, out);
  });
}

ZqI::errCode ZqCVSurface::ChangeToOpenInV() {
  if (IsValid() && !IsPeriodicInV() && !m_inMods) return ZqI::eOk;
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::ToOpen(in, Direction::kV, out);
  });
}

ZqI::errCode ZqCVSurface::Extend(const ZqSurfaceEdgeId& edge, double distance) {
  const int e = edge.Edge();
  // EditRecord is not reached for a bad edge id, so the empty surface is told apart here. During a
  // bulk edit a bad id answers eOutOfRange, not eNotSupported.
  if (e < ZqSurfaceEdgeId::kULow || e > ZqSurfaceEdgeId::kVHigh)
    return IsValid() ? ZqI::eOutOfRange : ZqI::eNoResult;
  // Relies on the two U ids coming before the two V ids: kVHigh gives kV with atEnd true, kULow
  // gives kU with atEnd false.
  const Direction d = e <= ZqSurfaceEdgeId::kUHigh ? Direction::kU : Direction::kV;
  const bool atEnd = e == ZqSurfaceEdgeId::kUHigh || e == ZqSurfaceEdgeId::kVHigh;
  return EditRecord(false, [&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::Extend(in, d, atEnd, distance, out);
  });
}
