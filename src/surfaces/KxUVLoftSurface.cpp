// KxUVLoftSurface: construction and copies, the two curve lists with their reference release and
// restore, the build, corner points, parent deletion, the refining curves, references, chunks, the
// undo snapshot and the class registration.
#include "surfaces/KxUVLoftSurface.h"

#include <memory>
#include <new>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqILofts.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxListReferences.h"
#include "ui/KxUIUVLoftSurface.h"

namespace {

// The default constructor leaves the surface without a model and without curves; Load then sizes
// the lists and the reference slots fill in the ids.
ReferenceTarget* MakeLoadingUVLoft() { return new KxUVLoftSurface(); }

// The work is in the constructor, so that defining one object of this type at namespace scope
// enters the class id and its factory in the registry during static initialization, before any
// load can ask for the class.
struct UVLoftRegistration {
  UVLoftRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxUVLoftSurfaceType), kKxSuperClassId, &MakeLoadingUVLoft);
  }
};
const UVLoftRegistration g_uvLoftRegistration;

// Narrows a host target to a curve by way of the runtime-typed base. A null target gives null, so
// callers that accept an empty entry must test for null themselves, as AssignReferenceSlot does.
KxCurve* CurveOf(ReferenceTarget* target) {
  return target != nullptr ? KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target)) : nullptr;
}

