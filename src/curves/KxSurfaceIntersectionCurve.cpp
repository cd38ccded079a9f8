// The surface-intersection curve family: construction, the rebuild through the kernel's surface
// intersection with its second result, the trims of both surfaces and the trim-curve answers, the
// conversions handing the second trim over, the seed carried over a replaced first surface,
// references, chunks and snapshot, the trimmed class's hand-on, and the class registrations.
#include "curves/KxSurfaceIntersectionCurve.h"

#include <cmath>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

// The registry calls these factories to get an empty curve, so they use the default constructors;
// surfaces, seed and trims come afterwards from the load.
ReferenceTarget* MakeLoadingWholeIntersectionCurve() { return new KxWholeSurfaceIntersectionCurve(); }
ReferenceTarget* MakeLoadingTrimmedIntersectionCurve() { return new KxTrimmedSurfaceIntersectionCurve(); }

// The registrations live in a constructor so that defining one object at namespace scope runs them
// during static initialization. Both ids go through the same KxClassIdOf call that the ClassID
// methods return, so what a curve reports about itself is what the registry looks up.
struct SurfaceIntersectionCurveRegistration {
  SurfaceIntersectionCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeSurfaceIntersectionCurveType), kKxSuperClassId,
                            &MakeLoadingWholeIntersectionCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedSurfaceIntersectionCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedIntersectionCurve);
  }
};
const SurfaceIntersectionCurveRegistration g_surfaceIntersectionCurveRegistration;

// The trim-curve answer of a curve on first and second for the surface asked: the first's chain gives
// type1 and the curve itself, the second's type2 and second(), null (type untouched) any other.
template <class Second>
ZqCurve* AnswerBoth(KxCurve& curve, KxSurface* first, Kx::TrimType type1, KxSurface* second,
                    Kx::TrimType type2, int t, ReferenceTarget* surface, int* type, Interval& valid,
                    Second secondResult) {
  // The value -1 means that the surface belongs to neither chain so far. Membership is judged by
  // this value and not by the returned pointer: a matching surface whose curve cannot be built
  // gives null with a matched type, and must not fall through to the second chain.
  int matched = -1;
  ZqCurve* own = KxSurfaceTrim::TrimCurve(curve, first, type1, t, surface, &matched, valid);
  if (matched != -1) {
    if (type != nullptr) *type = matched;
    return own;
  }
  // Asked only to learn whether the surface belongs to the second chain; the curve is brought up to
  // date at t on the way.
  KxSurfaceTrim::TrimCurve(curve, second, type2, t, surface, &matched, valid);
  // The pointer from the call above is dropped because it is a curve on the first surface, which
  // is the wrong one here. Only after that call is secondResult asked, so it reads a second result
  // that is current at t.
  if (matched == -1) return nullptr;
  if (type != nullptr) *type = matched;
  return secondResult();
}

// m with its last row exactly (0, 0, 0, 1): products and inverses of affine matrices may leave
// rounding there, which the kernel refuses as a projective matrix.
TqGeMatrix3d AffinePart(TqGeMatrix3d m) {
  // Column 3 gets 1 and the others 0, so a last row such as (0, 1e-17, 0, 1) becomes exactly (0,
  // 0, 0, 1). The argument is a copy, so the caller's matrix stays as it was.
  for (int column = 0; column < 4; ++column) m(3, column) = column == 3 ? 1.0 : 0.0;
  return m;
}

}  // namespace

// --- KxWholeSurfaceIntersectionCurve -----------------------------------------------------------------

KxWholeSurfaceIntersectionCurve::KxWholeSurfaceIntersectionCurve() = default;

// An unusable seed is replaced by (0.5, 0.5) here because a constructor cannot return Failure as
// SetSeedPoint does. The surfaces are not stored directly but set as references;
// AssignReferenceSlot is what fills m_surfaces. A null surface leaves its slot empty.
KxWholeSurfaceIntersectionCurve::KxWholeSurfaceIntersectionCurve(KxModel* model, KxSurface* first,
                                                                 KxSurface* second, TqGePoint2d seed)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeSurfaceIntersectionCurveType)),
      m_seed(KxUsablePoint2d(seed) ? seed : TqGePoint2d(0.5, 0.5)) {
  if (first != nullptr) ReplaceReferenceAndNotify(kSurface1Slot, first->ObjectId());
  if (second != nullptr) ReplaceReferenceAndNotify(kSurface2Slot, second->ObjectId());
}

