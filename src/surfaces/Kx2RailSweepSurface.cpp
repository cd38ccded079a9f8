// Kx2RailSweepSurface: construction and copies, rails and switches, the section list with its
// attributes, the kernel section curves (snapped or not), the build, corner points, parent deletion,
// the refining section, references, chunks with the older layouts, the undo snapshot and the class
// registration.
#include "surfaces/Kx2RailSweepSurface.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxListReferences.h"
#include "ui/KxUI2RailSweepSurface.h"

namespace {

// Builds a surface by sweeping a list of section curves between two rails. Setters check their
// input where it can be refused, record undo, change a rail slot, a switch or the section list,
// and then invalidate the geometry. ComputeSurface reads rails and sections at a time, narrows the
// validity interval, picks the sections' own kernel curves or snapped copies, and hands them to
// the kernel. Curves live in reference slots while section attributes live in the chunk, so a
// callback after loading brings the two lists into step.
ReferenceTarget* MakeLoading2RailSweep() { return new Kx2RailSweepSurface(); }

struct TwoRailSweepRegistration {
  TwoRailSweepRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::Kx2RailSweepSurfaceType), kKxSuperClassId,
                            &MakeLoading2RailSweep);
  }
};
// Constructing this object during static initialisation registers the class, so no explicit call
// is needed before a file can create one.
const TwoRailSweepRegistration g_twoRailSweepRegistration;

// The cast goes sideways from the host's base to the runtime type base, and KxCurve::Cast then
// checks the type. Null and objects of another type both give null, so a caller that must tell
// them apart has to test target itself.
KxCurve* CurveOf(ReferenceTarget* target) {
  return target != nullptr ? KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target)) : nullptr;
}

ReferenceTarget* IdOf(KxCurve* c) { return c != nullptr ? c->ObjectId() : nullptr; }

// For tables whose curves the caller owns, as the snapped copies are. Curves from GetSectionCurves
// belong to their KxCurve and must not be passed here.
void DeleteAll(Tab<ZqCurve*>& copies) {
  for (int k = 0; k < copies.Count(); ++k) delete copies[k];
  copies.ZeroCount();
}

}  // namespace

// Gives sections that a file's slots name beyond its records their defaults once every slot is back.
class Kx2RailSweepSurface::PostLoad : public PostLoadCallback {
 public:
  explicit PostLoad(Kx2RailSweepSurface* surface) : m_surface(surface) {}
  // Covers a callback destroyed before it ran: the surface's pointer back to it is cleared, so
  // DetachPostLoad cannot reach a dead object.
  ~PostLoad() override {
    if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_surface != nullptr) {
      Kx2RailSweepSurface* surface = m_surface;
      // Both links are cut before the object deletes itself, which leaves the destructor nothing
      // to clear. A later Load then finds m_postLoad null and queues a fresh callback.
      surface->m_postLoad = nullptr;
      m_surface = nullptr;
      surface->m_sections.Pad();
    }
    delete this;
  }
  // Called when the surface goes first. The callback stays with the host's queue, and when it runs
  // it just deletes itself.
  void Forget() { m_surface = nullptr; }

 private:
  Kx2RailSweepSurface* m_surface;
};

// --- Construction ------------------------------------------------------------------------------------

Kx2RailSweepSurface::Kx2RailSweepSurface() = default;

Kx2RailSweepSurface::Kx2RailSweepSurface(KxModel* model) : KxSurface(model, Kx::Kx2RailSweepSurfaceType) {}

// Passes deep 0 because the KxSurface copy constructor has already copied the surface part.
// AssignFrom then adds the fields of this class alone.
Kx2RailSweepSurface::Kx2RailSweepSurface(const Kx2RailSweepSurface& other) : KxSurface(other) {
  AssignFrom(other, 0);
}

Kx2RailSweepSurface& Kx2RailSweepSurface::operator=(const Kx2RailSweepSurface& other) {
  if (this != &other) AssignFrom(other, 1);
  return *this;
}

