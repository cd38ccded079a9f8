// KxModel: the topology queries the client asks before a join, break, fuse or unfuse, and the chains of
// connected curves and surfaces.
//
// The connectivity walks are the kinds' own (CollectConnectedCurves / CollectConnectedSurfaces): each
// adds its neighbours and passes the walk on, stopping at objects carrying the visit mark. Left to
// themselves they recurse once per link of a chain, so a long chain would exhaust the stack or be cut
// where the host refuses nested sends. The model therefore drives them one object at a time: every
// object starts marked, and only the object being expanded and its direct dependents are unmarked for
// its turn. Its walk then adds its neighbours without entering them, and each neighbour waits in a queue
// for its own turn. Every object a walk has added once gets a turn.
#include <deque>
#include <unordered_set>
#include <vector>

#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "curves/KxFitPointCurve.h"
#include "params/KxCV.h"
#include "params/KxPoint.h"
#include "surfaces/KxSurface.h"

using kxmodel::ListPosition;
using kxmodel::Member;

namespace {

using Walk = void (KxReferenceable::*)(KxObjectIdSet&);

void MarkAll(KxModel& model, BOOL on) {
  for (int i = 0; i < model.ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxReferenceable*>(model.ObjectListEntry(i));
    if (object != nullptr) object->BitFlags().SetBit(KxBitFlags::kVisitMark, on);
  }
}

// Runs walk from start over the model's objects; found receives, in the order first reached, every
// object a walk added. Each turn hands the kind's walk a set of the expanded object alone: the kinds
// test only their own membership and their parents' (whose dependents they are), and every member gets
// a turn with its dependents open, so the closure is the same as over the whole set, at a cost that
// does not grow with it.
void DriveWalk(KxModel& model, KxReferenceable& start, Walk walk, std::vector<ReferenceTarget*>& found) {
  MarkAll(model, TRUE);
  std::unordered_set<ReferenceTarget*> seen{start.ObjectId()};
  std::deque<KxReferenceable*> queue{&start};
  found.assign(1, start.ObjectId());
  std::vector<KxReferenceable*> opened;
  KxObjectIdSet turn(0, 19);
  while (!queue.empty()) {
    KxReferenceable* next = queue.front();
    queue.pop_front();
    opened.assign(1, next);
    for (int i = 0; i < next->DependentCount(); ++i) {
      auto* dependent = dynamic_cast<KxReferenceable*>(next->DependentAt(i));
      if (dependent != nullptr && dependent != &model) opened.push_back(dependent);
    }
    for (KxReferenceable* object : opened) object->BitFlags().SetBit(KxBitFlags::kVisitMark, FALSE);
    turn.Clear();
    turn.FAdd(next->ObjectId());
    (next->*walk)(turn);
    for (KxReferenceable* object : opened) object->BitFlags().SetBit(KxBitFlags::kVisitMark, TRUE);
    for (int i = 0; i < turn.Count(); ++i) {
      ReferenceTarget* id = turn.GetIdByIndex(i);
      if (!seen.insert(id).second || ListPosition(model, id) < 0) continue;
      found.push_back(id);
      if (auto* object = dynamic_cast<KxReferenceable*>(id)) queue.push_back(object);
    }
  }
  MarkAll(model, FALSE);
}

// set := its own members, then found's, in order, keeping only those keep accepts.
template <typename Keep>
void MergeFiltered(KxObjectIdSet& set, const std::vector<ReferenceTarget*>& found, Keep keep) {
  std::vector<ReferenceTarget*> members;
  std::unordered_set<ReferenceTarget*> present;
  auto take = [&](ReferenceTarget* id) {
    if (present.insert(id).second && keep(id)) members.push_back(id);
  };
  for (int i = 0; i < set.Count(); ++i) take(set.GetIdByIndex(i));
  for (ReferenceTarget* id : found) take(id);
  set.Clear();
  for (ReferenceTarget* id : members) set.FAdd(id);
}

int CountIn(const KxObjectId2dArray& grid, ReferenceTarget* id) {
  int uses = 0;
  const Tab<ReferenceTarget*>& ids = grid.Ids();
  for (int k = 0; k < ids.Count(); ++k) uses += ids[k] == id ? 1 : 0;
  return uses;
}

// How many positions of owner hold vertex cv, by the owner's exact kind: CV surfaces, CV curves and
// surface-space curves (their grids); 0 for any other kind.
int CVUses(KxObject& owner, ReferenceTarget* cv) {
  switch (owner.Type()) {
    case Kx::KxCVSurfaceType:
    case Kx::KxWholeCVCurveType:
    case Kx::KxTrimmedCVCurveType:
    case Kx::KxWhole2dSurfaceCurveType:
    case Kx::KxTrimmed2dSurfaceCurveType: {
      auto* grid = dynamic_cast<KxCVGridOwner*>(&owner);
      return grid != nullptr ? CountIn(grid->GetCVArray(), cv) : 0;
    }
    default:
      return 0;
  }
}

// How many positions of owner hold point, by the owner's exact kind: fit-point curves (their own count),
// fit-point surfaces, surface fit-point curves and the older file version's (their point grids; also a
// holder of a fit-point curve's kind that is no fit-point curve class).
int PointUses(KxObject& owner, ReferenceTarget* point) {
  switch (owner.Type()) {
    case Kx::KxWholeFitPointCurveType:
    case Kx::KxTrimmedFitPointCurveType:
      // A trimmed fit-point curve counts its input's places.
      if (KxFitPointCurve* curve = KxFitPointCurve::Cast(&owner)) return curve->PointUseCount(point);
      [[fallthrough]];
    case Kx::KxFitPointSurfaceType:
    case Kx::KxWholeSurfaceFitPointCurveType:
    case Kx::KxTrimmedSurfaceFitPointCurveType:
    case Kx::Kx25WholeSurfaceFitPointCurveType:
    case Kx::Kx25TrimmedSurfaceFitPointCurveType: {
      auto* grid = dynamic_cast<KxPointGridOwner*>(&owner);
      return grid != nullptr ? CountIn(grid->GetPointArray(), point) : 0;
    }
    default:
      return 0;
  }
}

}  // namespace