// The copy points at the same surfaces as the source, not at duplicates of them.
KxWholeSurfaceIntersectionCurve::KxWholeSurfaceIntersectionCurve(const KxWholeSurfaceIntersectionCurve& other)
    : Base(other),
      m_surfaces{other.m_surfaces[0], other.m_surfaces[1]},
      m_trims{other.m_trims[0], other.m_trims[1]},
      m_seed(other.m_seed),
      m_frame(other.m_frame) {}

KxWholeSurfaceIntersectionCurve& KxWholeSurfaceIntersectionCurve::operator=(
    const KxWholeSurfaceIntersectionCurve& other) {
  // Without this test a self-assignment would reach the reset below and throw away a second result
  // that is still good.
  if (this == &other) return *this;
  AssignFrom(other, 1);
  for (int i = 0; i < 2; ++i) {
    m_surfaces[i] = other.m_surfaces[i];
    m_trims[i] = other.m_trims[i];
  }
  // The old second result was computed from the surfaces held before the assignment, so it must
  // not outlive them.
  m_second.reset();
  m_seed = other.m_seed;
  m_frame = other.m_frame;
  return *this;
}

KxWholeSurfaceIntersectionCurve::~KxWholeSurfaceIntersectionCurve() = default;

KxRuntimeTypeable* KxWholeSurfaceIntersectionCurve::Copy() const {
  return new KxWholeSurfaceIntersectionCurve(*this);
}

