// KxCurveSurfaceIntersectionPoint: the seeded crossing of its curve with its surface, the error point,
// the trim of the curve, chunks and snapshot.
#include "params/KxCurveSurfaceIntersectionPoint.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimSuccessor.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaceCurves.h"
#include "surfaces/KxSurface.h"

namespace {

// Computes a point by intersecting a curve with a surface near a seed parameter, and offers the
// same crossing as a place to cut the curve. ComputePoint asks the kernel for the crossing, stores
// it in m_result and evaluates the curve there; CurveTrimPoint forces that evaluation before it
// hands m_result to the trimmed curve. Edits check their input, hold for undo, change the state
// and then invalidate, in that order. Loading takes two steps: Load reads the seed and the trimmed
// curve's id, and AfterLoad links the id to its object.
ReferenceTarget* MakeLoadingPoint() { return new KxCurveSurfaceIntersectionPoint(); }

// The constructor of the global instance below registers the factory during static initialisation.
// The factory uses the loading form, so an object it makes has no inputs until its references are
// assigned.
struct CurveSurfaceIntersectionPointRegistration {
  CurveSurfaceIntersectionPointRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxCurveSurfaceIntersectionPointType), kKxSuperClassId,
                            &MakeLoadingPoint);
  }
};
const CurveSurfaceIntersectionPointRegistration g_curveSurfaceIntersectionPointRegistration;

// Reads the int32 trim type and reference id of the entered chunk.
IOResult ReadTrim(ILoad* iload, int32_t& type, int32_t& refId) {
  IOResult r = KxReadInt32(iload, type);
  if (r == IOResultOk) r = KxReadInt32(iload, refId);
  // The type is tested here so that both callers can cast the integer to Kx::TrimType once this
  // succeeds. The reference id gets no test.
  if (r == IOResultOk && !Kx::IsTrimType(type)) r = IOResultError;
  return r;
}

}  // namespace

KxCurveSurfaceIntersectionPoint::KxCurveSurfaceIntersectionPoint() = default;

KxCurveSurfaceIntersectionPoint::KxCurveSurfaceIntersectionPoint(KxModel* model, KxCurve* curve,
                                                                 KxSurface* surface, double seed)
    : KxPoint(model, Kx::KxCurveSurfaceIntersectionPointType) {
  // The inputs go in through their reference slots rather than by plain assignment to the members,
  // with the same slot numbers that ReferenceSlotTarget and AssignReferenceSlot use.
  ReplaceReferenceAndNotify(kSurfaceSlot, surface);
  ReplaceReferenceAndNotify(kCurveSlot, curve);
  // A seed no setter would take starts at 0.
  m_seed = ZqCurveTrimPoint(KxUsableValue(seed) ? seed : 0.0, ZqCurveTrimPoint::kUnset);
}

// The inputs are copied as plain pointers, so a fresh copy still points at the source's curve and
// surface. The trim is copied with the source object at hand, and RemapReferences later moves it
// to the copied trimmed curve.
KxCurveSurfaceIntersectionPoint::KxCurveSurfaceIntersectionPoint(const KxCurveSurfaceIntersectionPoint& other)
    : KxPoint(other),
      m_seed(other.m_seed),
      m_result(other.m_result),
      m_surface(other.m_surface),
      m_curve(other.m_curve) {
  m_trim.CopyFrom(other.m_trim, other);
}

KxCurveSurfaceIntersectionPoint& KxCurveSurfaceIntersectionPoint::operator=(
    const KxCurveSurfaceIntersectionPoint& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_seed = other.m_seed;
  m_result = other.m_result;
  m_surface = other.m_surface;
  m_curve = other.m_curve;
  m_trim = other.m_trim;
  return *this;
}

KxCurveSurfaceIntersectionPoint::~KxCurveSurfaceIntersectionPoint() = default;

KxRuntimeTypeable* KxCurveSurfaceIntersectionPoint::Copy() const {
  return new KxCurveSurfaceIntersectionPoint(*this);
}

// --- Intersection ------------------------------------------------------------------------------------

