// The surface edge curve family: the conversions and trim-curve offer of the family, the whole class's
// construction with its seed, the rebuild through the kernel's edge curve, the seed's remapping when
// the surface object is replaced, references, chunks and snapshot, the trimmed class's hand-on, and
// the class registrations.
#include "curves/KxSurfaceEdgeCurve.h"

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "curves/KxSurfaceTrim.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaceCurves.h"
#include "surfaces/KxSurface.h"

namespace {

// Keeps a curve on the edge of a surface by storing only a surface reference and a (u, v) seed and
// asking the kernel for the edge at rebuild time. ComputeCurve also writes the clamped seed back,
// so a rebuild can change what is saved later. The setters check their input first, then hold for
// undo, change the member and invalidate, in that order. The trimmed class stores neither surface
// nor seed here and passes such requests to its input. Both classes register a loading form with
// the host during static initialisation.
ReferenceTarget* MakeLoadingWholeEdgeCurve() { return new KxWholeSurfaceEdgeCurve(); }
ReferenceTarget* MakeLoadingTrimmedEdgeCurve() { return new KxTrimmedSurfaceEdgeCurve(); }

struct SurfaceEdgeCurveRegistration {
  SurfaceEdgeCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeSurfaceEdgeCurveType), kKxSuperClassId,
                            &MakeLoadingWholeEdgeCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedSurfaceEdgeCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedEdgeCurve);
  }
};
// Constructing this constant is what runs the two registrations; nothing reads it afterwards.
const SurfaceEdgeCurveRegistration g_surfaceEdgeCurveRegistration;

}  // namespace

// --- KxSurfaceEdgeCurve ------------------------------------------------------------------------------

ReferenceTarget* KxSurfaceEdgeCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  // InputSurface() is virtual, so a trimmed edge curve converts onto the surface of its input.
  return CreateSurfaceCVCurve(t, cvCount, InputSurface(), 1);
}

ReferenceTarget* KxSurfaceEdgeCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return CreateSurfaceFitPointCurve(t, pointCount, InputSurface(), 1);
}

// --- KxWholeSurfaceEdgeCurve -------------------------------------------------------------------------

KxWholeSurfaceEdgeCurve::KxWholeSurfaceEdgeCurve() = default;

KxWholeSurfaceEdgeCurve::KxWholeSurfaceEdgeCurve(KxModel* model, Kx::SurfDirection, KxSurface* surface,
                                                 double)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeSurfaceEdgeCurveType)), m_seed(0.5, 0.5) {
  // The surface goes in through its reference slot instead of being written to m_surface here;
  // AssignReferenceSlot stores the target.
  if (surface != nullptr) ReplaceReferenceAndNotify(kSurfaceSlot, surface->ObjectId());
}

// Delegating first means the curve is registered and has its surface before GetCurve is asked for
// an edge below. An unusable seed leaves (0.5, 0.5) in place.
KxWholeSurfaceEdgeCurve::KxWholeSurfaceEdgeCurve(KxModel* model, Kx::SurfDirection direction,
                                                 KxSurface* surface, double value, TqGePoint2d seed)
    : KxWholeSurfaceEdgeCurve(model, direction, surface, value) {
  if (KxUsablePoint2d(seed)) m_seed = seed;
  Interval valid = InfiniteTimeInterval;
  const ZqCurveOnSurface* edge = ZqCurveOnSurface::Cast(GetCurve(0, valid));
  double a = 0.0, b = 0.0;
  // For an edge whose range runs from 2 to 6 the new seed is the edge's (u, v) at 4. The middle
  // lies away from the corners, where two edges are equally near. Without an edge the seed stays
  // as it was.
  if (edge != nullptr && edge->UVParameterRange(a, b) == ZqI::eOk) m_seed = edge->UVEvaluate((a + b) * 0.5);
}

KxWholeSurfaceEdgeCurve::KxWholeSurfaceEdgeCurve(const KxWholeSurfaceEdgeCurve& other)
    : Base(other), m_surface(other.m_surface), m_seed(other.m_seed) {}