// The index i serves both as reference slot and as index into m_surfaces and m_trims, which works
// because the slot constants are 0 and 1. The dependency test comes before the undo record so that
// a refusal leaves no trace.
Kx::Status KxWholeSurfaceIntersectionCurve::SetInputSurface(int i, KxSurface* surface) {
  if (surface != nullptr && WouldDependOnItself(surface->ObjectId())) return Kx::Failure;
  HoldForUndo(0, 0);
  // A trimming curve moves its trim to the new surface.
  const Kx::TrimType was = m_trims[i].Type();
  // The order matters: the trim is removed while m_surfaces[i] is still the old surface, then the
  // reference changes, and the last Trim call sees the new surface in the same array entry.
  // Replacing first would ask the new surface to give up a trim that sits on the old one.
  if (was != Kx::TrimNone) m_trims[i].Trim(*this, m_surfaces[i], Kx::TrimNone);
  ReplaceReferenceAndNotify(i, surface != nullptr ? surface->ObjectId() : nullptr);
  if (was != Kx::TrimNone) m_trims[i].Trim(*this, m_surfaces[i], was);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeSurfaceIntersectionCurve::SetSeedPoint(TqGePoint2d seed) {
  // A seed that is no number would save a file that never loads.
  if (!KxUsablePoint2d(seed)) return Kx::Failure;
  // The undo record has to be taken before the seed changes, or it would hold the new value. The
  // seed is stored as given; ComputeCurve brings it into the first surface's range at the next
  // rebuild.
  HoldForUndo(0, 0);
  m_seed = seed;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

ZqCurve* KxWholeSurfaceIntersectionCurve::SecondResult(int t, Interval& valid) {
  // GetCurve is called for its effect, not its answer: if a rebuild is due it runs ComputeCurve,
  // which refills m_second. The pointer is therefore read only afterwards.
  GetCurve(t, valid);
  return m_second.get();
}

ZqCurve* KxWholeSurfaceIntersectionCurve::ComputeCurve(int t, Interval& valid) {
  // Clearing first means that every path without a branch, whether a surface is missing or the
  // intersection fails, leaves no second result from an earlier time.
  m_second.reset();
  // The surfaces narrow this separate interval, not the caller's. With surfaces good for [0, 100]
  // and [50, 200] the curve's own validity is [50, 100]; a caller arriving with [60, 300] leaves
  // with [60, 100], yet the stored validity stays [50, 100]. Using the caller's interval directly
  // would shorten the stored one for reasons that have nothing to do with this curve.
  Interval own = InfiniteTimeInterval;
  ZqSurface* s1 = m_surfaces[0] != nullptr ? m_surfaces[0]->GetSurface(t, own) : nullptr;
  ZqSurface* s2 = m_surfaces[1] != nullptr ? m_surfaces[1]->GetSurface(t, own) : nullptr;
  ZqCurve* first = nullptr;
  if (s1 != nullptr && s2 != nullptr) {
    // The adjusted seed is written back, so the change lasts. A seed of (1.4, 0.3) on a box of 0
    // to 1 both ways becomes (1, 0.3), and it stays there even if the surface's box later grows to
    // 2.
    m_seed = Kx::SurfaceParameterPointInRange(m_seed, s1);
    ZqCurve* second = nullptr;
    // The kernel's code is not passed on: no curve is the answer for every failure.
    if (Intersect(*s1, *s2, first, second)) {
      // Ownership splits here: this curve keeps the second result, while the first goes back to
      // the caller as the return value.
      m_second.reset(second);
    } else {
      // Intersect can fail after the kernel has already made both curves, when carrying them
      // forward goes wrong, so both are deleted. Deleting a null pointer does nothing, which
      // covers a failure before any were made.
      delete first;
      delete second;
      first = nullptr;
    }
  }
  SetValidity(own);
  valid &= own;
  return first;
}

bool KxWholeSurfaceIntersectionCurve::Intersect(const ZqSurface& s1, const ZqSurface& s2, ZqCurve*& first,
                                                ZqCurve*& second) const {
  // The kernel call takes a second parameter point after the seed. This curve keeps a seed for the
  // first surface only, so a fixed (0, 0) is passed.
  const TqGePoint2d unused(0.0, 0.0);
  if (m_frame.isIdentity())
    return ZqI::SurfaceSurfaceIntersection(&s1, &s2, m_seed, unused, first, second) == ZqI::eOk;
  // Found where the source curve found it: the uv curves are the same on the surfaces carried forward.
  const TqGeMatrix3d back = AffinePart(m_frame.inverse());
  // The surfaces passed in are const and belong to the input surfaces, so private copies are
  // transformed instead. The smart pointers free them on each of the returns below.
  const std::unique_ptr<ZqSurface> back1(ZqSurface::Cast(s1.Copy()));
  const std::unique_ptr<ZqSurface> back2(ZqSurface::Cast(s2.Copy()));
  if (back1 == nullptr || back2 == nullptr || back1->Transform(back) != ZqI::eOk ||
      back2->Transform(back) != ZqI::eOk)
    return false;
  if (ZqI::SurfaceSurfaceIntersection(back1.get(), back2.get(), m_seed, unused, first, second) != ZqI::eOk)
    return false;
  // If the first transform fails the second is not tried. Both curves are then left in the output
  // parameters, and ComputeCurve deletes them.
  return first->Transform(m_frame) == ZqI::eOk && second->Transform(m_frame) == ZqI::eOk;
}

TqArray<TqGePoint3d>* KxWholeSurfaceIntersectionCurve::ComputeErrorPoints(int t) {
  // This interval only satisfies GetSurface; the points carry no validity, so it is discarded.
  Interval scratch = InfiniteTimeInterval;
  auto* points = new TqArray<TqGePoint3d>(0, 8);
  for (KxSurface* surface : m_surfaces) {
    ZqSurface* s = surface != nullptr ? surface->GetSurface(t, scratch) : nullptr;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    TqGePoint3d p;
    if (s != nullptr) s->ParameterRange(u0, u1, v0, v1);
    // The box's lower corner: (0, 0) need not lie on the surface at all.
    if (s == nullptr || s->Evaluate(u0, v0, p) != ZqI::eOk) {
      delete points;
      return nullptr;
    }
    points->append(p);
  }
  return points;
}

ZqCurve* KxWholeSurfaceIntersectionCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                           Interval& valid) {
  // The lambda captures this and reads m_second when it is called. Passing the pointer itself
  // would fix it before AnswerBoth brings the curve up to date, and a rebuild on the way deletes
  // that object.
  return AnswerBoth(*this, m_surfaces[0], m_trims[0].Type(), m_surfaces[1], m_trims[1].Type(), t, surface,
                    type, valid, [this] { return m_second.get(); });
}

void KxWholeSurfaceIntersectionCurve::ObjectReplaced(int t, ReferenceTarget* old,
                                                     ReferenceTarget* successor) {
  // Only the first surface matters because the seed is given in its parameters; replacing the
  // second leaves the seed meaningful as it is. The comparison needs m_surfaces[0] to be still the
  // old surface, so this has to run before the reference is switched.
  if (old == nullptr || m_surfaces[0] == nullptr || old != m_surfaces[0]->ObjectId()) return;
  KxSurface* next = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(successor));
  if (next == nullptr) return;
  HoldForUndo(0, 0);
  // The seed keeps its relative place: u = 0.5 in a range of 0 to 2 is a quarter of the way, so in
  // a new range of 0 to 8 it becomes 2. The reference itself is not changed here.
  m_seed = Kx::MapSurfaceParameterPoint(t, m_seed, m_surfaces[0], next);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxWholeSurfaceIntersectionCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  if (BitFlags().GetBit(KxBitFlags::kVisitMark)) return;
  // The mark is set before the dependents are told, so a walk that comes back to this curve stops
  // at the test above instead of recursing. It is set even when the curve is not in the set.
  BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
  if (set.Contains(ObjectId())) NotifyCollectConnectedCurves(set);
}

