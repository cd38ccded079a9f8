// KxCVGridLinks: the liveness checks of a vertex grid, their snapshot form and the reading of a vertex in its
// owner's frame.
#include "params/KxCVGridLinks.h"

#include <utility>

#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "geom/TqGePoint3d.h"
#include "host/CachedCast.h"
#include "params/KxCV.h"
#include "params/KxNonDependentCVLite.h"

// Null stands both for an index the grid refuses and for a position that holds no id, so callers
// can't tell the two apart.
ReferenceTarget* KxCVGridId(const KxObjectId2dArray& grid, int k) {
  ReferenceTarget* id = nullptr;
  if (k < 0 || grid.Get(k, id) != Kx::Success) return nullptr;
  return id;
}

// The id and the link are looked up separately: with 3 links, k = 4 may still give an id, but its
// default link (persistent id 0, slot -1) can't resolve to a vertex.
KxCVEntry KxCVGridEntry(const KxObjectId2dArray& grid, const std::vector<KxCVLink>& links, int k) {
  KxCVEntry entry;
  entry.id = KxCVGridId(grid, k);
  if (k >= 0 && k < static_cast<int>(links.size())) entry.link = links[k];
  return entry;
}

KxCV* KxResolveCV(KxModel* model, ReferenceTarget* id, KxCVLink& link) {
  if (id == nullptr || model == nullptr) return nullptr;
  // The noted pointer is handed out only while its slot still holds this very id; otherwise the
  // slower search by persistent id below decides.
  if (link.slot >= 0 && model->ObjectListEntry(link.slot) == id) return link.cv;
  if (link.persistentId == 0) return nullptr;
  // The model finds objects by persistent id without touching the id we hold; a persistent id is never
  // given twice, so a match is the vertex itself, alive. Its slot is noted for the next time.
  KxObject* object = model->GetObject(static_cast<unsigned long>(link.persistentId));
  if (object == nullptr || object->ObjectId() != id) return nullptr;
  link.cv = KxCV::Cast(object);
  // An object that is no KxCV leaves slot -1, so the next call searches again rather than relying
  // on the slot.
  link.slot = link.cv != nullptr ? model->ObjectListPosition(id) : -1;
  return link.cv;
}

KxCV* KxLiveGridCV(KxModel* model, const KxObjectId2dArray& grid, std::vector<KxCVLink>& links, int k) {
  // The bound is the links, not the grid: a position without a link counts as not alive, even when
  // the grid holds an id there.
  if (k < 0 || k >= static_cast<int>(links.size())) return nullptr;
  return KxResolveCV(model, KxCVGridId(grid, k), links[k]);
}

void KxAddGridDeleteSets(KxModel* model, ReferenceTarget* owner, const KxObjectId2dArray& grid,
                         std::vector<KxCVLink>& links, KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  for (int k = 0; k < grid.Ids().Count(); ++k) {
    KxCV* cv = KxLiveGridCV(model, grid, links, k);
    if (cv == nullptr) continue;
    // The two tests are independent, so one vertex may land in both sets.
    if (cv->AutoCreated() != 0) alsoDelete.Add(cv->ObjectId());
    if (cv->IsOwnedBy(owner) != 0) owned.Add(cv->ObjectId());
  }
}

void KxAddGridCopySet(KxModel* model, const KxObjectId2dArray& grid, std::vector<KxCVLink>& links,
                      KxObjectIdSet& set) {
  for (int k = 0; k < grid.Ids().Count(); ++k) {
    KxCV* cv = KxLiveGridCV(model, grid, links, k);
    // A vertex standing at several positions is handled once. It is added before its own set is
    // gathered, so a walk that leads back to this grid finds it there and skips it.
    if (cv == nullptr || set.Contains(cv->ObjectId())) continue;
    set.Add(cv->ObjectId());
    cv->CopyAlsoIdSet(set);
  }
}

void KxSetGridEntry(KxObjectId2dArray& grid, std::vector<KxCVLink>& links, int k, const KxCVEntry& entry) {
  // The grid goes first: when it refuses k, the links stay as they were and the two keep in step.
  if (grid.Set(k, entry.id) != Kx::Success) return;
  // With 3 links, k = 5 grows them to 6; positions 3 and 4 get default links, which resolve to
  // null until they are noted.
  if (static_cast<int>(links.size()) <= k) links.resize(static_cast<size_t>(k) + 1);
  links[k] = entry.link;
}