Kx2RailSweepSurface::~Kx2RailSweepSurface() { DetachPostLoad(); }

// The callback is told to forget the surface rather than deleted, since the host still holds the
// queued pointer and will run it.
void Kx2RailSweepSurface::DetachPostLoad() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

// Rails and sections are copied as plain pointers, without going through the reference slots.
// m_postLoad is left out on purpose of its link: a pending callback points back at one surface, so
// a second surface must not share it.
void Kx2RailSweepSurface::AssignFrom(const Kx2RailSweepSurface& source, int deep) {
  if (deep != 0) KxSurface::AssignFrom(source, deep);
  m_parallel = source.m_parallel;
  m_scale = source.m_scale;
  m_snap = source.m_snap;
  m_rail1 = source.m_rail1;
  m_rail2 = source.m_rail2;
  m_sections = source.m_sections;
}

KxRuntimeTypeable* Kx2RailSweepSurface::Copy() const { return new Kx2RailSweepSurface(*this); }

// --- Rails and switches ------------------------------------------------------------------------------

bool Kx2RailSweepSurface::Acceptable(KxCurve* c) {
  return c != nullptr && WouldDependOnItself(c->ObjectId()) == 0;
}

KxCurve* Kx2RailSweepSurface::InputRailCurve(int which) const {
  if (which == 0) return m_rail1;
  if (which == 1) return m_rail2;
  return nullptr;
}

