// KxULoftSurface: construction and copies, the section list with its reference rebuild, the
// per-section attributes and switches, the build, corner points, parent deletion, the refining
// section, references, chunks with the older layouts, the undo snapshot and the class registration.
#include "surfaces/KxULoftSurface.h"

#include <cmath>
#include <memory>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqGeContext.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqILofts.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxListReferences.h"
#include "ui/KxUIULoftSurface.h"

namespace {

// Builds a surface through an ordered list of section curves, m_curves, with five attribute lists
// running parallel to it and two switches for the whole loft. The sections are the reference slots
// after the base's, so list edits go through slot assignments while the attribute lists are edited
// beside them at the same index. Loading works in stages: the chunk supplies attributes and a
// section count, the host fills the slots, and a queued callback pads attributes for sections
// beyond the saved records. ComputeSurface then hands the section curves and attributes to the
// kernel.
ReferenceTarget* MakeLoadingULoft() { return new KxULoftSurface(); }

struct ULoftRegistration {
  ULoftRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxULoftSurfaceType), kKxSuperClassId, &MakeLoadingULoft);
  }
};
const ULoftRegistration g_uLoftRegistration;

constexpr double kDefaultTension = 1.0;
// Bytes of one record of each saved layout.
constexpr uint64_t kRecordBytes = 4 + 8 + 4 + 4 + 8;
// The reverse flag and a four-byte start; the oldest layout below has the flag alone. These sizes
// only bound the record count in Load.
constexpr uint64_t kOlderRecordBytes = 4 + 4;
constexpr uint64_t kOldestRecordBytes = 4;

// The fraction runs from 0 to 1 along the curve and is mapped to the curve's own parameter first.
// False when the kernel cannot evaluate there, in which case p should not be used.
bool PointAt(const ZqCurve& curve, double fraction, TqGePoint3d& p) {
  return curve.Evaluate(KxMappedStart(curve, fraction), p) == ZqI::eOk;
}

}  // namespace

// What one of the saved layouts holds, read before any field changes.
struct KxULoftSurface::Attributes {
  int32_t autoAlign = 0;
  int32_t closeLoft = 0;
  Tab<int32_t> reverse;
  Tab<double> start;
  Tab<double> tension;
  Tab<int32_t> useSurfaceTangents;
  Tab<int32_t> flipTangents;

  // False when any list did not reach n entries, which callers treat as a failed read. Tension is
  // filled explicitly because its default is 1.0, not zero; layouts without a tension rely on
  // this.
  bool Resize(int n) {
    if (reverse.SetCount(n) != n || start.SetCount(n) != n || tension.SetCount(n) != n ||
        useSurfaceTangents.SetCount(n) != n || flipTangents.SetCount(n) != n)
      return false;
    for (int k = 0; k < n; ++k) tension[k] = kDefaultTension;
    return true;
  }
};

// Gives sections that a file's slots name beyond its records their default attributes, once every
// slot is restored. The surface and the callback know each other; whichever goes first tells the other.
class KxULoftSurface::PostLoad : public PostLoadCallback {
 public:
  explicit PostLoad(KxULoftSurface* surface) : m_surface(surface) {}
  // Covers a callback destroyed without having run: the surface must not keep a pointer to it.
  ~PostLoad() override {
    if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_surface != nullptr) {
      KxULoftSurface* surface = m_surface;
      // Both pointers are cut before the work starts, so the destructor run by the delete below
      // finds no surface to notify and the surface can queue a new callback at its next load.
      surface->m_postLoad = nullptr;
      m_surface = nullptr;
      surface->MatchAttributesToCurves();
    }
    delete this;
  }
  void Forget() { m_surface = nullptr; }

 private:
  KxULoftSurface* m_surface;
};

// --- Construction ------------------------------------------------------------------------------------

KxULoftSurface::KxULoftSurface() = default;

KxULoftSurface::KxULoftSurface(KxModel* model) : KxSurface(model, Kx::KxULoftSurfaceType) {}

// The base constructor has already copied the surface part, hence 0: only the loft's own fields
// are taken.
KxULoftSurface::KxULoftSurface(const KxULoftSurface& other) : KxSurface(other) { AssignFrom(other, 0); }

KxULoftSurface& KxULoftSurface::operator=(const KxULoftSurface& other) {
  if (this != &other) AssignFrom(other, 1);
  return *this;
}

