// KxRuledSurface: construction, the curve, start and direction operations, the rebuild through the
// kernel's ruled surface, the transform answers, references, chunks, snapshot and the class
// registration.
#include "surfaces/KxRuledSurface.h"

#include <cmath>

#include "core/KxClassIds.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "ui/KxUIRuledSurface.h"

namespace {

ReferenceTarget* MakeLoadingRuledSurface() { return new KxRuledSurface(); }

struct RuledSurfaceRegistration {
  RuledSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxRuledSurfaceType), kKxSuperClassId, &MakeLoadingRuledSurface);
  }
};
const RuledSurfaceRegistration g_ruledSurfaceRegistration;

// The finite test comes first because a NaN fails both comparisons and would come out unchanged.
// So -0.2 gives 0 and 1.7 gives 1, but infinity gives 0, not 1.
double ClampedStart(double p) { return !std::isfinite(p) ? 0.0 : p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p; }

// The kernel parameter the fraction start names on g; false without a range.
bool MappedStart(const ZqCurve& g, double start, double& p) {
  double c0 = 0.0, c1 = 0.0;
  if (g.ParameterRange(c0, c1) != ZqI::eOk) return false;
  // Linear in the curve's own range: on [2, 10] a start of 0.25 gives 2 + 8 * 0.25 = 4. p is left
  // as it was when the range is unavailable.
  p = c0 + (c1 - c0) * start;
  return true;
}

}  // namespace

KxRuledSurface::KxRuledSurface() = default;

KxRuledSurface::KxRuledSurface(KxModel* model, KxCurve* from, KxCurve* to)
    : KxSurface(model, Kx::KxRuledSurfaceType) {
  // The qualified call gives the base class's count; the override already includes the two curves
  // and would point past their slots.
  const int b = KxSurface::ReferenceSlotCount();
  if (from != nullptr) ReplaceReferenceAndNotify(b, from->ObjectId());
  if (to != nullptr) ReplaceReferenceAndNotify(b + 1, to->ObjectId());
}

KxRuledSurface::KxRuledSurface(const KxRuledSurface& other)
    : KxSurface(other),
      m_curves{other.m_curves[0], other.m_curves[1]},
      m_start{other.m_start[0], other.m_start[1]},
      m_reverse{other.m_reverse[0], other.m_reverse[1]} {}

KxRuledSurface& KxRuledSurface::operator=(const KxRuledSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  for (int i = 0; i < 2; ++i) {
    m_curves[i] = other.m_curves[i];
    m_start[i] = other.m_start[i];
    m_reverse[i] = other.m_reverse[i];
  }
  return *this;
}

KxRuntimeTypeable* KxRuledSurface::Copy() const { return new KxRuledSurface(*this); }

Kx::Status KxRuledSurface::SetInputFromCurve(KxCurve* c) {
  // The from curve's slot is the first after the base's, the to curve's the next.
  // AssignReferenceSlot and ReferenceSlotTarget rely on the same order.
  return SetInputReference(KxSurface::ReferenceSlotCount(), c != nullptr ? c->ObjectId() : nullptr);
}

Kx::Status KxRuledSurface::SetInputToCurve(KxCurve* c) {
  return SetInputReference(KxSurface::ReferenceSlotCount() + 1, c != nullptr ? c->ObjectId() : nullptr);
}

Kx::Status KxRuledSurface::SetInputStartParameter(int i, double p) {
  // No curve of that index, or a NaN that would pass the clamp and reach the kernel as a seam.
  if ((i != 0 && i != 1) || !std::isfinite(p)) return Kx::Failure;
  // Held before the write so that the record keeps the old start, and after the checks so that a
  // refused value leaves no record.
  HoldForUndo(0, 0);
  m_start[i] = ClampedStart(p);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

double KxRuledSurface::InputStartParameter(int i) const { return i == 0 || i == 1 ? m_start[i] : 0.0; }

Kx::Status KxRuledSurface::SetReverseInputDirection(int i, int flag) {
  if (i != 0 && i != 1) return Kx::Failure;
  // Reduced to 0 or 1 before the comparison: a flag of 5 on an already reversed curve counts as
  // unchanged and records no undo.
  const int32_t stored = flag != 0 ? 1 : 0;
  if (stored == m_reverse[i]) return Kx::Success;
  HoldForUndo(0, 0);
  m_reverse[i] = stored;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

int KxRuledSurface::ReverseInputDirection(int i) const { return i == 0 || i == 1 ? m_reverse[i] : 0; }

KxObjectIdSet KxRuledSurface::InputCurveSet() {
  KxObjectIdSet set(0, 19);
  for (KxCurve* c : m_curves)
    if (c != nullptr) set.Add(c->ObjectId());
  return set;
}

ZqSurface* KxRuledSurface::ComputeSurface(int t, Interval& valid) {
  // Collects the validity of both curves apart from the caller's interval, which is narrowed once
  // at the end, also when no surface was made.
  Interval own = InfiniteTimeInterval;
  ZqCurve* from = m_curves[0] != nullptr ? m_curves[0]->GetCurve(t, own) : nullptr;
  // The to curve is not evaluated when the from curve has no shape, so own then carries the from
  // curve's validity alone.
  ZqCurve* to = from != nullptr && m_curves[1] != nullptr ? m_curves[1]->GetCurve(t, own) : nullptr;
  ZqSurface* out = nullptr;
  double p0 = 0.0, p1 = 0.0;
  // The null tests must stay in front, since MappedStart is given the dereferenced curves. If any
  // condition fails, out stays null and the kernel is not asked.
  if (from != nullptr && to != nullptr && MappedStart(*from, m_start[0], p0) &&
      MappedStart(*to, m_start[1], p1))
    ZqI::CreateRuledSurface(from, to, m_reverse[0], m_reverse[1], p0, p1, out);
  valid &= own;
  return out;
}

int KxRuledSurface::IsTransformable(const KxObjectIdSet&) { return 1; }

int KxRuledSurface::ImplicitTransform(const KxObjectIdSet&) { return 1; }

Kx::Status KxRuledSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  // Two passes, so both curves are added before anything they bring along. An empty slot is
  // skipped in each.
  for (KxCurve* c : m_curves)
    if (c != nullptr) set.Add(c->ObjectId());
  for (KxCurve* c : m_curves)
    if (c != nullptr) c->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

KxUIObject* KxRuledSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUIRuledSurface>(this);
  return KxSurface::UIObject(which);
}

// The 2 matches the size of m_curves; the slot methods below have to change with it.
int KxRuledSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 2; }