// Both checks come before HoldForUndo, so a refused call leaves no undo record. Null skips
// Acceptable, which would refuse it, because null is how a rail is cleared.
Kx::Status Kx2RailSweepSurface::SetInputRailCurve(int which, KxCurve* c) {
  if (which != 0 && which != 1) return Kx::Failure;
  if (c != nullptr && !Acceptable(c)) return Kx::Failure;
  HoldForUndo(0, 0);
  // The member is not stored here. The change goes through the reference slot, and
  // AssignReferenceSlot is what sets m_rail1 or m_rail2. Writing the member directly would leave
  // the host's references out of step.
  ReplaceReferenceAndNotify(Base() + (which == 0 ? kRail1Slot : kRail2Slot), IdOf(c));
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::SetParallel(int on) {
  // Recorded before the store, so the snapshot holds the old value. The other two switches follow
  // the same order.
  HoldForUndo(0, 0);
  m_parallel = on;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::SetScale(int on) {
  HoldForUndo(0, 0);
  m_scale = on;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::SetSnapCurves(int on) {
  HoldForUndo(0, 0);
  m_snap = on;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- The section list --------------------------------------------------------------------------------

KxCurve* Kx2RailSweepSurface::GetCurve(int i) const { return m_sections.Get(i); }

// The list gets the number of its first slot because it does not know what lies before it. With a
// base of 3, the rails take slots 3 and 4, and section 0 takes slot 5.
Kx::Status Kx2RailSweepSurface::AppendCurve(KxCurve* c) {
  return Acceptable(c) ? m_sections.HeldAppend(*this, FirstSection(), c) : Kx::Failure;
}

Kx::Status Kx2RailSweepSurface::InsertCurve(KxCurve* c, int index) {
  return Acceptable(c) ? m_sections.HeldInsert(*this, FirstSection(), c, index) : Kx::Failure;
}

Kx::Status Kx2RailSweepSurface::DeleteCurve(int index) { return m_sections.HeldDelete(*this, FirstSection(), index); }

int Kx2RailSweepSurface::GetReverseFlag(int i) const { return m_sections.Reverse(i); }

void Kx2RailSweepSurface::SetReverseFlag(int i, int flag) { m_sections.HeldSetReverse(*this, i, flag); }

double Kx2RailSweepSurface::InputStartParameter(int i) const { return m_sections.Start(i); }

Kx::Status Kx2RailSweepSurface::SetInputStartParameter(int i, double p) { return m_sections.HeldSetStart(*this, i, p); }

Kx::Status Kx2RailSweepSurface::InsertRefineCurve(int t, double param, int& index) {
  return m_sections.InsertRefine(*this, FirstSection(), t, param, index);
}

// --- Kernel section curves ---------------------------------------------------------------------------

Kx::Status Kx2RailSweepSurface::GetSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params) {
  // A scratch interval: this call has no way to report validity, so ComputeSurface reads the
  // sections itself to narrow its own.
  Interval own = InfiniteTimeInterval;
  return m_sections.KernelCurves(t, own, curves, params);
}

Kx::Status Kx2RailSweepSurface::GetSnappedSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params) {
  Interval own = InfiniteTimeInterval;
  ZqCurve* rail1 = m_rail1 != nullptr ? m_rail1->GetCurve(t, own) : nullptr;
  ZqCurve* rail2 = m_rail2 != nullptr ? m_rail2->GetCurve(t, own) : nullptr;
  if (rail1 == nullptr || rail2 == nullptr) return Kx::Failure;
  // Borrowed curves stay in this local table and the output gets copies alone. The caller can
  // therefore delete all that this call appended without touching a section's own curve.
  Tab<ZqCurve*> sections;
  if (GetSectionCurves(t, sections, params) != Kx::Success) return Kx::Failure;
  const int n = sections.Count();
  for (int k = 0; k < n; ++k) {
    // Tells the kernel where the section stands: 0 for the first, 1 for the last, 2 in between.
    // Four sections give 0, 2, 2, 1, and two give 0, 1. A single section is both first and last,
    // and the first test wins, giving 0.
    const int location = k == 0 ? 0 : (k == n - 1 ? 1 : 2);
    ZqCurve* copy = ZqCurve::Cast(sections[k]->Copy());
    if (copy == nullptr) return Kx::Failure;
    // Appended before the steps that can fail, so that on an early return the copy is already in
    // the caller's table and can be freed there.
    curves.Append(1, &copy);
    TqGeMatrix3d matrix;
    double param1 = 0.0, param2 = 0.0;
    int flip = 0;
    if (ZqI::TwoRailSweepSnapMatrix(rail1, rail2, copy, location, matrix, param1, param2, flip) != ZqI::eOk)
      return Kx::Failure;
    if (copy->Transform(matrix) != ZqI::eOk) return Kx::Failure;
    if (flip != 0 && copy->Reverse() != ZqI::eOk) return Kx::Failure;
  }
  return Kx::Success;
}

// --- Build and corner points -------------------------------------------------------------------------

ZqSurface* Kx2RailSweepSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqCurve* rail1 = m_rail1 != nullptr ? m_rail1->GetCurve(t, own) : nullptr;
  // Rail 2 is not read when rail 1 has no geometry, since the result is null either way and own
  // then depends on less.
  ZqCurve* rail2 = rail1 != nullptr && m_rail2 != nullptr ? m_rail2->GetCurve(t, own) : nullptr;
  // Every section read narrows the interval as the build would.
  for (int k = 0; k < m_sections.Count(); ++k) {
    if (KxCurve* c = m_sections.Get(k)) c->GetCurve(t, own);
  }
  // Done before the null return, so a failed build is also limited to the time its inputs hold.
  // Without this, a null could be kept past the moment a rail gains geometry.
  valid &= own;
  if (rail1 == nullptr || rail2 == nullptr || m_sections.Count() == 0) return nullptr;
  Tab<ZqCurve*> curves;
  Tab<double> params;
  const bool snapped = m_snap != 0;
  const Kx::Status got =
      snapped ? GetSnappedSectionCurves(t, curves, params) : GetSectionCurves(t, curves, params);
  ZqSurface* out = nullptr;
  // Any failure while gathering curves skips the kernel call and leaves out null, yet still
  // reaches the clean-up below.
  if (got == Kx::Success)
    ZqI::Create2RailSweepSurface(rail1, rail2, 0, curves, m_sections.ReverseFlags(), params, m_parallel,
                                 m_scale, out);
  // Snapped curves are copies owned here and are deleted after success and failure alike.
  // Unsnapped ones still belong to their sections and are left alone.
  if (snapped) DeleteAll(curves);
  return out;
}

int Kx2RailSweepSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                         TqGePoint3d& p4) {
  return m_sections.CornerPoints(t, p1, p2, p3, p4);
}