// A callback still waiting in a load queue is told to forget this surface; otherwise it would
// later write to freed memory.
KxULoftSurface::~KxULoftSurface() { DetachPostLoad(); }

void KxULoftSurface::DetachPostLoad() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

// A nonzero deep includes the base part. m_postLoad is left out on purpose: a pending callback
// knows one surface only, so two must not point to it.
void KxULoftSurface::AssignFrom(const KxULoftSurface& source, int deep) {
  if (deep != 0) KxSurface::AssignFrom(source, deep);
  m_curves = source.m_curves;
  m_reverse = source.m_reverse;
  m_start = source.m_start;
  m_tension = source.m_tension;
  m_useSurfaceTangents = source.m_useSurfaceTangents;
  m_flipTangents = source.m_flipTangents;
  m_autoAlign = source.m_autoAlign;
  m_closeLoft = source.m_closeLoft;
}

KxRuntimeTypeable* KxULoftSurface::Copy() const { return new KxULoftSurface(*this); }

// --- The section list --------------------------------------------------------------------------------

KxCurve* KxULoftSurface::GetCurve(int i) const {
  return i >= 0 && i < m_curves.Count() ? m_curves[i] : nullptr;
}

// Refuses null and curves built on this surface, which would make it its own input. A curve
// already in the list passes, so one curve may serve as several sections.
bool KxULoftSurface::Acceptable(KxCurve* c) {
  return c != nullptr && WouldDependOnItself(c->ObjectId()) == 0;
}

