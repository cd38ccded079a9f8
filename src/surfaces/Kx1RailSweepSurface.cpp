// Kx1RailSweepSurface: construction and copies, rail, switches and axis, the section list, the kernel
// section curves (snapped or not), the build, corner points, the gizmo, parent deletion, references,
// chunks with the older layouts and their conversion, the undo snapshot and the class registration.
#include "surfaces/Kx1RailSweepSurface.h"

#include <new>

#include "core/KxAxisGizmo.h"
#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/Matrix3.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqSurface.h"
#include "params/KxRay.h"
#include "surfaces/KxListReferences.h"
#include "ui/KxUI1RailSweepSurface.h"

namespace {

// Holds a rail, an axis and a section list in reference slots above the surface level's and builds
// one kernel sweep from them on request. The setters share one path: undo record, change of field
// or slot, geometry invalidation. ComputeSurface reads rail, axis and sections at one time,
// gathers their validity in one interval and calls the kernel, on snapped copies when snap is on.
// Loading takes two steps: Load reads the switches and section attributes and queues a PostLoad,
// which runs ConvertOlder once the curves are back in their slots. Undo snapshots share the body
// layout of the current chunk.
ReferenceTarget* MakeLoading1RailSweep() { return new Kx1RailSweepSurface(); }

// The constructor of the one global object below registers the factory during static
// initialisation, so no explicit call is needed. The factory uses the loading form, since rail,
// axis and sections come back from the file.
struct OneRailSweepRegistration {
  OneRailSweepRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::Kx1RailSweepSurfaceType), kKxSuperClassId,
                            &MakeLoading1RailSweep);
  }
};
const OneRailSweepRegistration g_oneRailSweepRegistration;

constexpr int kAxisStringId = 23;
// Half the gizmo line's length per unit of the size the viewport asks for.
constexpr double kGizmoHalfLength = 0.4;

// A slot hands over a ReferenceTarget while the sweep keeps KxCurve pointers: dynamic_cast crosses
// to the runtime-type base, and Cast then checks for a curve. Null, or a target of another kind,
// gives null.
KxCurve* CurveOf(ReferenceTarget* target) {
  return target != nullptr ? KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target)) : nullptr;
}

// The way back from CurveOf: a slot refers to a curve by its object id, not by the KxCurve
// pointer. Null stays null, which stands for an empty slot.
ReferenceTarget* IdOf(KxCurve* c) { return c != nullptr ? c->ObjectId() : nullptr; }

// The ray starts at the origin with an identity placement, so the direction alone tells the
// callers' axes apart: +Z for a new sweep, +Y for a converted one. The literal name stands in when
// the string lookup gives null.
KxRay* NewAxis(KxModel* model, const TqGeVector3d& direction) {
  const wchar_t* name = GetString(kAxisStringId);
  return new KxRay(model, name != nullptr ? name : L"Axis", TqGeRay3d(TqGePoint3d(0, 0, 0), direction),
                   MakeAssignPacket(Matrix3::Identity()), TqGeMatrix3d());
}

// For tables that own their curves, such as those SnapCopies fills; a table of the sections' own
// curves must not come here. Zeroing the count keeps freed pointers out of reach.
void DeleteAll(Tab<ZqCurve*>& copies) {
  for (int k = 0; k < copies.Count(); ++k) delete copies[k];
  copies.ZeroCount();
}

}  // namespace

// Runs once every slot of the file is restored: the older layouts' conversion (version 1000 or 2000),
// or (version 0) defaults for sections a file named beyond its records. The surface and the callback
// know each other; whichever goes first tells the other.
class Kx1RailSweepSurface::PostLoad : public PostLoadCallback {
 public:
  PostLoad(Kx1RailSweepSurface* surface, int version) : m_surface(surface), m_version(version) {}
  // Covers a callback destroyed before it ran: the surface must not keep a pointer to it. After
  // RunAfterLoad or Forget m_surface is null and nothing is touched.
  ~PostLoad() override {
    if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_surface != nullptr) {
      Kx1RailSweepSurface* surface = m_surface;
      // Both links are cut before the conversion starts. AssignReferenceSlot then sees no pending
      // conversion and refuses a curve in the axis slot again, and the destructor run by the
      // delete below leaves the surface alone.
      surface->m_postLoad = nullptr;
      m_surface = nullptr;
      surface->ConvertOlder(m_version);
    }
    // Must stay last. A forgotten callback reaches it too and has nothing else to do.
    delete this;
  }
  void Forget() { m_surface = nullptr; }
  int Version() const { return m_version; }
  void SetVersion(int version) { m_version = version; }

 private:
  Kx1RailSweepSurface* m_surface;
  int m_version;
};