template <class Make>
ReferenceTarget* KxWholeSurfaceIntersectionCurve::Convert(int t, Make make) {
  // Without geometry at t there is nothing to convert: the replacing step would delete this curve.
  Interval valid = InfiniteTimeInterval;
  if (GetCurve(t, valid) == nullptr) return nullptr;
  KxModel* model = Model();
  // The curve on the second surface is made with replace 0, so this curve and its trims still
  // exist for the handover below. If the new curve cannot take a trim, or there is no trimmed
  // second surface, the handover is skipped and the conversion still goes on.
  ReferenceTarget* onSecond = make(m_surfaces[1], 0);
  KxObject* made = model != nullptr ? model->GetObject(onSecond) : nullptr;
  KxSurfaceTrimmer* taker = KxSurfaceTrimmer::Of(made);
  auto* trimmed = KxTrimmedSurface::Cast(m_trims[1].Trimmed(*this));
  if (taker != nullptr && trimmed != nullptr) {
    // The second surface's trim goes to the curve on that surface.
    HoldForUndo(0, 0);
    // The link is set from both ends: the new curve learns its trimmed surface and trim type, and
    // the surface learns its new generator. The type must be read before the Set call clears it.
    // Set only lets go of the surface here, whereas Trim with TrimNone would remove the trim that
    // has just been handed over.
    taker->SetTrimmedSurface(trimmed, m_trims[1].Type());
    trimmed->SetTrimCurveGenerator(made);
    m_trims[1].Set(nullptr, Kx::TrimNone);
    InvalidateForEdit(Kx::EditGeometry);
  }
  // The replacing step comes last because this curve's members are still needed until then. Only
  // the curve on the first surface is returned; the other one is reached through the model.
  return make(m_surfaces[0], 1);
}

ReferenceTarget* KxWholeSurfaceIntersectionCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  // The replace flag is passed straight on, so one callable serves both the added curve and the
  // replacing one.
  return Convert(t, [&](KxSurface* s, int replace) { return CreateSurfaceCVCurve(t, cvCount, s, replace); });
}

ReferenceTarget* KxWholeSurfaceIntersectionCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return Convert(
      t, [&](KxSurface* s, int replace) { return CreateSurfaceFitPointCurve(t, pointCount, s, replace); });
}

Kx::Status KxWholeSurfaceIntersectionCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (KxSurface* s : m_surfaces) {
    if (s != nullptr) set.Add(s->ObjectId());
  }
  for (KxSurface* s : m_surfaces) {
    if (s != nullptr) s->AppendTransformAlsoIdSet(set);
  }
  return Kx::Success;
}