Kx::Status KxModel::ConnectedCurves(ReferenceTarget* curve, KxObjectIdSet& set) {
  KxCurve* start = KxCurve::Cast(Member(*this, curve));
  if (start == nullptr) return Kx::Failure;
  std::vector<ReferenceTarget*> found;
  DriveWalk(*this, *start, &KxReferenceable::CollectConnectedCurves, found);
  MergeFiltered(set, found, [&](ReferenceTarget* id) { return KxCurve::Cast(Member(*this, id)) != nullptr; });
  return Kx::Success;
}

Kx::Status KxModel::ConnectedSurfaces(ReferenceTarget* surface, KxObjectIdSet& set) {
  KxSurface* start = KxSurface::Cast(Member(*this, surface));
  if (start == nullptr) return Kx::Failure;
  std::vector<ReferenceTarget*> found;
  DriveWalk(*this, *start, &KxReferenceable::CollectConnectedSurfaces, found);
  MergeFiltered(set, found, [&](ReferenceTarget* id) {
    KxSurface* member = KxSurface::Cast(Member(*this, id));
    return member != nullptr && member->HasBeenTrimmed() == 0;
  });
  return Kx::Success;
}

int KxModel::CanJoinCurves(ReferenceTarget* a, ReferenceTarget* b) {
  return KxCurve::Cast(Member(*this, a)) != nullptr && KxCurve::Cast(Member(*this, b)) != nullptr ? 1 : 0;
}

int KxModel::CanBreakCurve(ReferenceTarget* curve) {
  return KxCurve::Cast(Member(*this, curve)) != nullptr ? 1 : 0;
}

int KxModel::CanJoinSurfaces(ReferenceTarget* a, ReferenceTarget* b) {
  return KxSurface::Cast(Member(*this, a)) != nullptr && KxSurface::Cast(Member(*this, b)) != nullptr ? 1 : 0;
}

int KxModel::CanBreakSurface(ReferenceTarget* surface) {
  KxSurface* s = KxSurface::Cast(Member(*this, surface));
  return s != nullptr && s->Type() != Kx::KxTrimmedSurfaceType ? 1 : 0;
}

int KxModel::IsFusablePoint(ReferenceTarget* keep, ReferenceTarget* drop) {
  KxPoint* k = KxPoint::Cast(Member(*this, keep));
  KxPoint* d = KxPoint::Cast(Member(*this, drop));
  if (k == nullptr || d == nullptr) return 0;
  if (d->Type() == Kx::KxSurfaceParameterPointType && k->Type() != Kx::KxSurfaceParameterPointType) return 0;
  return 1;
}

int KxModel::IsUnFusableCV(ReferenceTarget* id, int) {
  KxCV* cv = KxCV::Cast(Member(*this, id));
  if (cv == nullptr || cv->OwnerCount() == 0) return 0;
  if (cv->OwnerCount() >= 2) return 1;
  KxObject* owner = Member(*this, cv->OwnerId(0));
  return owner != nullptr && CVUses(*owner, id) >= 2 ? 1 : 0;
}

int KxModel::IsUnFusablePoint(ReferenceTarget* id, int) {
  KxPoint* point = KxPoint::Cast(Member(*this, id));
  if (point == nullptr || point->OwnerCount() == 0) return 0;
  if (point->OwnerCount() >= 2) return 1;
  if (point->AutoCreated() == 0) return 1;
  KxObject* owner = Member(*this, point->OwnerId(0));
  return owner != nullptr && PointUses(*owner, id) >= 2 ? 1 : 0;
}