Kx::Status KxULoftSurface::AppendCurve(KxCurve* c) {
  if (!Acceptable(c)) return Kx::Failure;
  HoldForUndo(0, 0);
  // The new section takes the slot just past the last: with three sections, Base() + 3.
  ReplaceReferenceAndNotify(Base() + m_curves.Count(), c->ObjectId());
  InsertDefaultAttributes(m_reverse.Count());
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Expects a list of its own in order, not m_curves itself, because assigning the slots rewrites
// m_curves on the way.
void KxULoftSurface::Rereference(const Tab<KxCurve*>& order) {
  KxRereferenceSections(*this, m_curves, Base(), order);
}

// Index equal to the count appends. Inserting X at 1 into A, B gives A, X, B, and the defaults go
// in at 1 too, so B keeps its attributes at its new place 2.
Kx::Status KxULoftSurface::InsertCurve(KxCurve* c, int index) {
  if (!Acceptable(c) || index < 0 || index > m_curves.Count()) return Kx::Failure;
  HoldForUndo(0, 0);
  Tab<KxCurve*> order(m_curves);
  order.Insert(index, 1, &c);
  Rereference(order);
  InsertDefaultAttributes(index);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// There is no lower limit on the count here: with fewer than two sections left the surface stays
// in the model but ComputeSurface returns null.
Kx::Status KxULoftSurface::DeleteCurve(int index) {
  if (index < 0 || index >= m_curves.Count()) return Kx::Failure;
  HoldForUndo(0, 0);
  Tab<KxCurve*> order(m_curves);
  order.Delete(index, 1);
  Rereference(order);
  DeleteAttributes(index);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxULoftSurface::ResizeAttributes(int n) {
  // Taken before the resize, since it marks where new entries begin. Growing from 2 to 4 sets
  // tensions 2 and 3 to 1.0 and keeps tensions 0 and 1.
  const int old = m_reverse.Count();
  m_reverse.SetCount(n);
  m_start.SetCount(n);
  m_tension.SetCount(n);
  m_useSurfaceTangents.SetCount(n);
  m_flipTangents.SetCount(n);
  for (int k = old; k < m_tension.Count(); ++k) m_tension[k] = kDefaultTension;
}

void KxULoftSurface::InsertDefaultAttributes(int at) {
  // A list shorter than at (a damaged file's) is padded first, so the new entry lands at at.
  if (m_reverse.Count() < at) ResizeAttributes(at);
  const int32_t zero = 0;
  const double start = 0.0, tension = kDefaultTension;
  m_reverse.Insert(at, 1, &zero);
  m_start.Insert(at, 1, &start);
  m_tension.Insert(at, 1, &tension);
  m_useSurfaceTangents.Insert(at, 1, &zero);
  m_flipTangents.Insert(at, 1, &zero);
}

void KxULoftSurface::DeleteAttributes(int at) {
  m_reverse.Delete(at, 1);
  m_start.Delete(at, 1);
  m_tension.Delete(at, 1);
  m_useSurfaceTangents.Delete(at, 1);
  m_flipTangents.Delete(at, 1);
}

// Only ever grows the lists. Extra attribute entries are kept, and tensions of existing sections
// are not touched.
void KxULoftSurface::MatchAttributesToCurves() {
  if (m_reverse.Count() < m_curves.Count()) ResizeAttributes(m_curves.Count());
}

// The kernel makes a curve on the present surface at param, and it is added to the list as a new
// independent CV curve. On failure index is not written.
Kx::Status KxULoftSurface::InsertRefineCurve(int t, double param, int& index) {
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* surface = GetSurface(t, scratch);
  if (surface == nullptr) return Kx::Failure;
  // Sections without geometry are left out of the kernel's list; kept[k] is where the kernel's k-th
  // curve stands in the whole list.
  Tab<ZqCurve*> curves;
  Tab<int> kept;
  for (int k = 0; k < m_curves.Count(); ++k) {
    ZqCurve* g = m_curves[k] != nullptr ? m_curves[k]->GetCurve(t, scratch) : nullptr;
    if (g == nullptr) continue;
    curves.Append(1, &g);
    // Appended in step with curves, so both lists have the same length and k is the position in
    // m_curves.
    kept.Append(1, &k);
  }
  // Also guarantees that kept is not empty, which the last-entry lookup below needs.
  if (curves.Count() < 2) return Kx::Failure;
  ZqCurve* made = nullptr;
  int at = 0;
  if (ZqI::GenerateAdditionalLoftSurfaceCurve(param, surface, curves, made, at, ZqI::kParamU) != ZqI::eOk ||
      made == nullptr)
    return Kx::Failure;
  // Takes ownership at once, so the kernel curve is freed on every later return; the model's curve
  // is made from it by reference.
  std::unique_ptr<ZqCurve> generated(made);
  if (at < 0) at = 0;
  // If sections 0, 2 and 4 have geometry, kept is 0, 2, 4. An answer of 1 inserts at 2, ahead of
  // the second usable section; an answer of 3 is past the end and inserts at 4 + 1 = 5.
  const int full = at < kept.Count() ? kept[at] : kept[kept.Count() - 1] + 1;

  HoldForUndo(0, 0);
  auto* cv = new KxWholeCVCurve(Model(), *generated);
  if (cv == nullptr || InsertCurve(cv, full) != Kx::Success) return Kx::Failure;
  InvalidateForEdit(Kx::EditGeometry);
  index = full;
  return Kx::Success;
}

// --- Attributes and switches -------------------------------------------------------------------------

int KxULoftSurface::GetReverseFlag(int i) const { return m_reverse[i]; }

void KxULoftSurface::SetReverseFlag(int i, int flag) {
  // The setters share this order: find the entry, record the state for undo, write, invalidate.
  // Recording after the write would save the new value as the old one.
  int32_t& slot = m_reverse[i];
  HoldForUndo(0, 0);
  slot = flag;
  InvalidateForEdit(Kx::EditGeometry);
}

double KxULoftSurface::InputStartParameter(int i) const { return m_start[i]; }

Kx::Status KxULoftSurface::SetInputStartParameter(int i, double p) {
  double& slot = m_start[i];
  // Brought into the range 0 to 1 before anything is recorded, so a value of 1.5 is stored as 1.0
  // and the readers can take it as a fraction.
  const double clamped = KxClampedStartFraction(p);
  HoldForUndo(0, 0);
  slot = clamped;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// The first argument is ignored: a section has a single tension whatever is passed there.
double KxULoftSurface::CurveTension(int, int i) const { return m_tension[i]; }

// The value is stored as given, without the clamping that start parameters get.
void KxULoftSurface::SetCurveTension(int, int i, double v) {
  double& slot = m_tension[i];
  HoldForUndo(0, 0);
  slot = v;
  InvalidateForEdit(Kx::EditGeometry);
}

int KxULoftSurface::CurveUseSurfaceTangents(int i) const { return m_useSurfaceTangents[i]; }

void KxULoftSurface::SetCurveUseSurfaceTangents(int i, int flag) {
  int32_t& slot = m_useSurfaceTangents[i];
  HoldForUndo(0, 0);
  slot = flag;
  InvalidateForEdit(Kx::EditGeometry);
}

int KxULoftSurface::FlipTangents(int i) const { return m_flipTangents[i]; }

void KxULoftSurface::SetFlipTangents(int i, int flag) {
  int32_t& slot = m_flipTangents[i];
  HoldForUndo(0, 0);
  slot = flag;
  InvalidateForEdit(Kx::EditGeometry);
}

// The switches apply to the loft as a whole and, like the flags, are stored as the integers given,
// which is also how they are saved.
void KxULoftSurface::SetAutoAlign(int on) {
  HoldForUndo(0, 0);
  m_autoAlign = on;
  InvalidateForEdit(Kx::EditGeometry);
}

void KxULoftSurface::SetCloseLoft(int on) {
  HoldForUndo(0, 0);
  m_closeLoft = on;
  InvalidateForEdit(Kx::EditGeometry);
}

// --- Build and corner points -------------------------------------------------------------------------

ZqSurface* KxULoftSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  Tab<ZqCurve*> curves;
  Tab<double> starts;
  bool complete = true;
  for (int k = 0; k < m_curves.Count() && complete; ++k) {
    ZqCurve* g = m_curves[k] != nullptr ? m_curves[k]->GetCurve(t, own) : nullptr;
    if (g == nullptr) {
      complete = false;
      break;
    }
    // A section beyond the attribute list, possible before the lists are matched, starts at
    // fraction 0.
    const double fraction = k < m_start.Count() ? m_start[k] : 0.0;
    // The stored start is a fraction and the kernel is given a parameter of this very curve, so it
    // is mapped anew at each build: the curve's range may differ from one time to another.
    const double mapped = KxMappedStart(*g, fraction);
    curves.Append(1, &g);
    starts.Append(1, &mapped);
  }
  // Comes before the null return so that the failure, too, is known to hold only while the inputs
  // read so far stay valid.
  valid &= own;
  if (!complete || curves.Count() < 2) return nullptr;
  ZqSurface* out = nullptr;
  ZqI::CreateULoftSurface(curves, m_reverse, starts, m_useSurfaceTangents, m_flipTangents, m_tension, 0.0,
                          m_autoAlign, m_closeLoft, out);
  return out;
}

// p1 and p4 are the start and end of the first usable section, p2 and p3 those of the last. The
// answer is 0, with the points untouched, when no section can be evaluated.
int KxULoftSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                    TqGePoint3d& p4) {
  bool any = false;
  for (int k = 0; k < m_curves.Count(); ++k) {
    Interval scratch = InfiniteTimeInterval;
    ZqCurve* g = m_curves[k] != nullptr ? m_curves[k]->GetCurve(t, scratch) : nullptr;
    if (g == nullptr) continue;
    TqGePoint3d first, last;
    if (!PointAt(*g, 0.0, first) || !PointAt(*g, 1.0, last)) continue;
    if (!any) {
      p1 = first;
      p4 = last;
      any = true;
    }
    // Overwritten at each usable section, so the last one decides.
    p2 = first;
    p3 = last;
    // When the last end falls on another corner, the middle of that section is used to keep four
    // corners apart where possible. With a single section from A to B, p1 and p2 are A and p4 is
    // B; p3 would be B again, so it becomes the middle point.
    if (p3.isEqualTo(p2) || p3.isEqualTo(p1) || p3.isEqualTo(p4)) PointAt(*g, 0.5, p3);
  }
  return any ? 1 : 0;
}

// --- Model protocol ----------------------------------------------------------------------------------

KxObjectIdSet KxULoftSurface::InputCurveSet() {
  KxObjectIdSet set(0, 19);
  for (int k = 0; k < m_curves.Count(); ++k) {
    if (m_curves[k] != nullptr) set.Add(m_curves[k]->ObjectId());
  }
  return set;
}

// Each section is followed by whatever it moves with itself, so the set reaches the curves' own
// inputs.
Kx::Status KxULoftSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (int k = 0; k < m_curves.Count(); ++k) {
    KxCurve* c = m_curves[k];
    if (c == nullptr) continue;
    set.Add(c->ObjectId());
    c->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

void KxULoftSurface::DependentBeingDeleted(int, ReferenceTarget* parent) {
  KxModel* model = Model();
  // The message names an id; objects that are not curves cannot be sections and are ignored.
  KxObject* object = model != nullptr ? model->GetObject(parent) : nullptr;
  KxCurve* gone = KxCurve::Cast(object);
  if (gone == nullptr) return;
  Tab<KxCurve*> order;
  Attributes kept;
  for (int k = 0; k < m_curves.Count(); ++k) {
    KxCurve* c = m_curves[k];
    // Removes every place the curve holds, not just the first. With sections A, B, A, deleting A
    // leaves only B.
    if (c == gone) continue;
    order.Append(1, &c);
    // The survivors' attributes are gathered under the same index as their curves, with defaults
    // where a list is short. Deleting A from A, B, C with reverse flags 0, 1, 0 leaves B, C with
    // 1, 0.
    const int32_t reverse = k < m_reverse.Count() ? m_reverse[k] : 0;
    const double start = k < m_start.Count() ? m_start[k] : 0.0;
    const double tension = k < m_tension.Count() ? m_tension[k] : kDefaultTension;
    const int32_t use = k < m_useSurfaceTangents.Count() ? m_useSurfaceTangents[k] : 0;
    const int32_t flip = k < m_flipTangents.Count() ? m_flipTangents[k] : 0;
    kept.reverse.Append(1, &reverse);
    kept.start.Append(1, &start);
    kept.tension.Append(1, &tension);
    kept.useSurfaceTangents.Append(1, &use);
    kept.flipTangents.Append(1, &flip);
  }
  if (order.Count() == m_curves.Count()) return;  // not one of the sections
  // A loft needs two sections, so the surface is deleted with the curve instead of being left
  // unbuildable.
  if (order.Count() < 2) {
    model->DeleteObject(ObjectId(), nullptr);
    return;
  }
  HoldForUndo(0, TRUE);
  Rereference(order);
  // TakeAttributes replaces the switches too; without these two lines they would fall back to the
  // zeros of a fresh Attributes.
  kept.autoAlign = m_autoAlign;
  kept.closeLoft = m_closeLoft;
  TakeAttributes(kept);
  InvalidateForEdit(Kx::EditGeometry);
}

KxUIObject* KxULoftSurface::UIObject(int which) {
  if (which == 0 || which == 42) return CachedUIObject<KxUIULoftSurface>(this);
  return KxSurface::UIObject(which);
}

// --- References --------------------------------------------------------------------------------------

int KxULoftSurface::ReferenceSlotCount() { return Base() + m_curves.Count(); }

ReferenceTarget* KxULoftSurface::ReferenceSlotTarget(int i) {
  const int base = Base();
  if (i < base) return KxSurface::ReferenceSlotTarget(i);
  KxCurve* c = GetCurve(i - base);
  return c != nullptr ? c->ObjectId() : nullptr;
}

void KxULoftSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int base = Base();
  if (i < base) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  // A null target is let through and empties the section without removing it; only DeleteCurve and
  // the deletion handler close the gap.
  KxCurve* c = target != nullptr ? KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target)) : nullptr;
  if (target != nullptr && c == nullptr) return;  // not a curve: refused
  KxAssignSection(m_curves, i - base, c);
}