// --- Model protocol ----------------------------------------------------------------------------------

KxObjectIdSet Kx2RailSweepSurface::InputCurveSet() {
  KxObjectIdSet set(0, 19);
  if (m_rail1 != nullptr) set.Add(m_rail1->ObjectId());
  if (m_rail2 != nullptr) set.Add(m_rail2->ObjectId());
  m_sections.AddIds(set, false);
  return set;
}

Kx::Status Kx2RailSweepSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  // Adds the curve itself and then lets it add what it depends on in turn, skipping a rail that is
  // not set.
  auto add = [&](KxCurve* c) {
    if (c == nullptr) return;
    set.Add(c->ObjectId());
    c->AppendTransformAlsoIdSet(set);
  };
  add(m_rail1);
  add(m_rail2);
  m_sections.AddIds(set, true);
  return Kx::Success;
}

void Kx2RailSweepSurface::DependentBeingDeleted(int, ReferenceTarget* parent) {
  KxModel* model = Model();
  // Without a model the lookup gives null and the method returns, so model is known to be set
  // further down.
  KxCurve* gone = KxCurve::Cast(model != nullptr ? model->GetObject(parent) : nullptr);
  if (gone == nullptr) return;
  const bool rail = gone == m_rail1 || gone == m_rail2;
  const bool section = m_sections.Holds(gone);
  if (!rail && !section) return;  // not one of the inputs
  // One section builds: only a sweep left without any deletes itself.
  int remaining = 0;
  // Counts entries that would survive, not distinct curves. For A, B, A with A deleted, one
  // remains and the sweep stays. For A, A none remains and it deletes itself. A sweep that had no
  // sections also counts 0, so losing a rail deletes it.
  for (int k = 0; k < m_sections.Count(); ++k) remaining += m_sections.Get(k) != gone ? 1 : 0;
  if (remaining == 0) {
    model->DeleteObject(ObjectId(), nullptr);
    return;
  }
  HoldForUndo(0, 0);
  // A deleted rail no longer shapes the sweep: it builds nothing until a rail is set again.
  if (gone == m_rail1) ReplaceReferenceAndNotify(Base() + kRail1Slot, nullptr);
  // Not an else branch: one curve may serve as both rails, and as a section too, and each use has
  // to be released.
  if (gone == m_rail2) ReplaceReferenceAndNotify(Base() + kRail2Slot, nullptr);
  if (section) m_sections.Drop(*this, FirstSection(), gone);
  InvalidateForEdit(Kx::EditGeometry);
}

KxUIObject* Kx2RailSweepSurface::UIObject(int which) {
  if (which == 0 || which == 42) return CachedUIObject<KxUI2RailSweepSurface>(this);
  return KxSurface::UIObject(which);
}

// --- References --------------------------------------------------------------------------------------

int Kx2RailSweepSurface::ReferenceSlotCount() { return Base() + kFirstSectionSlot + m_sections.Count(); }

// Mirrors AssignReferenceSlot, and the two must keep the same slot order. A section index outside
// the list gives null through GetCurve.
ReferenceTarget* Kx2RailSweepSurface::ReferenceSlotTarget(int i) {
  const int base = Base();
  if (i < base) return KxSurface::ReferenceSlotTarget(i);
  if (i == base + kRail1Slot) return IdOf(m_rail1);
  if (i == base + kRail2Slot) return IdOf(m_rail2);
  return IdOf(GetCurve(i - base - kFirstSectionSlot));
}