ReferenceTarget* KxRuledSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  // Subtracting b turns the slot into an array index: with one base slot, slots 1 and 2 are
  // m_curves[0] and m_curves[1]. Higher slots give null.
  if (i == b || i == b + 1) return m_curves[i - b] != nullptr ? m_curves[i - b]->ObjectId() : nullptr;
  return nullptr;
}

void KxRuledSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but a curve in its slot (a damaged file) leaves the slot empty.
  if (i == b || i == b + 1) m_curves[i - b] = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

HostClassId KxRuledSurface::ClassID() { return KxClassIdOf(Kx::KxRuledSurfaceType); }
uint32_t KxRuledSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxRuledSurface::ClassName() { return WStr(L"KxRuledSurface"); }

// Load and LoadState both store through here, so values read from a stream meet the same limits as
// the setters': a flag of 7 becomes 1, a start of 1.5 becomes 1. It records no undo and
// invalidates nothing.
void KxRuledSurface::SetFields(const int32_t (&reverse)[2], const double (&start)[2]) {
  for (int i = 0; i < 2; ++i) {
    m_reverse[i] = reverse[i] != 0 ? 1 : 0;
    m_start[i] = ClampedStart(start[i]);
  }
}

IOResult KxRuledSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxRuledSurfaceChunk);
  // The result is kept rather than returned at once, so the chunk is closed even after a failed
  // write. The order, both flags and then both starts, is the one Load reads.
  const IOResult written = KxWriteRaws(isave, m_reverse[0], m_reverse[1], m_start[0], m_start[1]);
  isave->FinishChunk();
  return written;
}

IOResult KxRuledSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // Running out of chunks here means this class's own chunk is absent, which counts as an error
  // and not as a normal end.
  if (result == IOResultEnd) return IOResultError;
  if (result != IOResultOk) return result;
  // Kept apart from result so that a failed read still reaches LeaveChunk before it is reported.
  IOResult read = IOResultOk;
  const unsigned short id = iload->EnteredChunkId();
  if (id == kKxRuledSurfaceChunk || id == kKxRuledSurfaceOlderChunk) {
    int32_t reverse[2] = {0, 0};
    double start[2] = {0.0, 0.0};
    read = KxReadRaws(iload, reverse[0], reverse[1], start[0], start[1]);
    // Stored only after all four values were read, so a short chunk leaves the members as they
    // were.
    if (read == IOResultOk) SetFields(reverse, start);
  } else if (id == kKxRuledSurfaceOldestChunk) {
    // Nothing is read from this form. The flags keep their present values, which are 0 in a newly
    // made object.
    m_start[0] = m_start[1] = 0.0;
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  return left;
}

IOResult KxRuledSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  // Written raw, without a chunk id to tell layouts apart, so LoadState must read the same fields
  // in the same order and be given the same callBase.
  return KxWriteRaws(isave, m_reverse[0], m_reverse[1], m_start[0], m_start[1]);
}

IOResult KxRuledSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  // Read into locals first: a failed read leaves the starts and flags unchanged, though the base
  // part may already be restored.
  int32_t reverse[2] = {0, 0};
  double start[2] = {0.0, 0.0};
  if (KxReadRaws(iload, reverse[0], reverse[1], start[0], start[1]) != IOResultOk) return IOResultError;
  SetFields(reverse, start);
  return IOResultOk;
}
