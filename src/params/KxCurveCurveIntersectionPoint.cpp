// KxCurveCurveIntersectionPoint: the seeded intersection of its two curves, the error point, the trims
// of both curves, chunks and snapshot.
#include "params/KxCurveCurveIntersectionPoint.h"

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
#include "kernel/ZqICurves.h"

namespace {

// Gives the loader an object with no model and no curves; Load and then AfterLoad fill it in.
ReferenceTarget* MakeLoadingIntersectionPoint() { return new KxCurveCurveIntersectionPoint(); }

// The constructor does the registering and the constant below runs it during static
// initialisation, so no other code has to call it. The id passed is the same one ClassID()
// returns.
struct IntersectionPointClassRegistration {
  IntersectionPointClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxCurveCurveIntersectionPointType), kKxSuperClassId,
                            &MakeLoadingIntersectionPoint);
  }
};
const IntersectionPointClassRegistration g_intersectionPointClassRegistration;

// Only the side is cleared. The parameter of the last successful intersection stays in each
// result, so check Side() before using one as a cut.
void UnsetSides(ZqCurveTrimPoint (&results)[2]) {
  for (ZqCurveTrimPoint& r : results) r.SetSide(ZqCurveTrimPoint::kUnset);
}

// Writes the parameter and then the side, the order LoadTrimPointState reads them in. Only the
// undo snapshot uses this form; Save goes through the trim point's own Save.
IOResult SaveTrimPointState(ISave* isave, const ZqCurveTrimPoint& p) {
  const IOResult r = KxWriteRaw(isave, p.Parameter());
  if (r != IOResultOk) return r;
  return KxWriteInt32(isave, p.Side());
}

// Reads into locals and replaces p only when both values arrived, so a failed read leaves the old
// trim point whole.
IOResult LoadTrimPointState(ILoad* iload, ZqCurveTrimPoint& p) {
  double parameter = 0.0;
  int32_t side = 0;
  IOResult r = KxReadRaw(iload, parameter);
  if (r == IOResultOk) r = KxReadInt32(iload, side);
  if (r == IOResultOk) p = ZqCurveTrimPoint(parameter, static_cast<ZqCurveTrimPoint::TrimDirection>(side));
  return r;
}

}  // namespace

KxCurveCurveIntersectionPoint::KxCurveCurveIntersectionPoint() = default;

KxCurveCurveIntersectionPoint::KxCurveCurveIntersectionPoint(KxModel* model, KxCurve* curve1, double seed1,
                                                             KxCurve* curve2, double seed2)
    : KxPoint(model, Kx::KxCurveCurveIntersectionPointType) {
  // The slot number is also the index into m_curves, m_seeds, m_results and m_trims, so curve 1
  // must stay at 0 and curve 2 at 1 throughout.
  ReplaceReferenceAndNotify(0, curve1);
  ReplaceReferenceAndNotify(1, curve2);
  // Seeds no setter would take start at 0.
  m_seeds[0] = ZqCurveTrimPoint(KxUsableValue(seed1) ? seed1 : 0.0, ZqCurveTrimPoint::kUnset);
  // The unset side tells ComputePoint to take the side from its first successful intersection.
  m_seeds[1] = ZqCurveTrimPoint(KxUsableValue(seed2) ? seed2 : 0.0, ZqCurveTrimPoint::kUnset);
}

// The curve pointers are copied directly, without ReplaceReferenceAndNotify, and the last results
// come along with the seeds.
KxCurveCurveIntersectionPoint::KxCurveCurveIntersectionPoint(const KxCurveCurveIntersectionPoint& other)
    : KxPoint(other) {
  for (int i = 0; i < 2; ++i) {
    m_seeds[i] = other.m_seeds[i];
    m_results[i] = other.m_results[i];
    m_curves[i] = other.m_curves[i];
    m_trims[i].CopyFrom(other.m_trims[i], other);
  }
}

KxCurveCurveIntersectionPoint& KxCurveCurveIntersectionPoint::operator=(
    const KxCurveCurveIntersectionPoint& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  for (int i = 0; i < 2; ++i) {
    m_seeds[i] = other.m_seeds[i];
    m_results[i] = other.m_results[i];
    m_curves[i] = other.m_curves[i];
    m_trims[i] = other.m_trims[i];
  }
  return *this;
}

KxCurveCurveIntersectionPoint::~KxCurveCurveIntersectionPoint() = default;

KxRuntimeTypeable* KxCurveCurveIntersectionPoint::Copy() const {
  return new KxCurveCurveIntersectionPoint(*this);
}

