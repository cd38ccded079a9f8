// KxModel: fusing two control vertices or points into one shared one, and unfusing a shared one into
// one of its own per holder.
//
// The holders do the grid work (each kind's fuse and unfuse step below); the model decides what is
// kept, hands the holders over one by one and deletes what is dropped. Every holder taking part is
// checked for a step of its own before anything changes, so a refused operation changes nothing and
// records nothing; once past the checks, the holders' steps cannot fail.
#include <vector>

#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "curves/KxFitPointCurve.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "kernel/ZqSurface.h"
#include "params/KxCV.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxPoint.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxFitPointSurface.h"

using kxmodel::Member;

namespace {

// The vertex fuse step of holder: every position holding old takes replacement. The CV surface, the
// whole CV curve and the whole surface-space curve have one; a trimmed curve never holds vertices of
// its own.
bool HasCVFuseStep(KxObject* holder) {
  return KxCVSurface::Cast(holder) != nullptr || KxWholeCVCurve::Cast(holder) != nullptr ||
         KxWhole2dSurfaceCurve::Cast(holder) != nullptr;
}

void FuseCVInto(KxObject* holder, ReferenceTarget* old, ReferenceTarget* replacement) {
  if (KxCVSurface* surface = KxCVSurface::Cast(holder)) surface->FuseCV(old, replacement);
  if (KxWholeCVCurve* curve = KxWholeCVCurve::Cast(holder)) curve->FuseCV(old, replacement);
  if (KxWhole2dSurfaceCurve* curve = KxWhole2dSurfaceCurve::Cast(holder)) curve->FuseCV(old, replacement);
}

// The vertex unfuse step: every position holding cv gets a new vertex of its own at its place at t. A
// CV surface needs its shape at t for that.
bool CanUnFuseCVIn(KxObject* holder, int t) {
  if (KxWholeCVCurve::Cast(holder) != nullptr) return true;
  if (KxWhole2dSurfaceCurve::Cast(holder) != nullptr) return true;
  KxCVSurface* surface = KxCVSurface::Cast(holder);
  Interval scratch = InfiniteTimeInterval;
  return surface != nullptr && surface->GetSurface(t, scratch) != nullptr;
}

void UnFuseCVIn(KxObject* holder, int t, ReferenceTarget* cv) {
  if (KxCVSurface* surface = KxCVSurface::Cast(holder)) surface->UnFuseCV(t, cv);
  if (KxWholeCVCurve* curve = KxWholeCVCurve::Cast(holder)) curve->UnFuseCV(t, cv);
  if (KxWhole2dSurfaceCurve* curve = KxWhole2dSurfaceCurve::Cast(holder)) curve->UnFuseCV(t, cv);
}

// The point fuse step of a holder of a surface parameter point: whole fit-point curves (the curve's side
// only, so undo and invalidation are recorded here). Surface fit-point curves are not built yet; a
// fit-point surface takes a fused point through the model's replacement, not point by point.
KxWholeFitPointCurve* PointFuseHolder(KxObject* holder) { return KxWholeFitPointCurve::Cast(holder); }

// The point unfuse step: whole fit-point curves and fit-point surfaces give each place holding point a
// new free point of its own. A surface whose grid does not hold point (an owner link left without a
// position) has no step: its own unfuse would refuse half-way through the model's.
bool CanUnFusePointIn(KxObject* holder, ReferenceTarget* point) {
  if (KxWholeFitPointCurve::Cast(holder) != nullptr) return true;
  KxFitPointSurface* surface = KxFitPointSurface::Cast(holder);
  return surface != nullptr && surface->PointUseCount(point) > 0;
}

void UnFusePointIn(KxObject* holder, int t, ReferenceTarget* point) {
  if (KxWholeFitPointCurve* curve = KxWholeFitPointCurve::Cast(holder)) curve->UnFusePoint(t, point);
  if (KxFitPointSurface* surface = KxFitPointSurface::Cast(holder)) surface->UnFusePoint(t, point);
}

std::vector<ReferenceTarget*> OwnersOf(const KxObject& object) {
  std::vector<ReferenceTarget*> owners;
  for (int i = 0; i < object.OwnerCount(); ++i) owners.push_back(object.OwnerId(i));
  return owners;
}

// Removes every owner of object, bounded by the count seen first (a kind that keeps an owner cannot
// loop).
void LeaveAllOwners(KxObject& object) {
  for (int n = object.OwnerCount(); n > 0 && object.OwnerCount() > 0; --n)
    object.RemoveOwner(object.OwnerId(0));
}

bool IsPlaneVertex(const KxCV& cv) { return cv.Type() == Kx::Kx2dCVType; }

}  // namespace