KxWholeSurfaceEdgeCurve& KxWholeSurfaceEdgeCurve::operator=(const KxWholeSurfaceEdgeCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_surface = other.m_surface;
  m_seed = other.m_seed;
  return *this;
}

KxRuntimeTypeable* KxWholeSurfaceEdgeCurve::Copy() const { return new KxWholeSurfaceEdgeCurve(*this); }

Kx::Status KxWholeSurfaceEdgeCurve::SetInputSurface(KxSurface* surface) {
  // The dependency check comes before the undo hold, so a refused surface leaves neither a change
  // nor an undo record. Null skips the check and empties the slot.
  if (surface != nullptr && WouldDependOnItself(surface->ObjectId())) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(kSurfaceSlot, surface != nullptr ? surface->ObjectId() : nullptr);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeSurfaceEdgeCurve::SetSeedPoint(TqGePoint2d seed) {
  // A seed that is no number would save a file that never loads.
  if (!KxUsablePoint2d(seed)) return Kx::Failure;
  // The hold must precede the write: a snapshot taken later would already contain the new seed.
  HoldForUndo(0, 0);
  m_seed = seed;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// The own interval starts infinite and is narrowed by the surface alone, so a curve without a
// surface answers null for all times until it is invalidated.
ZqCurve* KxWholeSurfaceEdgeCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqSurface* s = m_surface != nullptr ? m_surface->GetSurface(t, own) : nullptr;
  ZqCurve* edge = nullptr;
  if (s != nullptr) {
    // The clamped seed is kept. With u running from 0 to 4, a seed u of 6 becomes 4 and does not
    // return to 6 if the box grows later.
    m_seed = Kx::SurfaceParameterPointInRange(m_seed, s);
    // The kernel's code is not passed on: no curve is the answer for every failure.
    if (ZqI::CreateEdgeCurve(s, m_seed, edge) != ZqI::eOk) {
      // The edge pointer starts as null, so the delete does nothing when the failed call left it
      // unset.
      delete edge;
      edge = nullptr;
    }
  }
  // Set for a null result too, so that a failed build has a validity as well.
  SetValidity(own);
  valid &= own;
  return edge;
}

ZqCurve* KxWholeSurfaceEdgeCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                   Interval& valid) {
  // It never trims: the answer's type is none.
  return KxSurfaceTrim::TrimCurve(*this, m_surface, Kx::TrimNone, t, surface, type, valid);
}

void KxWholeSurfaceEdgeCurve::ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) {
  // The old surface must still be in m_surface when this runs, because both this test and the seed
  // mapping read it.
  if (old == nullptr || m_surface == nullptr || old != m_surface->ObjectId()) return;
  HoldForUndo(0, 0);
  KxSurface* next = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(successor));
  // A seed u of 2 in a box from 0 to 4 sits halfway and becomes 5 in a box from 0 to 10. A
  // successor that is no KxSurface leaves the seed alone, but the curve is still invalidated.
  if (next != nullptr) m_seed = Kx::MapSurfaceParameterPoint(t, m_seed, m_surface, next);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxWholeSurfaceEdgeCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  // The mark is set here and not cleared here, so it has to be cleared before another walk or this
  // curve is passed over.
  if (BitFlags().GetBit(KxBitFlags::kVisitMark)) return;
  BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
  if (set.Contains(ObjectId())) NotifyCollectConnectedCurves(set);
}

Kx::Status KxWholeSurfaceEdgeCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_surface == nullptr) return Kx::Success;
  set.Add(m_surface->ObjectId());
  m_surface->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

ReferenceTarget* KxWholeSurfaceEdgeCurve::ReferenceSlotTarget(int i) {
  return i == kSurfaceSlot && m_surface != nullptr ? m_surface->ObjectId() : nullptr;
}

void KxWholeSurfaceEdgeCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a surface in the slot (a damaged file) leaves it empty.
  if (i == kSurfaceSlot) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

HostClassId KxWholeSurfaceEdgeCurve::ClassID() { return KxClassIdOf(Kx::KxWholeSurfaceEdgeCurveType); }
uint32_t KxWholeSurfaceEdgeCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeSurfaceEdgeCurve::ClassName() { return WStr(L"KxWholeSurfaceEdgeCurve"); }