KxCVEntry KxCVEntryOf(ReferenceTarget* id) {
  KxCVEntry entry;
  entry.id = id;
  // The cast works on the object itself, hence the need for a live id. The slot stays -1 here; the
  // first KxResolveCV finds it.
  if (auto* object = CachedCast<KxObject>(id))
    entry.link.persistentId = static_cast<uint32_t>(object->PersistentId());
  return entry;
}

void KxNoteGridPersistentIds(const KxObjectId2dArray& grid, std::vector<KxCVLink>& links) {
  // Read straight off the grid, which keeps its ids: a load notes every vertex of every curve.
  const Tab<ReferenceTarget*>& ids = grid.Ids();
  links.assign(static_cast<size_t>(ids.Count()), KxCVLink());
  for (int k = 0; k < ids.Count(); ++k) links[static_cast<size_t>(k)] = KxCVEntryOf(ids[k]).link;
}

IOResult KxSaveCVLinkState(ISave* isave, const std::vector<KxCVLink>& links) {
  IOResult result = KxWriteInt32(isave, static_cast<int32_t>(links.size()));
  for (size_t k = 0; result == IOResultOk && k < links.size(); ++k) {
    result = KxWriteRaw(isave, links[k].persistentId);
    if (result == IOResultOk) result = KxWriteInt32(isave, links[k].slot);
    if (result == IOResultOk) result = KxWriteRaw(isave, links[k].cv);
  }
  return result;
}

IOResult KxLoadCVLinkState(ILoad* iload, const KxObjectId2dArray& grid, std::vector<KxCVLink>& links) {
  int32_t count = 0;
  // The grid must be restored before its links, as its count is the measure: 10 links for 12 ids
  // is an error.
  if (KxReadInt32(iload, count) != IOResultOk || count < 0 || count != grid.Ids().Count())
    return IOResultError;
  std::vector<KxCVLink> read(static_cast<size_t>(count));
  for (KxCVLink& link : read) {
    int32_t slot = -1;
    if (KxReadRaw(iload, link.persistentId) != IOResultOk || KxReadInt32(iload, slot) != IOResultOk ||
        KxReadRaw(iload, link.cv) != IOResultOk)
      return IOResultError;
    link.slot = slot;
  }
  // Links are replaced only after every one was read, so a failed read leaves the caller's as they
  // were.
  links = std::move(read);
  return IOResultOk;
}

// One frame serves one owner at one t, and the same valid must run through the whole walk: the
// frame's interval narrows it only at the vertex that first evaluates the matrix.
bool KxOwnedVertexAt(KxObject& owner, KxCV* cv, int t, Interval& valid, KxCVFrame& frame,
                     ZqControlVertex& value) {
  if (cv == nullptr) return false;
  if (cv->Type() == Kx::KxNonDependentCVLiteType) {
    auto* lite = static_cast<KxNonDependentCVLite*>(cv);
    if (lite->OwnerId(0) == owner.ObjectId() && lite->PointController() == nullptr &&
        lite->WeightController() == nullptr) {
      if (!frame.known) {
        Interval own = InfiniteTimeInterval;
        frame.matrix = owner.GetTransform(t, own);
        valid &= own;
        frame.known = true;
        frame.identity = frame.matrix.isIdentity();
      }
      value = lite->StoredCV();
      if (frame.identity) return true;
      TqGePoint3d p(value.x, value.y, value.z);
      p.transformBy(frame.matrix);
      // Only the position is transformed: under a move by (10, 0, 0), a stored (1, 2, 3) with
      // weight 2 becomes (11, 2, 3), still with weight 2.
      value = ZqControlVertex(p.x, p.y, p.z, value.w);
      return true;
    }
  }
  // Cleared even if GetCV then gives nothing, and never set again here: a single vertex read this
  // way settles it for the walk.
  frame.allStored = false;
  ZqControlVertex* v = cv->GetCV(t, valid);
  if (v == nullptr) return false;
  // Copied, because the vertex behind v lasts only until cv's next GetCV or Invalidate.
  value = *v;
  return true;
}