// --- Class identity ----------------------------------------------------------------------------------

HostClassId KxULoftSurface::ClassID() { return KxClassIdOf(Kx::KxULoftSurfaceType); }
WStr KxULoftSurface::ClassName() { return WStr(L"KxULoftSurface"); }
uint32_t KxULoftSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshots ----------------------------------------------------------------------------

IOResult KxULoftSurface::WriteBody(ISave* isave) const {
  const int32_t n = m_reverse.Count();
  IOResult result = KxWriteRaws(isave, m_autoAlign, m_closeLoft, n);
  for (int k = 0; k < n && result == IOResultOk; ++k) {
    const double start = k < m_start.Count() ? m_start[k] : 0.0;
    const double tension = k < m_tension.Count() ? m_tension[k] : kDefaultTension;
    const int32_t use = k < m_useSurfaceTangents.Count() ? m_useSurfaceTangents[k] : 0;
    const int32_t flip = k < m_flipTangents.Count() ? m_flipTangents[k] : 0;
    result = KxWriteRaws(isave, m_reverse[k], start, use, flip, tension);
  }
  return result;
}

IOResult KxULoftSurface::ReadBody(ILoad* iload, Attributes& read) const {
  int32_t n = 0;
  if (KxReadRaws(iload, read.autoAlign, read.closeLoft, n) != IOResultOk) return IOResultError;
  // Checked before anything is allocated. A full record has 28 bytes, so 56 bytes left allow a
  // count of at most 2, and a claimed 3 is an error.
  if (n < 0 || static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / kRecordBytes) return IOResultError;
  if (!read.Resize(n)) return IOResultError;
  for (int k = 0; k < n; ++k) {
    if (KxReadRaws(iload, read.reverse[k], read.start[k], read.useSurfaceTangents[k], read.flipTangents[k],
                   read.tension[k]) != IOResultOk)
      return IOResultError;
    // A start outside [0, 1] (a damaged file) is clamped as a setter would.
    read.start[k] = KxClampedStartFraction(read.start[k]);
  }
  return IOResultOk;
}