TqGePoint3d* KxCurveSurfaceIntersectionPoint::ComputePoint(int t, Interval& valid) {
  Interval validity = InfiniteTimeInterval;
  // Whatever the answer, it holds only while the curve and the surface stay as they are at t.
  ZqCurve* g = m_curve != nullptr ? m_curve->GetCurve(t, validity) : nullptr;
  // The surface is not asked for when the curve failed. A null s then stands for either failure.
  ZqSurface* s = g != nullptr && m_surface != nullptr ? m_surface->GetSurface(t, validity) : nullptr;
  // Merged before the null test, so a failure also expires when an input changes. If valid is [0,
  // 100] and the inputs hold over [50, 200], [50, 100] remains.
  valid &= validity;
  if (g == nullptr || s == nullptr) {
    LoseResult();
    return nullptr;
  }
  ZqCurveTrimPoint found;
  // The answer goes into a local, so a failed intersection leaves the parameter of the last good
  // result in m_result and takes away just its side.
  if (ZqI::CurveSurfaceIntersect(g, s, m_seed, found) != ZqI::eOk) {
    LoseResult();
    return nullptr;
  }
  // Runs only while the side is unset. Later evaluations hand the kernel the side learnt first,
  // even after SetCurveSeed has moved the parameter.
  if (m_seed.Side() == ZqCurveTrimPoint::kUnset) m_seed.SetSide(found.Side());
  m_result = found;
  // Only the result is switched to the other side; the seed keeps the side the kernel found. As
  // the trim type is read during evaluation, a change of type reaches m_result only through a new
  // evaluation.
  if (m_trim.Type() == Kx::TrimKeepOther)
    m_result.SetSide(KxTrimSuccessor::SideFor(found.Side(), Kx::TrimKeepOther));
  TqGePoint3d p;
  if (g->Evaluate(m_result.Parameter(), p) != ZqI::eOk) {
    LoseResult();
    return nullptr;
  }
  // The point is returned as a new heap object. With nothrow, exhausted memory gives null, the
  // same answer as no point, instead of an exception.
  return new (std::nothrow) TqGePoint3d(p);
}

// Uses the curve alone, so it still has an answer when the surface is missing or is not met. A
// seed of 12 on a curve running from 0 to 10 is shown at 10, while m_seed itself stays 12.
TqGePoint3d* KxCurveSurfaceIntersectionPoint::ComputeErrorPoint(int t, Interval&) {
  Interval validity = InfiniteTimeInterval;
  ZqCurve* g = m_curve != nullptr ? m_curve->GetCurve(t, validity) : nullptr;
  if (g == nullptr) return nullptr;
  TqGePoint3d p;
  // The seed may lie outside the curve's range: it is shown at the nearest end.
  if (g->Evaluate(Kx::CurveParameterInRange(m_seed.Parameter(), g), p) != ZqI::eOk) return nullptr;
  return new (std::nothrow) TqGePoint3d(p);
}

void KxCurveSurfaceIntersectionPoint::SetCurveSeed(double seed) {
  // A seed that is no number would save a file that never loads.
  if (!KxUsableValue(seed)) return;
  // The hold comes before the assignment because the snapshot carries the seed; taken afterwards
  // it would keep the new value.
  HoldForUndo(0, 0);
  m_seed.SetParameter(seed);
  InvalidateForEdit(Kx::EditGeometry);
}

// --- Inputs and the trim -----------------------------------------------------------------------------