// --- Construction ------------------------------------------------------------------------------------

Kx1RailSweepSurface::Kx1RailSweepSurface() = default;

Kx1RailSweepSurface::Kx1RailSweepSurface(KxModel* model)
    : KxSurface(model, Kx::Kx1RailSweepSurfaceType), m_parallel(1) {
  // Base() names the KxSurface count explicitly, so this level's own slots are not counted in. The
  // axis goes in through its slot, not straight into m_axis, so that the reference is registered
  // with the host.
  if (KxRay* axis = NewAxis(model, TqGeVector3d(0, 0, 1)))
    ReplaceReferenceAndNotify(Base() + kAxisSlot, axis);
}

// The base constructor has already copied the surface part, so deep 0 makes AssignFrom skip it;
// operator= passes 1 to have it copied.
Kx1RailSweepSurface::Kx1RailSweepSurface(const Kx1RailSweepSurface& other) : KxSurface(other) {
  AssignFrom(other, 0);
}

Kx1RailSweepSurface& Kx1RailSweepSurface::operator=(const Kx1RailSweepSurface& other) {
  if (this != &other) AssignFrom(other, 1);
  return *this;
}

Kx1RailSweepSurface::~Kx1RailSweepSurface() { DetachPostLoad(); }

void Kx1RailSweepSurface::DetachPostLoad() {
  // The callback is not deleted here, because it is still in the load queue. Once forgotten it
  // merely deletes itself when its turn comes.
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

// Leaves out m_postLoad, because a callback knows a single surface, and the build tables, which
// hold nothing between builds.
void Kx1RailSweepSurface::AssignFrom(const Kx1RailSweepSurface& source, int deep) {
  if (deep != 0) KxSurface::AssignFrom(source, deep);
  m_parallel = source.m_parallel;
  m_snap = source.m_snap;
  m_axis = source.m_axis;
  m_upVector = source.m_upVector;
  m_rail = source.m_rail;
  m_sections = source.m_sections;
}

KxRuntimeTypeable* Kx1RailSweepSurface::Copy() const { return new Kx1RailSweepSurface(*this); }

// --- Rail, switches and axis -------------------------------------------------------------------------

bool Kx1RailSweepSurface::Acceptable(KxCurve* c) {
  // A curve that is itself built from this sweep would close a loop in which each needs the
  // other's geometry first.
  return c != nullptr && WouldDependOnItself(c->ObjectId()) == 0;
}

Kx::Status Kx1RailSweepSurface::SetInputRailCurve(KxCurve* c) {
  if (c != nullptr && !Acceptable(c)) return Kx::Failure;
  // The record has to be made while the old rail is still in place; the other setters keep the
  // same order.
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(Base() + kRailSlot, IdOf(c));
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx1RailSweepSurface::SetParallel(int on) {
  HoldForUndo(0, 0);
  m_parallel = on;
  // Only switching on touches the other switch. From parallel 1, SetUpVector(1) leaves 0 and 1;
  // SetUpVector(0) after that leaves both 0, and the build uses kSweepDefault.
  if (on != 0) m_upVector = 0;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx1RailSweepSurface::SetUpVector(int on) {
  HoldForUndo(0, 0);
  m_upVector = on;
  if (on != 0) m_parallel = 0;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx1RailSweepSurface::SetSnapCurves(int on) {
  HoldForUndo(0, 0);
  m_snap = on;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Also null while the axis slot holds an older file's first section, so callers must check for
// null even when m_axis is set.
KxRay* Kx1RailSweepSurface::Axis() const { return dynamic_cast<KxRay*>(m_axis); }

ReferenceTarget* Kx1RailSweepSurface::GetTransformId() const {
  KxRay* axis = Axis();
  return axis != nullptr ? axis->ObjectId() : nullptr;
}

Kx::Status Kx1RailSweepSurface::SetTransform(int t, const SetXFormPacket& packet) {
  KxRay* axis = Axis();
  if (axis == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  // The motion goes into the axis alone; this call moves neither the rail nor the sections.
  axis->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d Kx1RailSweepSurface::GetTransform(int t, Interval& valid) {
  KxRay* axis = Axis();
  // Without an axis valid stays as it came, since the identity does not vary with time.
  return axis != nullptr ? axis->GetTransform(t, valid) : TqGeMatrix3d();
}

// --- The section list --------------------------------------------------------------------------------

Kx::Status Kx1RailSweepSurface::AppendCurve(KxCurve* c) {
  // The list edits reference slots of its owner, so it is given the sweep and the slot number of
  // section 0 along with the curve.
  return Acceptable(c) ? m_sections.HeldAppend(*this, FirstSection(), c) : Kx::Failure;
}

Kx::Status Kx1RailSweepSurface::InsertCurve(KxCurve* c, int index) {
  return Acceptable(c) ? m_sections.HeldInsert(*this, FirstSection(), c, index) : Kx::Failure;
}

Kx::Status Kx1RailSweepSurface::DeleteCurve(int index) { return m_sections.HeldDelete(*this, FirstSection(), index); }

int Kx1RailSweepSurface::GetReverseFlag(int i) const { return m_sections.Reverse(i); }

void Kx1RailSweepSurface::SetReverseFlag(int i, int flag) { m_sections.HeldSetReverse(*this, i, flag); }

double Kx1RailSweepSurface::InputStartParameter(int i) const { return m_sections.Start(i); }

Kx::Status Kx1RailSweepSurface::SetInputStartParameter(int i, double p) { return m_sections.HeldSetStart(*this, i, p); }

Kx::Status Kx1RailSweepSurface::InsertRefineCurve(int t, double param, int& index) {
  return m_sections.InsertRefine(*this, FirstSection(), t, param, index);
}

// --- Kernel section curves ---------------------------------------------------------------------------

Kx::Status Kx1RailSweepSurface::GetSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params) {
  // This interval is dropped, so the caller does not learn how long the curves hold;
  // ComputeSurface asks the list directly to keep it.
  Interval own = InfiniteTimeInterval;
  return m_sections.KernelCurves(t, own, curves, params);
}

Kx::Status Kx1RailSweepSurface::GetSnappedSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params) {
  Interval own = InfiniteTimeInterval;
  ZqCurve* rail = m_rail != nullptr ? m_rail->GetCurve(t, own) : nullptr;
  if (rail == nullptr) return Kx::Failure;
  // The sections' own curves stay in this local table, so that the call adds nothing but copies to
  // curves and the caller can delete what it got.
  Tab<ZqCurve*> sections;
  if (GetSectionCurves(t, sections, params) != Kx::Success) return Kx::Failure;
  return SnapCopies(*rail, sections, curves);
}

Kx::Status Kx1RailSweepSurface::SnapCopies(const ZqCurve& rail, const Tab<ZqCurve*>& sections,
                                           Tab<ZqCurve*>& copies) {
  const int n = sections.Count();
  for (int k = 0; k < n; ++k) {
    // Tells the kernel where on the rail the section belongs: 0 the start, 1 the end, 2 the
    // nearest point. Four sections give 0, 2, 2, 1; a single one counts as the first and gives 0.
    const int location = k == 0 ? 0 : (k == n - 1 ? 1 : 2);
    // Snapping transforms the curve and may reverse it, so it works on a copy: the source belongs
    // to its section and serves other readers as well.
    ZqCurve* copy = ZqCurve::Cast(sections[k]->Copy());
    if (copy == nullptr) return Kx::Failure;
    // Appended before the steps that can fail, so that the caller finds this copy in the table and
    // frees it even after a Failure.
    copies.Append(1, &copy);
    TqGeMatrix3d matrix;
    double railParam = 0.0;
    int flip = 0;
    if (ZqI::OneRailSweepSnapMatrix(&rail, copy, location, matrix, railParam, flip) != ZqI::eOk)
      return Kx::Failure;
    if (copy->Transform(matrix) != ZqI::eOk) return Kx::Failure;
    if (flip != 0 && copy->Reverse() != ZqI::eOk) return Kx::Failure;
  }
  return Kx::Success;
}

// --- Build, corner points and gizmo ------------------------------------------------------------------

ZqSurface* Kx1RailSweepSurface::ComputeSurface(int t, Interval& valid) {
  // The last build is out of date: freed first, so that the new one is made in memory just used.
  TakeLastSurface().reset();
  // Starts infinite so that each read can simply narrow it: the rail, the axis in up-vector mode
  // and the sections.
  Interval own = InfiniteTimeInterval;
  ZqCurve* rail = m_rail != nullptr ? m_rail->GetCurve(t, own) : nullptr;
  TqGeVector3d up(0, 0, 0);
  // The up-vector test comes second and replaces this choice, which settles the case of both
  // switches being set. In the other modes up stays the zero vector.
  int type = m_parallel != 0 ? ZqI::kSweepParallel : ZqI::kSweepDefault;
  if (m_upVector != 0) type = UpVectorFrame(t, own, up);
  // Every section read narrows the interval as the build would, also after one without geometry.
  m_buildCurves.ZeroCount();
  m_buildStarts.ZeroCount();
  const bool read = m_sections.KernelCurves(t, own, m_buildCurves, m_buildStarts) == Kx::Success;
  // Merged before the kernel is called, so that a null result also carries the span for which it
  // holds.
  valid &= own;
  ZqSurface* out = nullptr;
  // A section without geometry makes read false. The partly filled tables are then not used, and
  // the sweep has no surface rather than one that skips a section.
  if (read && rail != nullptr && m_buildCurves.Count() > 0) {
    if (m_snap != 0)
      out = BuildSnapped(*rail, type, up);
    else
      ZqI::Create1RailSweepSurface(rail, m_buildCurves, m_sections.ReverseFlags(), m_buildStarts, type, up,
                                   out);
  }
  // The tables keep their memory for the next build, not pointers into the sections' caches.
  m_buildCurves.ZeroCount();
  m_buildStarts.ZeroCount();
  return out;
}

int Kx1RailSweepSurface::UpVectorFrame(int t, Interval& valid, TqGeVector3d& up) {
  // Reading the ray with the build's interval ties the surface's validity to the axis's own
  // motion.
  if (KxRay* axis = Axis()) up = axis->GetRay(t, valid).direction().normal();
  return ZqI::kSweepUpVector;
}

ZqSurface* Kx1RailSweepSurface::BuildSnapped(const ZqCurve& rail, int type, const TqGeVector3d& up) {
  Tab<ZqCurve*> copies;
  ZqSurface* out = nullptr;
  if (SnapCopies(rail, m_buildCurves, copies) == Kx::Success)
    ZqI::Create1RailSweepSurface(&rail, copies, m_sections.ReverseFlags(), m_buildStarts, type, up, out);
  // Runs on both paths, since SnapCopies leaves the copies made before a failure in the table.
  DeleteAll(copies);
  return out;
}

int Kx1RailSweepSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                         TqGePoint3d& p4) {
  return m_sections.CornerPoints(t, p1, p2, p3, p4);
}

int Kx1RailSweepSurface::HasGizmo() { return m_upVector; }

TqGePoint3d Kx1RailSweepSurface::GetGizmoCenter(int t) {
  Interval own = InfiniteTimeInterval;
  if (ZqCurve* rail = m_rail != nullptr ? m_rail->GetCurve(t, own) : nullptr) {
    double start = 0.0, end = 0.0;
    rail->ParameterRange(start, end);
    TqGePoint3d p;
    // Halfway in parameter, not in length: a range of 0 to 4 is evaluated at 2. If the evaluation
    // fails, control falls through to the axis as if there were no rail.
    if (rail->Evaluate((start + end) * 0.5, p) == ZqI::eOk) return p;
  }
  KxRay* axis = Axis();
  return axis != nullptr ? axis->GetRay(t, own).pointOnLine() : TqGePoint3d(0, 0, 0);
}

PolyShape* Kx1RailSweepSurface::GetGizmoPolyShape(int t, double size) {
  static PolyShape shape;
  Interval own = InfiniteTimeInterval;
  KxRay* axis = Axis();
  // +Z stands in without an axis, so a line can be drawn even then.
  const TqGeVector3d direction =
      axis != nullptr ? axis->GetRay(t, own).direction().normal() : TqGeVector3d(0, 0, 1);
  // The half length runs to each side of the centre: size 10 gives 4 either way, 8 in all.
  return KxAxisGizmoShape(GetGizmoCenter(t), direction, kGizmoHalfLength * size, shape);
}

// --- Model protocol ----------------------------------------------------------------------------------

KxObjectIdSet Kx1RailSweepSurface::InputCurveSet() {
  KxObjectIdSet set(0, 19);
  if (m_rail != nullptr) set.Add(m_rail->ObjectId());
  m_sections.AddIds(set, false);
  return set;
}

// Goes further than InputCurveSet: after its own id the rail adds whatever it reports for the same
// question.
Kx::Status Kx1RailSweepSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_rail != nullptr) {
    set.Add(m_rail->ObjectId());
    m_rail->AppendTransformAlsoIdSet(set);
  }
  m_sections.AddIds(set, true);
  return Kx::Success;
}

void Kx1RailSweepSurface::DependentBeingDeleted(int, ReferenceTarget* parent) {
  KxModel* model = Model();
  // Without a model, or for a parent that is not a curve, gone is null and the deletion does not
  // concern this sweep.
  KxCurve* gone = KxCurve::Cast(model != nullptr ? model->GetObject(parent) : nullptr);
  if (gone == nullptr) return;
  const bool rail = gone == m_rail;
  const bool section = m_sections.Holds(gone);
  if (!rail && !section) return;  // not one of the inputs
  // One section builds: only a sweep left without any deletes itself.
  int remaining = 0;
  // Counts entries, not distinct curves. With sections A, A, B and A deleted, 1 remains and the
  // sweep lives on; with A, A none remains. A sweep that had no sections also ends here when its
  // rail is deleted.
  for (int k = 0; k < m_sections.Count(); ++k) remaining += m_sections.Get(k) != gone ? 1 : 0;
  if (remaining == 0) {
    // Nothing of this object may be used after the call, hence the immediate return.
    model->DeleteObject(ObjectId(), nullptr);
    return;
  }
  HoldForUndo(0, 0);
  // A deleted rail no longer shapes the sweep: it builds nothing until a rail is set again.
  if (rail) ReplaceReferenceAndNotify(Base() + kRailSlot, nullptr);
  // Tested apart from the rail, because one curve can be rail and section at once and must then
  // leave both places.
  if (section) m_sections.Drop(*this, FirstSection(), gone);
  InvalidateForEdit(Kx::EditGeometry);
}

KxUIObject* Kx1RailSweepSurface::UIObject(int which) {
  if (which == 0 || which == 42) return CachedUIObject<KxUI1RailSweepSurface>(this);
  return KxSurface::UIObject(which);
}

// --- References --------------------------------------------------------------------------------------

int Kx1RailSweepSurface::ReferenceSlotCount() { return FirstSection() + m_sections.Count(); }

// Slots are numbered from the surface level's count: with 3 slots there, 3 is the rail, 4 the
// axis, 5 section 0 and 6 section 1. AssignReferenceSlot must split them the same way.
ReferenceTarget* Kx1RailSweepSurface::ReferenceSlotTarget(int i) {
  const int base = Base();
  if (i < base) return KxSurface::ReferenceSlotTarget(i);
  if (i == base + kRailSlot) return IdOf(m_rail);
  if (i == base + kAxisSlot) return m_axis;
  return IdOf(m_sections.Get(i - base - kFirstSectionSlot));
}

void Kx1RailSweepSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int base = Base();
  if (i < base) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  // Worked out before the axis branch, which must recognise a curve while a conversion is pending.
  KxCurve* c = CurveOf(target);
  if (i == base + kAxisSlot) {
    // An older file's first section stands here until its conversion moves it on.
    const bool converting = m_postLoad != nullptr && m_postLoad->Version() != 0;
    if (target == nullptr || dynamic_cast<KxRay*>(target) != nullptr || (converting && c != nullptr))
      m_axis = target;
    return;
  }
  if (target != nullptr && c == nullptr) return;  // not a curve: refused
  if (i == base + kRailSlot) {
    // For a null target c is null too, so this also clears the rail.
    m_rail = c;
  } else {
    m_sections.AssignSlot(i - base - kFirstSectionSlot, c);
  }
}

// --- Class identity ----------------------------------------------------------------------------------

HostClassId Kx1RailSweepSurface::ClassID() { return KxClassIdOf(Kx::Kx1RailSweepSurfaceType); }
WStr Kx1RailSweepSurface::ClassName() { return WStr(L"Kx1RailSweepSurface"); }
uint32_t Kx1RailSweepSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks, the older layouts' conversion and snapshots ---------------------------------------------

void Kx1RailSweepSurface::ConvertOlder(int version) {
  m_sections.Pad();
  if (version == 0) return;
  HoldForUndo(0, 0);
  // The older layouts store no up-vector switch and ReadBody left it 0, so it is derived from
  // parallel here.
  if (m_parallel != 0) {
    m_upVector = 0;
  } else {
    m_upVector = 1;
    m_parallel = 0;
  }
  m_snap = 0;
  InvalidateForEdit(Kx::EditGeometry);
  // The file's sections followed the rail directly: section 0 stood in the axis slot and section k + 1
  // in section slot k. Moved up from the last down, so that none is overwritten before it moved.
  const int base = Base();
  for (int k = m_sections.Count() - 1; k >= 0; --k) {
    // With three sections the file filled axis slot, section slot 0 and section slot 1. k = 2
    // copies slot 1 to 2, k = 1 copies slot 0 to 1, and k = 0 copies the axis slot to 0. The axis
    // slot still names the first section afterwards, until the new ray replaces it.
    ReplaceReference(base + kFirstSectionSlot + k, ReferenceSlotTarget(base + kAxisSlot + k), TRUE);
  }
  if (KxRay* axis = NewAxis(Model(), TqGeVector3d(0, 1, 0)))
    ReplaceReferenceAndNotify(base + kAxisSlot, axis);
  // Whatever the axis slot held that was not a section's (a damaged file) does not stay there.
  if (Axis() == nullptr) ReplaceReference(base + kAxisSlot, nullptr, TRUE);
}

// The field order is shared with ReadBody and serves both the file chunk and the undo snapshot, so
// a change here affects both.
IOResult Kx1RailSweepSurface::WriteBody(ISave* isave) const {
  const int32_t n = m_sections.AttributeCount();
  const IOResult result = KxWriteRaws(isave, m_parallel, m_upVector, m_snap, n);
  return result != IOResultOk ? result : m_sections.WriteRecords(isave);
}

IOResult Kx1RailSweepSurface::ReadBody(ILoad* iload, unsigned short id, bool keepCurves) {
  // Everything is read into locals and stored only after the last read succeeded, so a failure
  // halfway leaves the sweep as it was.
  int32_t parallel = 0, upVector = 0, snap = 0, n = 0;
  if (KxReadInt32(iload, parallel) != IOResultOk) return IOResultError;
  // The two older layouts go from parallel straight to the count; their up-vector and snap stay 0.
  if (id == kKx1RailSweepChunk && KxReadRaws(iload, upVector, snap) != IOResultOk) return IOResultError;
  if (KxReadInt32(iload, n) != IOResultOk) return IOResultError;
  Tab<int32_t> reverse;
  Tab<double> start;
  // The flag says whether the records hold start parameters. The 1000 layout has none: two
  // sections are stored there as parallel, 2, reverse, reverse.
  if (KxSweepSections::ReadRecords(iload, n, id != kKx1RailSweepOldestChunk, reverse, start) != IOResultOk)
    return IOResultError;
  m_parallel = parallel;
  m_upVector = upVector;
  m_snap = snap;
  m_sections.TakeLoaded(reverse, start, keepCurves);
  return IOResultOk;
}

IOResult Kx1RailSweepSurface::Save(ISave* isave) {
  IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKx1RailSweepChunk);
  result = WriteBody(isave);
  // The chunk is closed even when the body failed, and the body's result is what gets returned.
  isave->FinishChunk();
  return result;
}