// --- Intersection ------------------------------------------------------------------------------------

TqGePoint3d* KxCurveCurveIntersectionPoint::ComputePoint(int t, Interval& valid) {
  // Builds both curves, brings the seeds into range, intersects, then evaluates curve 1. Besides
  // returning the point it updates m_seeds and m_results, and CurveTrimPoint depends on those
  // results. Each kernel failure on the way clears the result sides and returns null.
  Interval validity = InfiniteTimeInterval;
  // Whatever the answer, it holds only while both curves stay as they are at t.
  ZqCurve* g1 = m_curves[0] != nullptr ? m_curves[0]->GetCurve(t, validity) : nullptr;
  ZqCurve* g2 = m_curves[1] != nullptr ? m_curves[1]->GetCurve(t, validity) : nullptr;
  // Merged before the failure checks, so a null answer also carries the time span over which it
  // holds.
  valid &= validity;
  if (g1 == nullptr || g2 == nullptr) {
    UnsetSides(m_results);
    return nullptr;
  }
  // The clamped value is stored, not just used for this call. With a curve range of 0 to 5, a seed
  // of 7.5 becomes 5, and it stays 5 if the curve later grows longer.
  m_seeds[0].SetParameter(Kx::CurveParameterInRange(m_seeds[0].Parameter(), g1));
  m_seeds[1].SetParameter(Kx::CurveParameterInRange(m_seeds[1].Parameter(), g2));
  ZqCurveTrimPoint found[2];
  if (ZqI::CurveCurveIntersect(g1, g2, m_seeds[0], m_seeds[1], found[0], found[1]) != ZqI::eOk) {
    UnsetSides(m_results);
    return nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    // Learnt once and then kept: later builds find the side already set, and a failed build clears
    // the results but not the seeds. The kernel therefore receives the same side each time.
    if (m_seeds[i].Side() == ZqCurveTrimPoint::kUnset) m_seeds[i].SetSide(found[i].Side());
    m_results[i] = found[i];
    // Only the result is turned round. The seed keeps the side the kernel reported, so the next
    // intersection does not start from the reversed one.
    if (m_trims[i].Type() == Kx::TrimKeepOther)
      m_results[i].SetSide(KxTrimSuccessor::SideFor(found[i].Side(), Kx::TrimKeepOther));
  }
  TqGePoint3d p;
  // Only the parameter is used here, so a side turned round above does not affect the position.
  if (g1->Evaluate(m_results[0].Parameter(), p) != ZqI::eOk) {
    UnsetSides(m_results);
    return nullptr;
  }
  return new (std::nothrow) TqGePoint3d(p);
}

// Both curves must build even though only the first is evaluated. The seed is clamped for this
// call alone; unlike ComputePoint, this method changes neither seeds nor results.
TqGePoint3d* KxCurveCurveIntersectionPoint::ComputeErrorPoint(int t, Interval& valid) {
  Interval validity = InfiniteTimeInterval;
  ZqCurve* g1 = m_curves[0] != nullptr ? m_curves[0]->GetCurve(t, validity) : nullptr;
  ZqCurve* g2 = m_curves[1] != nullptr ? m_curves[1]->GetCurve(t, validity) : nullptr;
  if (g1 == nullptr || g2 == nullptr) return nullptr;
  TqGePoint3d p;
  if (g1->Evaluate(Kx::CurveParameterInRange(m_seeds[0].Parameter(), g1), p) != ZqI::eOk) return nullptr;
  valid &= validity;
  return new (std::nothrow) TqGePoint3d(p);
}