Kx::Status KxCurveSurfaceIntersectionPoint::TrimCurve(Kx::TrimType type) {
  if (!Kx::IsTrimType(type)) return Kx::Failure;
  // Asking for the current type adds no undo step and invalidates nothing. SetInputCurve has to
  // reckon with this early return.
  if (type == m_trim.Type()) return Kx::Success;
  HoldForUndo(0, 0);
  m_trim.SetType(*this, m_curve, type);
  // Needed even though the point does not move: ComputePoint picks the side of m_result from the
  // trim type, so the old result is out of date.
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCurveSurfaceIntersectionPoint::SetInputCurve(KxCurve* curve) {
  // Tested before anything is held or changed, so a refused curve leaves no undo step and the old
  // trim stays in place.
  if (WouldMakeCycle(curve)) return Kx::Failure;
  HoldForUndo(0, 0);
  const Kx::TrimType was = m_trim.Type();
  if (was != Kx::TrimNone) {
    // The old trim is removed while m_curve still names the old curve; after the replacement this
    // call would be given the new one.
    m_trim.SetType(*this, m_curve, Kx::TrimNone);
    InvalidateForEdit(Kx::EditGeometry);
  }
  ReplaceReferenceAndNotify(kCurveSlot, curve);
  // Works because the type was set to TrimNone above. With was equal to TrimKeep, TrimCurve
  // compares TrimKeep with TrimNone, finds a difference and trims the new curve; had the type been
  // left at TrimKeep, it would return early with the new curve uncut.
  if (was != Kx::TrimNone) TrimCurve(was);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCurveSurfaceIntersectionPoint::SetInputSurface(KxSurface* surface) {
  if (WouldMakeCycle(surface)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(kSurfaceSlot, surface);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

ZqCurveTrimPoint KxCurveSurfaceIntersectionPoint::CurveTrimPoint(int t, ReferenceTarget* curve,
                                                                 Interval& valid) {
  // Called for its effect: it brings m_result up to date at t and narrows valid. The returned
  // point is not needed, since a failed build shows as a result without a side.
  GetPoint(t, valid);
  KxModel* model = Model();
  KxCurve* asked = model != nullptr ? KxCurve::Cast(model->GetObject(curve)) : nullptr;
  if (asked == nullptr) return ZqCurveTrimPoint();
  KxCurve* trimmed = m_trim.Trimmed(*this);
  // The id asked about is that of the trimmed curve's input, not of the trimmed curve itself, so
  // the comparison is with BaseCurve.
  if (trimmed != nullptr && trimmed->BaseCurve() == asked) return m_result;
  return ZqCurveTrimPoint();
}

// --- KxObject protocol -------------------------------------------------------------------------------

Kx::Status KxCurveSurfaceIntersectionPoint::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_curve != nullptr) {
    set.Add(m_curve->ObjectId());
    m_curve->AppendTransformAlsoIdSet(set);
  }
  if (m_surface != nullptr) {
    set.Add(m_surface->ObjectId());
    m_surface->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

Kx::Status KxCurveSurfaceIntersectionPoint::CopyAlsoIdSet(KxObjectIdSet& set) {
  // The trimmed curve is in neither reference slot, so it is added by hand. Without it the map
  // would hold no copy for RemapCopied to find.
  if (KxCurve* trimmed = m_trim.Trimmed(*this)) {
    set.Add(trimmed->ObjectId());
    trimmed->CopyAlsoIdSet(set);
  }
  return KxPoint::CopyAlsoIdSet(set);
}

int KxCurveSurfaceIntersectionPoint::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  // The base remapping works on reference slots, and the trimmed curve has none, so the trim is
  // remapped separately.
  m_trim.RemapCopied(map);
  return KxPoint::RemapReferences(map, notify);
}

ReferenceTarget* KxCurveSurfaceIntersectionPoint::ReferenceSlotTarget(int i) {
  if (i == kSurfaceSlot) return m_surface;
  if (i == kCurveSlot) return m_curve;
  return nullptr;
}

void KxCurveSurfaceIntersectionPoint::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a surface or a curve in its slot (from a damaged file) leaves the slot empty.
  if (i == kSurfaceSlot) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == kCurveSlot) m_curve = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

HostClassId KxCurveSurfaceIntersectionPoint::ClassID() {
  return KxClassIdOf(Kx::KxCurveSurfaceIntersectionPointType);
}

WStr KxCurveSurfaceIntersectionPoint::ClassName() { return WStr(L"KxCurveSurfaceIntersectionPoint"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxCurveSurfaceIntersectionPoint::Save(ISave* isave) {
  IOResult r = KxPoint::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxCurveSurfaceIntersectionChunk);
  isave->StartChunk(kKxCurveSurfaceIntersectionSeedChunk);
  r = m_seed.Save(isave);
  // Chunks are closed even after a failed write, so each StartChunk keeps its FinishChunk. r
  // carries the first error past the later writes.
  isave->FinishChunk();
  isave->StartChunk(kKxCurveSurfaceIntersectionTrimChunk);
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trim.Type());
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trim.ReferenceId(isave, *this));
  isave->FinishChunk();
  isave->FinishChunk();
  return r;
}

IOResult KxCurveSurfaceIntersectionPoint::LoadBody(ILoad* iload) {
  // Two inner chunks in order, their ids not looked at: the seed, then the trim.
  ZqCurveTrimPoint seed;
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return IOResultError;
  IOResult read = seed.Load(iload);
  // The chunk is left before either result is judged, which keeps entering and leaving paired when
  // the read fails.
  r = iload->LeaveChunk();
  if (read != IOResultOk || r != IOResultOk) return IOResultError;
  int32_t type = 0;
  int32_t refId = -1;
  if (iload->EnterChunk() != IOResultOk) return IOResultError;
  read = ReadTrim(iload, type, refId);
  r = iload->LeaveChunk();
  if (read != IOResultOk || r != IOResultOk) return IOResultError;
  if (!KxUsableValue(seed.Parameter())) return IOResultError;
  // Members are set only once both inner chunks have been read and checked, so a damaged body
  // leaves the seed and the trim as they were.
  m_seed = seed;
  m_trim.Load(iload, static_cast<Kx::TrimType>(type), refId);
  return IOResultOk;
}

IOResult KxCurveSurfaceIntersectionPoint::LoadOlderBody(ILoad* iload) {
  int32_t type = 0;
  int32_t refId = -1;
  // Here the two integers lie directly in the chunk that Load has entered and will leave, with no
  // inner chunks.
  if (ReadTrim(iload, type, refId) != IOResultOk) return IOResultError;
  // The older layout has no seed: the point intersects from the one it was made with.
  m_trim.Load(iload, static_cast<Kx::TrimType>(type), refId);
  return IOResultOk;
}

IOResult KxCurveSurfaceIntersectionPoint::Load(ILoad* iload) {
  IOResult r = KxPoint::Load(iload);
  if (r != IOResultOk) return r;
  bool haveBody = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    IOResult read = IOResultOk;
    const unsigned short id = iload->EnteredChunkId();
    // The first body read wins: in a file with chunk 1500 followed by 1000, the second is entered
    // and left unread. The loop still runs to the end of the object's chunks.
    if (!haveBody && id == kKxCurveSurfaceIntersectionChunk) {
      read = LoadBody(iload);
      haveBody = read == IOResultOk;
    } else if (!haveBody && id == kKxCurveSurfaceIntersectionOlderChunk) {
      read = LoadOlderBody(iload);
      haveBody = read == IOResultOk;
    }
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
  if (!haveBody) return IOResultError;
  // The trim holds a file id at this point, and the object it names may not be loaded yet. If the
  // later linking cannot be queued, the load fails.
  return QueueAfterLoad(iload) ? IOResultOk : IOResultError;
}

void KxCurveSurfaceIntersectionPoint::AfterLoad() {
  KxPoint::AfterLoad();
  m_trim.ResolveLoaded();
}

IOResult KxCurveSurfaceIntersectionPoint::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = KxPoint::SaveState(isave, callBase);
  // The snapshot has no chunk ids around these values, so LoadState must read them in exactly this
  // order: base, seed, trim.
  if (r == IOResultOk) r = m_seed.Save(isave);
  if (r == IOResultOk) r = m_trim.SaveState(isave);
  return r;
}

IOResult KxCurveSurfaceIntersectionPoint::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxPoint::LoadState(iload, callBase);
  if (r == IOResultOk) r = m_seed.Load(iload);
  if (r == IOResultOk) r = m_trim.LoadState(iload);
  return r;
}