void KxWholeSurfaceIntersectionCurve::RebaseParentFrame(const TqGeMatrix3d& oldParent,
                                                        const TqGeMatrix3d& newParent) {
  // The inverse below needs an invertible parent, and without one the kept frame stays.
  if (newParent.isSingular()) return;
  // The product applies from right to left: the kept frame, then the old parent out to world
  // space, then the inverse of the new parent into its space. With an identity frame, an old
  // parent shifted by 10 along x and a new one by 4, a point at x = 1 goes to 11 and then to 7, a
  // change of 6. Later imports multiply onto this, so none of them is lost.
  const TqGeMatrix3d frame = AffinePart(newParent.inverse() * oldParent * m_frame);
  // Intersect inverts the frame at rebuilds, so a product that has become singular is not taken
  // over.
  if (frame.isSingular()) return;
  m_frame = frame;
  InvalidateForEdit(Kx::EditGeometry);
}

Kx::Status KxWholeSurfaceIntersectionCurve::CopyAlsoIdSet(KxObjectIdSet& set) {
  // The trimmed surfaces are not among the two reference slots, so they have to be added to the
  // set explicitly.
  for (const KxSurfaceTrim& trim : m_trims) trim.AddToCopySet(*this, set);
  return Base::CopyAlsoIdSet(set);
}

int KxWholeSurfaceIntersectionCurve::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  // The trims hold links outside the reference slots, so they are remapped here in addition to
  // what the base does.
  for (KxSurfaceTrim& trim : m_trims) trim.Remap(map);
  Base::RemapReferences(map, notify);
  return 1;
}

ReferenceTarget* KxWholeSurfaceIntersectionCurve::ReferenceSlotTarget(int i) {
  if (i != kSurface1Slot && i != kSurface2Slot) return nullptr;
  return m_surfaces[i] != nullptr ? m_surfaces[i]->ObjectId() : nullptr;
}

void KxWholeSurfaceIntersectionCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a surface in a slot (a damaged file) leaves it empty.
  if (i == kSurface1Slot || i == kSurface2Slot)
    m_surfaces[i] = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

HostClassId KxWholeSurfaceIntersectionCurve::ClassID() {
  return KxClassIdOf(Kx::KxWholeSurfaceIntersectionCurveType);
}
uint32_t KxWholeSurfaceIntersectionCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeSurfaceIntersectionCurve::ClassName() { return WStr(L"KxWholeSurfaceIntersectionCurve"); }

IOResult KxWholeSurfaceIntersectionCurve::Save(ISave* isave) {
  IOResult r = Base::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxSurfaceIntersectionCurveChunk);
  // LoadFields reads these values back in the same order: seed, both types, then both reference
  // ids. The types and ids are grouped by kind, not by surface, and changing that would misread
  // existing files.
  r = KxWriteRaws(isave, m_seed.x, m_seed.y);
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[0].Type());
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[1].Type());
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[0].ReferenceId(isave, *this));
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trims[1].ReferenceId(isave, *this));
  // The chunk is closed even after a failed write, so chunk starts and ends stay paired; the error
  // is kept in r and returned below.
  isave->FinishChunk();
  // Only an imported curve writes its change of frame: every other file reads as before.
  if (r != IOResultOk || m_frame.isIdentity()) return r;
  isave->StartChunk(kKxSurfaceIntersectionFrameChunk);
  // Three rows of four give the 12 values. The last row is left out because it is (0, 0, 0, 1) for
  // an affine frame and so carries no information.
  for (int row = 0; row < 3 && r == IOResultOk; ++row)
    r = KxWriteRaws(isave, m_frame(row, 0), m_frame(row, 1), m_frame(row, 2), m_frame(row, 3));
  isave->FinishChunk();
  return r;
}

IOResult KxWholeSurfaceIntersectionCurve::LoadFields(ILoad* iload) {
  TqGePoint2d seed;
  int32_t types[2] = {0, 0};
  int32_t refIds[2] = {-1, -1};
  // Everything is read into locals and checked before any member is set, so a short or invalid
  // chunk leaves the seed and trims as they were.
  IOResult read = KxReadRaws(iload, seed.x, seed.y, types[0], types[1], refIds[0], refIds[1]);
  if (read == IOResultOk &&
      (!KxUsablePoint2d(seed) || !Kx::IsTrimType(types[0]) || !Kx::IsTrimType(types[1])))
    read = IOResultError;
  if (read != IOResultOk) return IOResultError;
  m_seed = seed;
  for (int i = 0; i < 2; ++i) m_trims[i].Loaded(iload, types[i], refIds[i]);
  return IOResultOk;
}