IOResult KxWholeSurfaceEdgeCurve::Save(ISave* isave) {
  const IOResult result = Base::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxSurfaceEdgeCurveChunk);
  const IOResult written = KxWriteRaws(isave, m_seed.x, m_seed.y);
  // Runs even when the write failed, so the chunk is closed before the error is returned.
  isave->FinishChunk();
  return written;
}

IOResult KxWholeSurfaceEdgeCurve::Load(ILoad* iload) {
  IOResult result = Base::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // No further chunk is no error: the curve keeps the seed it was constructed with.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxSurfaceEdgeCurveChunk) {
    TqGePoint2d seed;
    // Read into a local so that a short or unusable seed never reaches m_seed.
    read = KxReadRaws(iload, seed.x, seed.y);
    if (read == IOResultOk && !KxUsablePoint2d(seed)) read = IOResultError;
    if (read == IOResultOk) m_seed = seed;
  }
  // The chunk is left even after a failed read; the read error then takes precedence over the
  // result of leaving.
  result = iload->LeaveChunk();
  return read != IOResultOk ? IOResultError : result;
}

IOResult KxWholeSurfaceEdgeCurve::SaveState(ISave* isave, BOOL callBase) {
  const IOResult result = Base::SaveState(isave, callBase);
  // The snapshot has no chunk ids, so LoadState must read the same two doubles in the same order
  // after the base part.
  return result != IOResultOk ? result : KxWriteRaws(isave, m_seed.x, m_seed.y);
}

IOResult KxWholeSurfaceEdgeCurve::LoadState(ILoad* iload, BOOL callBase) {
  IOResult result = Base::LoadState(iload, callBase);
  TqGePoint2d seed;
  if (result == IOResultOk) result = KxReadRaws(iload, seed.x, seed.y);
  if (result == IOResultOk && !KxUsablePoint2d(seed)) result = IOResultError;
  if (result == IOResultOk) m_seed = seed;
  return result;
}

// --- KxTrimmedSurfaceEdgeCurve -----------------------------------------------------------------------

KxTrimmedSurfaceEdgeCurve::KxTrimmedSurfaceEdgeCurve() = default;
KxTrimmedSurfaceEdgeCurve::KxTrimmedSurfaceEdgeCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedSurfaceEdgeCurve::KxTrimmedSurfaceEdgeCurve(const KxTrimmedSurfaceEdgeCurve& other) : Base(other) {}

KxSurface* KxTrimmedSurfaceEdgeCurve::InputSurface() {
  // The second argument is the answer when there is no input curve to ask.
  return OnInput(&KxSurfaceEdgeCurve::InputSurface, nullptr);
}

Kx::Status KxTrimmedSurfaceEdgeCurve::SetInputSurface(KxSurface* surface) {
  return OnInput(&KxSurfaceEdgeCurve::SetInputSurface, Kx::Failure, surface);
}

TqGePoint2d KxTrimmedSurfaceEdgeCurve::SeedPoint() {
  return OnInput(&KxSurfaceEdgeCurve::SeedPoint, TqGePoint2d());
}

Kx::Status KxTrimmedSurfaceEdgeCurve::SetSeedPoint(TqGePoint2d seed) {
  return OnInput(&KxSurfaceEdgeCurve::SetSeedPoint, Kx::Failure, seed);
}

ZqCurve* KxTrimmedSurfaceEdgeCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                     Interval& valid) {
  // The curve offered is this trimmed one, while the surface it is tested against comes from its
  // input.
  return KxSurfaceTrim::TrimCurve(*this, InputSurface(), Kx::TrimNone, t, surface, type, valid);
}

HostClassId KxTrimmedSurfaceEdgeCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedSurfaceEdgeCurveType); }
uint32_t KxTrimmedSurfaceEdgeCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedSurfaceEdgeCurve::ClassName() { return WStr(L"KxTrimmedSurfaceEdgeCurve"); }