// Maps a fraction of the curve's own parameter range to a point: with a range of 2 to 6, a
// fraction of 0.5 evaluates at 4. Returns false when the kernel cannot evaluate there.
bool PointAt(const ZqCurve& curve, double fraction, TqGePoint3d& p) {
  double start = 0.0, end = 0.0;
  curve.ParameterRange(start, end);
  return curve.Evaluate(start + (end - start) * fraction, p) == ZqI::eOk;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

KxUVLoftSurface::KxUVLoftSurface() = default;

KxUVLoftSurface::KxUVLoftSurface(KxModel* model) : KxSurface(model, Kx::KxUVLoftSurfaceType) {}

// Copies the lists of ids only; no reference is taken here for the curves they name.
KxUVLoftSurface::KxUVLoftSurface(const KxUVLoftSurface& other) : KxSurface(other), m_lists(other.m_lists) {}

KxUVLoftSurface& KxUVLoftSurface::operator=(const KxUVLoftSurface& other) {
  if (this == &other) return *this;
  KxSurface::AssignFrom(other, 1);
  m_lists = other.m_lists;
  return *this;
}

KxUVLoftSurface::~KxUVLoftSurface() = default;

KxRuntimeTypeable* KxUVLoftSurface::Copy() const { return new KxUVLoftSurface(*this); }

// --- The curve lists ---------------------------------------------------------------------------------

bool KxUVLoftSurface::Acceptable(KxCurve* c) {
  return c != nullptr && WouldDependOnItself(c->ObjectId()) == 0;
}

// Release and restore bracket every edit of the lists. Host references go by slot index, and an
// insertion or removal shifts the slots of later entries, so references held across the edit would
// no longer match the ids at their indices.
void KxUVLoftSurface::ReleaseCurveReferences() { KxReleaseListReferences(*this, m_lists, Base()); }

void KxUVLoftSurface::RestoreCurveReferences() { KxRestoreListReferences(*this, m_lists, Base()); }

// All checks come before the undo record, so a refused call changes nothing. The index may equal
// the count, which appends: with three curves, 0 to 3 are accepted. The order after that matters:
// undo record of the old lists, release, edit, restore, and invalidation last, once lists and
// references agree again.
Kx::Status KxUVLoftSurface::InsertInto(int list, KxCurve* c, int index) {
  if (!Acceptable(c) || index < 0 || index > m_lists.ElementCount(list)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReleaseCurveReferences();
  m_lists.Insert(list, index, c->ObjectId());
  RestoreCurveReferences();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Same sequence as InsertInto, but the index must name an existing entry: with three curves, 0 to
// 2. No minimum is enforced; a list left with fewer than two curves makes ComputeSurface return
// null.
Kx::Status KxUVLoftSurface::DeleteFrom(int list, int index) {
  if (index < 0 || index >= m_lists.ElementCount(list)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReleaseCurveReferences();
  m_lists.Remove(list, index);
  RestoreCurveReferences();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxUVLoftSurface::AppendUCurve(KxCurve* c) { return InsertInto(kUList, c, UCurveCount()); }
Kx::Status KxUVLoftSurface::AppendVCurve(KxCurve* c) { return InsertInto(kVList, c, VCurveCount()); }
Kx::Status KxUVLoftSurface::InsertUCurve(KxCurve* c, int index) { return InsertInto(kUList, c, index); }
Kx::Status KxUVLoftSurface::InsertVCurve(KxCurve* c, int index) { return InsertInto(kVList, c, index); }
Kx::Status KxUVLoftSurface::DeleteUCurve(int index) { return DeleteFrom(kUList, index); }
Kx::Status KxUVLoftSurface::DeleteVCurve(int index) { return DeleteFrom(kVList, index); }

// Resolves entry i of one list to a curve. With a model the id is looked up there; without one the
// id itself is cast. Null covers an index outside the list, an empty entry and an id that does not
// resolve to a curve, so callers need only one test.
KxCurve* KxUVLoftSurface::CurveAt(int list, int i) {
  if (i < 0 || i >= m_lists.ElementCount(list)) return nullptr;
  ReferenceTarget* id = nullptr;
  if (m_lists.Get(list, i, id) != Kx::Success || id == nullptr) return nullptr;
  KxModel* model = Model();
  if (model != nullptr) return KxCurve::Cast(model->GetObject(id));
  return CurveOf(id);
}

KxCurve* KxUVLoftSurface::GetUCurve(int i) { return CurveAt(kUList, i); }
KxCurve* KxUVLoftSurface::GetVCurve(int i) { return CurveAt(kVList, i); }

// Asks the kernel for the curve the present surface has at param, then inserts it as a new
// section. Everything that can be refused by the kernel is done before the first edit, and index
// is written only on success.
Kx::Status KxUVLoftSurface::InsertRefine(int list, int t, double param, int& index) {
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* surface = GetSurface(t, scratch);
  if (surface == nullptr) return Kx::Failure;
  Tab<ZqCurve*> curves;
  for (int k = 0; k < m_lists.ElementCount(list); ++k) {
    KxCurve* c = CurveAt(list, k);
    ZqCurve* g = c != nullptr ? c->GetCurve(t, scratch) : nullptr;
    // One curve without geometry stops the refinement rather than being skipped. That keeps
    // positions in curves equal to positions in the list, so the kernel's answer can be used as a
    // list index directly.
    if (g == nullptr) return Kx::Failure;
    curves.Append(1, &g);
  }
  if (curves.Count() < 2) return Kx::Failure;
  ZqCurve* made = nullptr;
  int at = 0;
  const ZqI::ParamDir dir = list == kUList ? ZqI::kParamU : ZqI::kParamV;
  if (ZqI::GenerateAdditionalLoftSurfaceCurve(param, surface, curves, made, at, dir) != ZqI::eOk ||
      made == nullptr)
    return Kx::Failure;
  // Takes ownership of the kernel's curve at once, so it is freed on every way out; the new model
  // curve is built from it by reference below.
  std::unique_ptr<ZqCurve> generated(made);
  // Brings the position into the range InsertInto accepts. With three sections, 5 becomes 3
  // (append) and -1 becomes 0.
  if (at < 0) at = 0;
  if (at > curves.Count()) at = curves.Count();

  HoldForUndo(0, 0);
  auto* cv = new KxWholeCVCurve(Model(), *generated);
  if (cv == nullptr || InsertInto(list, cv, at) != Kx::Success) return Kx::Failure;
  InvalidateForEdit(Kx::EditGeometry);
  index = at;
  return Kx::Success;
}

Kx::Status KxUVLoftSurface::InsertRefineUCurve(int t, double param, int& index) {
  return InsertRefine(kUList, t, param, index);
}

Kx::Status KxUVLoftSurface::InsertRefineVCurve(int t, double param, int& index) {
  return InsertRefine(kVList, t, param, index);
}

// --- Build and corner points -------------------------------------------------------------------------

ZqSurface* KxUVLoftSurface::ComputeSurface(int t, Interval& valid) {
  // Collects the validity of the curves separately and merges it into valid once, after the loop.
  Interval own = InfiniteTimeInterval;
  Tab<ZqCurve*> families[2];
  bool complete = true;
  // The list constants also index families, so U must be gathered before V and both must stay
  // within its two entries. The first curve without geometry ends both loops.
  for (int list = kUList; list <= kVList && complete; ++list) {
    for (int k = 0; k < m_lists.ElementCount(list); ++k) {
      KxCurve* c = CurveAt(list, k);
      ZqCurve* g = c != nullptr ? c->GetCurve(t, own) : nullptr;
      if (g == nullptr) {
        complete = false;
        break;
      }
      families[list].Append(1, &g);
    }
  }
  // Done before the null return, so that a failed build also reports the interval over which the
  // curves read so far hold.
  valid &= own;
  if (!complete || families[kUList].Count() < 2 || families[kVList].Count() < 2) return nullptr;
  // The kernel's status is not examined: the result is whatever it leaves in out, which starts as
  // null.
  ZqSurface* out = nullptr;
  ZqI::CreateUVLoftSurface(families[kUList], families[kVList], out);
  return out;
}

// Uses the U curves alone: the first gives p1 and p4, the last p2 and p3. Every U curve between
// them must have geometry too, or the result is 0. The points may already be partly written when 0
// is returned, so callers should read them only after a 1.
int KxUVLoftSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                     TqGePoint3d& p4) {
  const int n = UCurveCount();
  // Without U curves there is nothing to draw the error display from.
  if (n == 0) return 0;
  for (int i = 0; i < n; ++i) {
    Interval scratch = InfiniteTimeInterval;
    KxCurve* c = GetUCurve(i);
    ZqCurve* g = c != nullptr ? c->GetCurve(t, scratch) : nullptr;
    if (g == nullptr) return 0;
    if (i == 0) {
      if (!PointAt(*g, 0.0, p1) || !PointAt(*g, 1.0, p4)) return 0;
      // On a closed curve start and end coincide, which would collapse this side; the middle of
      // the range stands in for the end.
      if (p1.isEqualTo(p4)) PointAt(*g, 0.5, p4);
    }
    if (i == n - 1) {
      if (!PointAt(*g, 0.0, p2) || !PointAt(*g, 1.0, p3)) return 0;
      // With a single U curve both blocks run on it, so p3 first lands on p4 and is moved to the
      // middle here.
      if (p3.isEqualTo(p2) || p3.isEqualTo(p1) || p3.isEqualTo(p4)) PointAt(*g, 0.5, p3);
    }
  }
  return 1;
}

// --- Model protocol ----------------------------------------------------------------------------------

KxObjectIdSet KxUVLoftSurface::InputCurveSet() {
  KxObjectIdSet set(0, 19);
  for (int k = 0; k < m_lists.ElementCount(); ++k) {
    ReferenceTarget* id = nullptr;
    if (m_lists.Get(k, id) == Kx::Success && id != nullptr) set.Add(id);
  }
  return set;
}

// The id is added before its object is asked for more. Without a model only the ids themselves are
// added.
Kx::Status KxUVLoftSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  KxModel* model = Model();
  for (int k = 0; k < m_lists.ElementCount(); ++k) {
    ReferenceTarget* id = nullptr;
    if (m_lists.Get(k, id) != Kx::Success || id == nullptr) continue;
    set.Add(id);
    KxObject* object = model != nullptr ? model->GetObject(id) : nullptr;
    if (object != nullptr) object->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

// Looks for the parent first, so that the deletion of something else leaves no undo record and no
// invalidation. A curve may occur several times and in both lists; all its occurrences go in one
// edit.
void KxUVLoftSurface::DependentBeingDeleted(int, ReferenceTarget* parent) {
  if (parent == nullptr) return;
  bool named = false;
  for (int k = 0; k < m_lists.ElementCount() && !named; ++k) {
    ReferenceTarget* id = nullptr;
    named = m_lists.Get(k, id) == Kx::Success && id == parent;
  }
  if (!named) return;  // not one of the curves
  HoldForUndo(0, 0);
  ReleaseCurveReferences();
  for (int list = kUList; list <= kVList; ++list) {
    // Runs backwards because a removal moves later entries down. For A, A, B with A deleted, a
    // forward loop would remove index 0, step to 1 and miss the second A.
    for (int j = m_lists.ElementCount(list) - 1; j >= 0; --j) {
      ReferenceTarget* id = nullptr;
      if (m_lists.Get(list, j, id) == Kx::Success && id == parent) m_lists.Remove(list, j);
    }
  }
  RestoreCurveReferences();
  InvalidateForEdit(Kx::EditGeometry);
}

KxUIObject* KxUVLoftSurface::UIObject(int which) {
  if (which == 0 || which == 42) return CachedUIObject<KxUIUVLoftSurface>(this);
  return KxSurface::UIObject(which);
}

// --- References --------------------------------------------------------------------------------------

int KxUVLoftSurface::ReferenceSlotCount() { return Base() + m_lists.ElementCount(); }

// Slots from Base() on map to the lists by one running index over both. The id starts as null, so
// an entry that Get does not fill reads as an empty slot.
ReferenceTarget* KxUVLoftSurface::ReferenceSlotTarget(int i) {
  const int base = Base();
  if (i < base) return KxSurface::ReferenceSlotTarget(i);
  ReferenceTarget* id = nullptr;
  m_lists.Get(i - base, id);
  return id;
}

// Never grows the lists, so they must have their size before the host assigns slots; Load sees to
// that. Null is accepted and empties the entry.
void KxUVLoftSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int base = Base();
  if (i < base) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  // Entries past the lists (a damaged file's extra slots) would be ids no list counts: refused, as
  // is anything that is not a curve. Undo needs neither: its snapshot puts the ids back.
  if (target != nullptr && CurveOf(target) == nullptr) return;
  m_lists.Set(i - base, target);
}

// --- Class identity ----------------------------------------------------------------------------------

HostClassId KxUVLoftSurface::ClassID() { return KxClassIdOf(Kx::KxUVLoftSurfaceType); }
WStr KxUVLoftSurface::ClassName() { return WStr(L"KxUVLoftSurface"); }
uint32_t KxUVLoftSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshots ----------------------------------------------------------------------------

IOResult KxUVLoftSurface::Save(ISave* isave) {
  IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxUVLoftChunk);
  result = m_lists.Save(isave);
  // The chunk is closed even when writing the lists failed, and the failure is returned
  // afterwards.
  isave->FinishChunk();
  return result;
}

IOResult KxUVLoftSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // A stream that ends after the surface part counts as a successful load and leaves the lists as
  // they were.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  // The ids come back through the reference slots: the file's own are only read past.
  std::vector<int32_t> counts;
  const bool ok = KxReadListCounts(iload, 2, counts);
  // Leaves the chunk before looking at ok, so a failed read does not leave the stream inside it.
  const IOResult left = iload->LeaveChunk();
  if (!ok) return IOResultError;
  if (left != IOResultOk) return left;
  KxObjectIdArrayArray lists(2);
  if (!KxMakeSizedLists(counts, lists)) return IOResultError;
  // Assigned only after every check, so a failed load keeps the old lists. Counts of 3 and 2 make
  // five entries, and ReferenceSlotCount then reports five slots beyond Base() for the host to
  // fill.
  m_lists = lists;
  ClearCaches();
  return IOResultOk;
}

// Writes the lists raw, without a chunk, so LoadState must read in exactly this order and with the
// same callBase.
IOResult KxUVLoftSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  return m_lists.Save(isave);
}

IOResult KxUVLoftSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  // The undo stream resolves ids as it reads them, so a scratch container is safe here.
  KxObjectIdArrayArray lists(2);
  if (lists.Load(iload) != IOResultOk) return IOResultError;
  // The two counts must add up to the number of ids: lists of 3 and 2 need exactly five. A
  // mismatch fails before m_lists is touched.
  if (lists.ArrayCount() != 2 || lists.ElementCount() != lists.Ids().Count()) return IOResultError;
  m_lists = lists;
  return IOResultOk;
}