Kx::Status KxModel::FuseCV(ReferenceTarget* keepId, ReferenceTarget* dropId) {
  KxCV* keep = KxCV::Cast(Member(*this, keepId));
  KxCV* drop = KxCV::Cast(Member(*this, dropId));
  if (keep == nullptr || drop == nullptr || keep == drop) return Kx::Failure;
  // A surface-space vertex holds (u, v): it never goes into a grid of world positions, nor the reverse.
  if (IsPlaneVertex(*keep) != IsPlaneVertex(*drop)) return Kx::Failure;
  const Kx::Types keepType = keep->Type();
  if (keepType != Kx::KxNonDependentCVType && keepType != Kx::KxNonDependentCVLiteType &&
      keepType != Kx::Kx2dCVType)
    return Kx::Failure;
  // Without a holder of drop there is nothing to hand over.
  if (drop->OwnerCount() == 0) return Kx::Failure;
  const bool sameHolder =
      keep->OwnerCount() <= 1 && drop->OwnerCount() <= 1 && keep->OwnerId(0) == drop->OwnerId(0);
  KxObject* liteHolder = nullptr;
  if (!sameHolder && keepType == Kx::KxNonDependentCVLiteType) {
    liteHolder = Member(*this, keep->OwnerId(0));
    if (liteHolder != nullptr && !HasCVFuseStep(liteHolder)) return Kx::Failure;
  }
  for (ReferenceTarget* owner : OwnersOf(*drop)) {
    if (!HasCVFuseStep(Member(*this, owner))) return Kx::Failure;
  }

  HoldForUndo(0, 0);
  if (!sameHolder && keepType == Kx::KxNonDependentCVLiteType) {
    // A light vertex lives in its one holder's frame: a shared vertex must be free.
    auto* lite = static_cast<KxNonDependentCVLite*>(keep);
    auto* free = new KxNonDependentCV(this, ZqControlVertex());
    free->CopyFromLite(*lite);
    Interval scratch = InfiniteTimeInterval;
    free->GetCV(0, scratch);
    if (liteHolder != nullptr) FuseCVInto(liteHolder, keepId, free->ObjectId());
    DeleteObject(0, keepId, liteHolder, 1);
    keep = free;
    keepId = free->ObjectId();
  }
  // Each holder of drop takes keep; drop goes with its last holder.
  for (int n = drop->OwnerCount(); n > 0; --n) {
    if (Member(*this, dropId) == nullptr || drop->OwnerCount() == 0) break;
    KxObject* holder = Member(*this, drop->OwnerId(0));
    if (holder == nullptr) break;
    FuseCVInto(holder, dropId, keepId);
    DeleteObject(0, dropId, holder, 1);
  }
  // Every holder that took keep has invalidated itself; keep's other holders keep their shapes, so
  // a fuse costs the same however many holders keep already has.
  Interval scratch = InfiniteTimeInterval;
  keep->GetCV(0, scratch);
  if (keep->IsFused() == 0) keep->SetFused(1);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxModel::FusePoint(ReferenceTarget* keepId, ReferenceTarget* dropId) {
  KxPoint* keep = KxPoint::Cast(Member(*this, keepId));
  KxPoint* drop = KxPoint::Cast(Member(*this, dropId));
  if (keep == nullptr || drop == nullptr || keep == drop || IsFusablePoint(keepId, dropId) == 0)
    return Kx::Failure;
  const bool onSurface = keep->Type() == Kx::KxSurfaceParameterPointType &&
                         drop->Type() == Kx::KxSurfaceParameterPointType && keep->OwnerCount() > 0 &&
                         drop->OwnerCount() > 0;
  if (onSurface) {
    // Held point by point: each holder must have a fuse step of its own.
    for (ReferenceTarget* owner : OwnersOf(*drop)) {
      if (PointFuseHolder(Member(*this, owner)) == nullptr) return Kx::Failure;
    }
    HoldForUndo(0, 0);
    for (int n = drop->OwnerCount(); n > 0 && drop->OwnerCount() > 0; --n) {
      KxWholeFitPointCurve* holder = PointFuseHolder(Member(*this, drop->OwnerId(0)));
      if (holder == nullptr) break;
      holder->HoldForUndo(0, 0);
      holder->FusePoint(dropId, keepId);
      drop->RemoveOwner(holder->ObjectId());
      holder->InvalidateForEdit(Kx::EditGeometry);
    }
    DeleteObject(0, dropId, nullptr, 1);
    if (Member(*this, keepId) != nullptr && keep->IsFused() == 0) keep->SetFused(1);
    InvalidateForEdit(Kx::EditGeometry);
    return Kx::Success;
  }
  // keep takes drop's place in every reference to drop: keep must not depend on drop, or it would end
  // up referring to itself.
  if (keep->RefersTo(dropId) != 0) return Kx::Failure;
  HoldForUndo(0, 0);
  if (ReplaceObject(0, drop, keep) != Kx::Success) return Kx::Failure;
  // The replacement has invalidated keep and its dependents already.
  if (Member(*this, keepId) != nullptr) {
    Interval scratch = InfiniteTimeInterval;
    keep->GetPoint(0, scratch);
    if (keep->IsFused() == 0) keep->SetFused(1);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxModel::UnFuseCV(ReferenceTarget* id, int t) {
  if (IsUnFusableCV(id, t) == 0) return Kx::Failure;
  KxCV* cv = KxCV::Cast(Member(*this, id));
  const std::vector<ReferenceTarget*> owners = OwnersOf(*cv);
  for (ReferenceTarget* owner : owners) {
    if (!CanUnFuseCVIn(Member(*this, owner), t)) return Kx::Failure;
  }
  HoldForUndo(0, 0);
  Interval scratch = InfiniteTimeInterval;
  cv->GetCV(t, scratch);
  for (ReferenceTarget* owner : owners) UnFuseCVIn(Member(*this, owner), t, id);
  LeaveAllOwners(*cv);
  DeleteObject(0, id, nullptr, 1);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxModel::UnFusePoint(ReferenceTarget* id, int t) {
  if (IsUnFusablePoint(id, t) == 0) return Kx::Failure;
  KxPoint* point = KxPoint::Cast(Member(*this, id));
  const std::vector<ReferenceTarget*> owners = OwnersOf(*point);
  for (ReferenceTarget* owner : owners) {
    if (!CanUnFusePointIn(Member(*this, owner), id)) return Kx::Failure;
  }
  // Every holder's new points stand where this one stands at t.
  Interval valid = InfiniteTimeInterval;
  if (point->GetPoint(t, valid) == nullptr) return Kx::Failure;
  const int autoCreated = point->AutoCreated();
  HoldForUndo(0, 0);
  for (ReferenceTarget* owner : owners) UnFusePointIn(Member(*this, owner), t, id);
  LeaveAllOwners(*point);
  // A point the client placed stays, without holders.
  if (autoCreated != 0) DeleteObject(0, id, nullptr, 1);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}