// Moves the lists out of read, which must not be used for its contents afterwards. The caller is
// responsible for having m_curves at a matching length.
void KxULoftSurface::TakeAttributes(Attributes& read) {
  m_autoAlign = read.autoAlign;
  m_closeLoft = read.closeLoft;
  m_reverse = std::move(read.reverse);
  m_start = std::move(read.start);
  m_tension = std::move(read.tension);
  m_useSurfaceTangents = std::move(read.useSurfaceTangents);
  m_flipTangents = std::move(read.flipTangents);
}

IOResult KxULoftSurface::Save(ISave* isave) {
  IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxULoftChunk);
  result = WriteBody(isave);
  // The chunk is closed even when the body failed, so the stream's nesting stays balanced; the
  // failure is still what gets returned.
  isave->FinishChunk();
  return result;
}

IOResult KxULoftSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // Reaching the end of the data here is not an error; the loft's fields keep their present
  // values.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  Attributes read;
  bool known = true;
  if (id == kKxULoftChunk) {
    result = ReadBody(iload, read);
  } else if (id == kKxULoftOlderChunk || id == kKxULoftOldestChunk) {
    // With 20 bytes left, the older layout allows 20 / 8 = 2 records and the oldest 20 / 4 = 5.
    const uint64_t bytes = id == kKxULoftOlderChunk ? kOlderRecordBytes : kOldestRecordBytes;
    int32_t n = 0;
    result = KxReadInt32(iload, n);
    if (result == IOResultOk && (n < 0 || static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / bytes))
      result = IOResultError;
    if (result == IOResultOk && !read.Resize(n)) result = IOResultError;
    for (int k = 0; k < n && result == IOResultOk; ++k) {
      result = KxReadInt32(iload, read.reverse[k]);
      // The oldest layout ends its record after the flag, so the start keeps the value from
      // Resize.
      if (result != IOResultOk || id != kKxULoftOlderChunk) continue;
      // The older layout's four-byte start is a float32 fraction.
      float start = 0.0f;
      result = KxReadRaw(iload, start);
      read.start[k] = KxClampedStartFraction(start);
    }
  } else {
    known = false;
  }
  // Left before the read result is looked at, so a bad or unknown chunk does not leave the stream
  // inside it. An error from reading takes precedence over one from leaving.
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;
  if (known) {
    const int n = read.reverse.Count();
    // Gives the list its length, which makes ReferenceSlotCount cover the sections the host is
    // about to restore.
    if (m_curves.SetCount(n) != n) return IOResultError;
    // Old entries are cleared as well, so no curve from before the load survives in a slot the
    // file leaves empty.
    for (int k = 0; k < n; ++k) m_curves[k] = nullptr;
    TakeAttributes(read);
    ClearCaches();
  }
  // Also without a loft chunk: slots may still name sections, which then need their attributes.
  if (m_postLoad == nullptr) {
    m_postLoad = new (std::nothrow) PostLoad(this);
    if (m_postLoad == nullptr) return IOResultError;
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

// The snapshot has the same body as the saved chunk but no chunk of its own, so LoadState can use
// ReadBody. The curves are not part of it.
IOResult KxULoftSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  return WriteBody(isave);
}

IOResult KxULoftSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  Attributes read;
  // Read into the staging copy, so a failure here changes neither the list nor the attributes.
  if (ReadBody(iload, read) != IOResultOk) return IOResultError;
  // The curve entries are the host's reference records' to restore; the list only takes the count.
  const int n = read.reverse.Count();
  const int before = m_curves.Count();
  if (m_curves.SetCount(n) != n) return IOResultError;
  // Only entries added by growing are nulled; existing ones stay. Going from two sections back to
  // three keeps entries 0 and 1 and leaves entry 2 empty until its reference is restored.
  for (int k = before; k < n; ++k) m_curves[k] = nullptr;
  TakeAttributes(read);
  return IOResultOk;
}