IOResult Kx1RailSweepSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  const bool known =
      id == kKx1RailSweepChunk || id == kKx1RailSweepOlderChunk || id == kKx1RailSweepOldestChunk;
  if (known) result = ReadBody(iload, id, false);
  // The chunk is left before a read error is returned, so that the stream does not stay inside it.
  // The read error takes precedence over one from leaving.
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;
  if (known) ClearCaches();
  // Also without a sweep chunk: slots may still name sections, which then need their attributes.
  const int version = known && id != kKx1RailSweepChunk ? id : 0;
  if (m_postLoad == nullptr) {
    m_postLoad = new (std::nothrow) PostLoad(this, version);
    if (m_postLoad == nullptr) return IOResultError;
    // From here on the callback sees to its own deletion; m_postLoad is a plain link, cut by
    // whichever side goes first.
    iload->QueuePostLoadCallback(m_postLoad);
  } else if (version != 0) {
    // Reached when a callback is already waiting. A zero is not passed on, so that it cannot
    // cancel a conversion already asked for.
    m_postLoad->SetVersion(version);
  }
  return IOResultOk;
}

IOResult Kx1RailSweepSurface::SaveState(ISave* isave, BOOL callBase) {
  if (!callBase) return IOResultOk;
  const IOResult result = KxSurface::SaveState(isave, callBase);
  if (result != IOResultOk) return result;
  // Written without a chunk around it, so LoadState has to read exactly the same fields in the
  // same order.
  return WriteBody(isave);
}

IOResult Kx1RailSweepSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (!callBase) return IOResultOk;
  const IOResult result = KxSurface::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  // The section entries are the host's reference records' to restore; the list only takes the count.
  return ReadBody(iload, kKx1RailSweepChunk, true);
}