IOResult KxWholeSurfaceIntersectionCurve::LoadFrame(ILoad* iload) {
  TqGeMatrix3d frame;
  for (int row = 0; row < 3; ++row) {
    if (KxReadRaws(iload, frame(row, 0), frame(row, 1), frame(row, 2), frame(row, 3)) != IOResultOk)
      return IOResultError;
    // Finite values are checked before the singular test, because NaN makes ordinary comparisons
    // false and could slip through a test based on them.
    for (int column = 0; column < 4; ++column)
      if (!std::isfinite(frame(row, column))) return IOResultError;
  }
  // A change that cannot be undone finds no branch.
  if (frame.isSingular()) return IOResultError;
  m_frame = frame;
  return IOResultOk;
}

IOResult KxWholeSurfaceIntersectionCurve::Load(ILoad* iload) {
  IOResult r = Base::Load(iload);
  if (r != IOResultOk) return r;
  // Save leaves the frame chunk out for an identity frame, so its absence has to mean identity and
  // not whatever this object held before.
  m_frame.setToIdentity();
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) return IOResultOk;
    if (r != IOResultOk) return r;
    IOResult read = IOResultOk;
    // The two chunks fill separate members, so their order in the file does not matter. An id that
    // matches neither is left unread, and LeaveChunk steps over it.
    if (iload->EnteredChunkId() == kKxSurfaceIntersectionCurveChunk) read = LoadFields(iload);
    if (iload->EnteredChunkId() == kKxSurfaceIntersectionFrameChunk) read = LoadFrame(iload);
    // The chunk is left before the read result is looked at, so the stream is out of it even when
    // the load fails.
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
}

IOResult KxWholeSurfaceIntersectionCurve::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = Base::SaveState(isave, callBase);
  if (r == IOResultOk) r = KxWriteRaws(isave, m_seed.x, m_seed.y);
  // LoadState must follow this order: base state, seed, first trim, second trim. After a failure
  // the remaining writes are skipped and the first error is returned.
  for (const KxSurfaceTrim& trim : m_trims) {
    if (r == IOResultOk) r = trim.SaveState(isave);
  }
  return r;
}

IOResult KxWholeSurfaceIntersectionCurve::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = Base::LoadState(iload, callBase);
  TqGePoint2d seed;
  if (r == IOResultOk) r = KxReadRaws(iload, seed.x, seed.y);
  // The check stands between the reads so that an unusable seed stops the trims from being loaded
  // as well.
  if (r == IOResultOk && !KxUsablePoint2d(seed)) r = IOResultError;
  for (KxSurfaceTrim& trim : m_trims) {
    if (r == IOResultOk) r = trim.LoadState(iload);
  }
  if (r == IOResultOk) m_seed = seed;
  return r;
}

// --- KxTrimmedSurfaceIntersectionCurve ---------------------------------------------------------------

KxTrimmedSurfaceIntersectionCurve::KxTrimmedSurfaceIntersectionCurve() = default;
KxTrimmedSurfaceIntersectionCurve::KxTrimmedSurfaceIntersectionCurve(KxModel* model, KxCurve* input)
    : Base(model, input) {}
KxTrimmedSurfaceIntersectionCurve::KxTrimmedSurfaceIntersectionCurve(
    const KxTrimmedSurfaceIntersectionCurve& other)
    : Base(other) {}