void KxCurveCurveIntersectionPoint::SetSeed(int i, double seed) {
  // A seed that is no number would save a file that never loads.
  if (!KxUsableValue(seed)) return;
  // Must come before the change, so that the recorded state still holds the old seed.
  HoldForUndo(0, 0);
  m_seeds[i].SetParameter(seed);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxCurveCurveIntersectionPoint::SetCurve1Seed(double seed) { SetSeed(0, seed); }

void KxCurveCurveIntersectionPoint::SetCurve2Seed(double seed) { SetSeed(1, seed); }

// --- Inputs and trims --------------------------------------------------------------------------------

Kx::Status KxCurveCurveIntersectionPoint::TrimCurve(int i, Kx::TrimType type) {
  // An unknown type and an unchanged type both leave before undo is recorded, so neither causes an
  // invalidation.
  if (!Kx::IsTrimType(type)) return Kx::Failure;
  if (type == m_trims[i].Type()) return Kx::Success;
  HoldForUndo(0, 0);
  // SetType works on whichever curve is in m_curves[i] at this moment, which is why SetInputCurve
  // calls it once before and once after exchanging the curve.
  m_trims[i].SetType(*this, m_curves[i], type);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCurveCurveIntersectionPoint::TrimCurve1(Kx::TrimType type) { return TrimCurve(0, type); }

Kx::Status KxCurveCurveIntersectionPoint::TrimCurve2(Kx::TrimType type) { return TrimCurve(1, type); }

Kx::Status KxCurveCurveIntersectionPoint::SetInputCurve(int i, KxCurve* curve) {
  // Tested before anything is recorded or untrimmed, so a refused curve leaves the point as it
  // was.
  if (WouldMakeCycle(curve)) return Kx::Failure;
  HoldForUndo(0, 0);
  const Kx::TrimType was = m_trims[i].Type();
  if (was != Kx::TrimNone) {
    // The old trim has to go while m_curves[i] is still the old curve; after the replacement this
    // call would be given the wrong one.
    m_trims[i].SetType(*this, m_curves[i], Kx::TrimNone);
    InvalidateForEdit(Kx::EditGeometry);
  }
  ReplaceReferenceAndNotify(i, curve);
  // TrimCurve returns early when the type is unchanged, so this trims the new curve only because
  // the type was set to TrimNone above.
  if (was != Kx::TrimNone) TrimCurve(i, was);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCurveCurveIntersectionPoint::SetInputCurve1(KxCurve* curve) { return SetInputCurve(0, curve); }

Kx::Status KxCurveCurveIntersectionPoint::SetInputCurve2(KxCurve* curve) { return SetInputCurve(1, curve); }

ZqCurveTrimPoint KxCurveCurveIntersectionPoint::CurveTrimPoint(int t, ReferenceTarget* curve,
                                                               Interval& valid) {
  // Called for its effect, not its return value: it brings m_results up to date for t and narrows
  // valid before a result is read.
  GetPoint(t, valid);
  KxModel* model = Model();
  KxCurve* asked = model != nullptr ? KxCurve::Cast(model->GetObject(curve)) : nullptr;
  if (asked == nullptr) return ZqCurveTrimPoint();
  for (int i = 0; i < 2; ++i) {
    KxCurve* trimmed = m_trims[i].Trimmed(*this);
    // The match is on the base curve of the trimmed curve, so the caller asks with the input
    // curve, not with the trimmed one.
    if (trimmed != nullptr && trimmed->BaseCurve() == asked) return m_results[i];
  }
  return ZqCurveTrimPoint();
}

// --- KxObject protocol -------------------------------------------------------------------------------

Kx::Status KxCurveCurveIntersectionPoint::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (KxCurve* curve : m_curves) {
    if (curve != nullptr) set.Add(curve->ObjectId());
  }
  for (KxCurve* curve : m_curves) {
    if (curve != nullptr) curve->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

Kx::Status KxCurveCurveIntersectionPoint::CopyAlsoIdSet(KxObjectIdSet& set) {
  for (KxPointTrim& trim : m_trims) {
    // The trimmed curves are not reference slots, so they are added here explicitly, together with
    // whatever their own copies need.
    if (KxCurve* trimmed = trim.Trimmed(*this)) {
      set.Add(trimmed->ObjectId());
      trimmed->CopyAlsoIdSet(set);
    }
  }
  return KxPoint::CopyAlsoIdSet(set);
}

int KxCurveCurveIntersectionPoint::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  // Needed because the two reference slots cover only the input curves; the base remapping has no
  // slot through which to reach the trimmed ones.
  for (KxPointTrim& trim : m_trims) trim.RemapCopied(map);
  return KxPoint::RemapReferences(map, notify);
}

ReferenceTarget* KxCurveCurveIntersectionPoint::ReferenceSlotTarget(int i) {
  return i == 0 || i == 1 ? m_curves[i] : nullptr;
}

void KxCurveCurveIntersectionPoint::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a curve (from a damaged file) leaves the slot empty.
  if (i == 0 || i == 1) m_curves[i] = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

HostClassId KxCurveCurveIntersectionPoint::ClassID() {
  return KxClassIdOf(Kx::KxCurveCurveIntersectionPointType);
}

WStr KxCurveCurveIntersectionPoint::ClassName() { return WStr(L"KxCurveCurveIntersectionPoint"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxCurveCurveIntersectionPoint::Save(ISave* isave) {
  IOResult r = KxPoint::Save(isave);
  if (r != IOResultOk) return r;
  // The trim chunk is opened inside this one, after the four trim points, and LoadBody expects
  // that nesting. The two FinishChunk calls at the end close the inner chunk and then the outer.
  isave->StartChunk(kKxIntersectionPointChunk);
  for (const ZqCurveTrimPoint* p : {&m_seeds[0], &m_seeds[1], &m_results[0], &m_results[1]}) {
    // After a failed write the remaining ones are skipped, but control still reaches both
    // FinishChunk calls, so the chunks stay balanced.
    if (r == IOResultOk) r = p->Save(isave);
  }
  isave->StartChunk(kKxIntersectionTrimChunk);
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[0].Type());
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[1].Type());
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[0].ReferenceId(isave, *this));
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[1].ReferenceId(isave, *this));
  isave->FinishChunk();
  isave->FinishChunk();
  return r;
}

IOResult KxCurveCurveIntersectionPoint::LoadBody(ILoad* iload) {
  // Everything is read into locals and copied to the members only after the trim types pass their
  // check, so a damaged body does not leave half of its values behind.
  ZqCurveTrimPoint points[4];
  for (ZqCurveTrimPoint& p : points) {
    if (p.Load(iload) != IOResultOk) return IOResultError;
  }
  int32_t types[2] = {0, 0};
  int32_t refIds[2] = {-1, -1};
  for (;;) {
    IOResult r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    const unsigned short id = iload->EnteredChunkId();
    IOResult read = IOResultOk;
    // The older chunk holds only the two types, so the ids keep their initial -1. Chunks with
    // other ids are entered and left unread.
    if (id == kKxIntersectionTrimChunk || id == kKxIntersectionOlderTrimChunk) {
      read = KxReadInt32(iload, types[0]);
      if (read == IOResultOk) read = KxReadInt32(iload, types[1]);
      if (read == IOResultOk && id == kKxIntersectionTrimChunk) read = KxReadInt32(iload, refIds[0]);
      if (read == IOResultOk && id == kKxIntersectionTrimChunk) read = KxReadInt32(iload, refIds[1]);
    }
    // The chunk is left before the read result is examined, so the reader is back at the outer
    // level even when the contents were bad.
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
  if (!Kx::IsTrimType(types[0]) || !Kx::IsTrimType(types[1])) return IOResultError;
  m_seeds[0] = points[0];
  m_seeds[1] = points[1];
  m_results[0] = points[2];
  m_results[1] = points[3];
  for (int i = 0; i < 2; ++i) m_trims[i].Load(iload, static_cast<Kx::TrimType>(types[i]), refIds[i]);
  return IOResultOk;
}

IOResult KxCurveCurveIntersectionPoint::Load(ILoad* iload) {
  IOResult r = KxPoint::Load(iload);
  if (r != IOResultOk) return r;
  bool haveBody = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    IOResult read = IOResultOk;
    // The first point chunk that loads is the one used; a later one with the same id is skipped.
    if (!haveBody && iload->EnteredChunkId() == kKxIntersectionPointChunk) {
      read = LoadBody(iload);
      haveBody = read == IOResultOk;
    }
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
  if (!haveBody) return IOResultError;
  // Until AfterLoad has run, the trims hold only what was read from the file; their curves are
  // linked there.
  return QueueAfterLoad(iload) ? IOResultOk : IOResultError;
}

void KxCurveCurveIntersectionPoint::AfterLoad() {
  KxPoint::AfterLoad();
  for (KxPointTrim& trim : m_trims) trim.ResolveLoaded();
}

IOResult KxCurveCurveIntersectionPoint::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = KxPoint::SaveState(isave, callBase);
  // LoadState must read in exactly this order: seeds, results, then both trims. Saving the results
  // as well lets undo bring back the last cut along with the seeds.
  for (const ZqCurveTrimPoint* p : {&m_seeds[0], &m_seeds[1], &m_results[0], &m_results[1]}) {
    if (r == IOResultOk) r = SaveTrimPointState(isave, *p);
  }
  for (const KxPointTrim& trim : m_trims) {
    if (r == IOResultOk) r = trim.SaveState(isave);
  }
  return r;
}

IOResult KxCurveCurveIntersectionPoint::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxPoint::LoadState(iload, callBase);
  // Each value is read only if the one before it succeeded. A failure part way leaves the earlier
  // values already replaced, and the error is returned to the caller.
  for (ZqCurveTrimPoint* p : {&m_seeds[0], &m_seeds[1], &m_results[0], &m_results[1]}) {
    if (r == IOResultOk) r = LoadTrimPointState(iload, *p);
  }
  for (KxPointTrim& trim : m_trims) {
    if (r == IOResultOk) r = trim.LoadState(iload);
  }
  return r;
}