void Kx2RailSweepSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int base = Base();
  if (i < base) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  KxCurve* c = CurveOf(target);
  // A refused target leaves the slot as it was, while a null target goes on and clears it.
  if (target != nullptr && c == nullptr) return;  // not a curve: refused
  if (i == base + kRail1Slot) {
    m_rail1 = c;
  } else if (i == base + kRail2Slot) {
    m_rail2 = c;
  } else {
    m_sections.AssignSlot(i - base - kFirstSectionSlot, c);
  }
}

// --- Class identity ----------------------------------------------------------------------------------

HostClassId Kx2RailSweepSurface::ClassID() { return KxClassIdOf(Kx::Kx2RailSweepSurfaceType); }
WStr Kx2RailSweepSurface::ClassName() { return WStr(L"Kx2RailSweepSurface"); }
uint32_t Kx2RailSweepSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshots ----------------------------------------------------------------------------

IOResult Kx2RailSweepSurface::WriteBody(ISave* isave) const {
  // Counts attribute records, not sections. The two can differ after slots have grown the list and
  // before the attributes are padded, and WriteRecords needs the number of records it will write.
  const int32_t n = m_sections.AttributeCount();
  const IOResult result = KxWriteRaws(isave, m_parallel, m_scale, m_snap, n);
  return result != IOResultOk ? result : m_sections.WriteRecords(isave);
}

IOResult Kx2RailSweepSurface::ReadBody(ILoad* iload, unsigned short id, bool keepCurves) {
  // All values are read into locals and stored after the last read succeeds, so a damaged body
  // leaves the surface unchanged. The initial values also serve layouts that lack a field.
  int32_t parallel = 0, scale = 1, snap = 0, n = 0;
  if (KxReadRaws(iload, parallel, scale) != IOResultOk) return IOResultError;
  // Snap exists in the newest layout alone, so chunk 2000 or 1000 leaves it 0. The start
  // parameters below are read for 3000 and 2000 but not for 1000.
  if (id == kKx2RailSweepChunk && KxReadRaw(iload, snap) != IOResultOk) return IOResultError;
  if (KxReadInt32(iload, n) != IOResultOk) return IOResultError;
  Tab<int32_t> reverse;
  Tab<double> start;
  if (KxSweepSections::ReadRecords(iload, n, id != kKx2RailSweepOldestChunk, reverse, start) != IOResultOk)
    return IOResultError;
  m_parallel = parallel;
  m_scale = scale;
  m_snap = snap;
  m_sections.TakeLoaded(reverse, start, keepCurves);
  return IOResultOk;
}

IOResult Kx2RailSweepSurface::Save(ISave* isave) {
  IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKx2RailSweepChunk);
  result = WriteBody(isave);
  isave->FinishChunk();
  return result;
}

IOResult Kx2RailSweepSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  const bool known =
      id == kKx2RailSweepChunk || id == kKx2RailSweepOlderChunk || id == kKx2RailSweepOldestChunk;
  if (known) result = ReadBody(iload, id, false);
  // Leaves the chunk even after a failed read, so the stream stays balanced. The read error is
  // reported ahead of one from leaving.
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;
  if (known) ClearCaches();
  // Also without a sweep chunk: slots may still name sections, which then need their attributes.
  if (m_postLoad == nullptr) {
    m_postLoad = new (std::nothrow) PostLoad(this);
    if (m_postLoad == nullptr) return IOResultError;
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

IOResult Kx2RailSweepSurface::SaveState(ISave* isave, BOOL callBase) {
  // LoadState returns on the same condition. Both sides must agree, or the snapshot would be read
  // out of step.
  if (!callBase) return IOResultOk;
  const IOResult result = KxSurface::SaveState(isave, callBase);
  if (result != IOResultOk) return result;
  return WriteBody(isave);
}

IOResult Kx2RailSweepSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (!callBase) return IOResultOk;
  const IOResult result = KxSurface::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  // The section entries are the host's reference records' to restore; the list only takes the count.
  return ReadBody(iload, kKx2RailSweepChunk, true);
}