// This class keeps no surfaces, seed or trims of its own. Each of these methods gives OnInput the
// family method to call on the input, the fallback answer, and then any arguments. The method
// pointers are virtual, so the input's own override runs.
KxSurface* KxTrimmedSurfaceIntersectionCurve::InputSurface1() {
  return OnInput(&KxSurfaceIntersectionCurve::InputSurface1, nullptr);
}
Kx::Status KxTrimmedSurfaceIntersectionCurve::SetInputSurface1(KxSurface* surface) {
  return OnInput(&KxSurfaceIntersectionCurve::SetInputSurface1, Kx::Failure, surface);
}
KxSurface* KxTrimmedSurfaceIntersectionCurve::InputSurface2() {
  return OnInput(&KxSurfaceIntersectionCurve::InputSurface2, nullptr);
}
Kx::Status KxTrimmedSurfaceIntersectionCurve::SetInputSurface2(KxSurface* surface) {
  return OnInput(&KxSurfaceIntersectionCurve::SetInputSurface2, Kx::Failure, surface);
}
TqGePoint2d KxTrimmedSurfaceIntersectionCurve::SeedPoint() {
  return OnInput(&KxSurfaceIntersectionCurve::SeedPoint, TqGePoint2d());
}
Kx::Status KxTrimmedSurfaceIntersectionCurve::SetSeedPoint(TqGePoint2d seed) {
  return OnInput(&KxSurfaceIntersectionCurve::SetSeedPoint, Kx::Failure, seed);
}
Kx::TrimType KxTrimmedSurfaceIntersectionCurve::TrimType1() {
  return OnInput(&KxSurfaceIntersectionCurve::TrimType1, Kx::TrimNone);
}
int KxTrimmedSurfaceIntersectionCurve::CanTrimSurface1() {
  return OnInput(&KxSurfaceIntersectionCurve::CanTrimSurface1, 0);
}
// Setters fall back to Failure, so a caller can tell that nothing took the change, while the
// queries fall back to null, 0 or TrimNone.
Kx::Status KxTrimmedSurfaceIntersectionCurve::TrimSurface1(Kx::TrimType type) {
  return OnInput(&KxSurfaceIntersectionCurve::TrimSurface1, Kx::Failure, type);
}
Kx::TrimType KxTrimmedSurfaceIntersectionCurve::TrimType2() {
  return OnInput(&KxSurfaceIntersectionCurve::TrimType2, Kx::TrimNone);
}
int KxTrimmedSurfaceIntersectionCurve::CanTrimSurface2() {
  return OnInput(&KxSurfaceIntersectionCurve::CanTrimSurface2, 0);
}
Kx::Status KxTrimmedSurfaceIntersectionCurve::TrimSurface2(Kx::TrimType type) {
  return OnInput(&KxSurfaceIntersectionCurve::TrimSurface2, Kx::Failure, type);
}
// The conversion runs on the input, so with a whole curve as input it is that curve, uncut, which
// is converted and replaced.
ReferenceTarget* KxTrimmedSurfaceIntersectionCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  return OnInput(&KxSurfaceIntersectionCurve::ConvertToSurfaceCVCurve, nullptr, t, cvCount);
}
ReferenceTarget* KxTrimmedSurfaceIntersectionCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return OnInput(&KxSurfaceIntersectionCurve::ConvertToSurfaceFitPointCurve, nullptr, t, pointCount);
}

ZqCurve* KxTrimmedSurfaceIntersectionCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                             Interval& valid) {
  // The generator cuts the branch on the first surface; on the second the whole curve's own branch is
  // the curve that lies there.
  auto* whole = dynamic_cast<KxWholeSurfaceIntersectionCurve*>(WholeCurve());
  // Passing this curve, not the input, makes the answer for the first chain the cut branch. The
  // surfaces and types come from the input through the methods above, and valid is captured by
  // reference so that SecondResult narrows the caller's interval.
  return AnswerBoth(*this, InputSurface1(), TrimType1(), InputSurface2(), TrimType2(), t, surface, type,
                    valid,
                    [&]() -> ZqCurve* { return whole != nullptr ? whole->SecondResult(t, valid) : nullptr; });
}

HostClassId KxTrimmedSurfaceIntersectionCurve::ClassID() {
  return KxClassIdOf(Kx::KxTrimmedSurfaceIntersectionCurveType);
}
uint32_t KxTrimmedSurfaceIntersectionCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedSurfaceIntersectionCurve::ClassName() { return WStr(L"KxTrimmedSurfaceIntersectionCurve"); }
