// KxCVGridLinks: what a vertex owner (CV curve, CV surface) notes beside each id of its vertex grid so
// that a vertex's presence in the model can be checked without touching the vertex, the links' undo
// snapshot form, and the reading of a vertex at a time in the owner's frame.
//
// A link holds the vertex's persistent id (never given twice) and, once known, the model-list slot it
// stands in with the vertex as a KxCV. A slot that still holds the id holds the vertex alive: the list
// holds only live objects, and a freed vertex's slot is emptied, never given to a newcomer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/KxExport.h"
#include "geom/TqGeMatrix3d.h"
#include "host/HostTypes.h"
#include "host/Interval.h"
#include "kernel/ZqControlVertex.h"

class ILoad;
class ISave;
class KxCV;
class KxModel;
class KxObject;
class KxObjectId2dArray;
class KxObjectIdSet;
class ReferenceTarget;

struct KX_API KxCVLink {
  uint32_t persistentId = 0;
  int slot = -1;
  KxCV* cv = nullptr;
};

// A grid id with its link.
struct KX_API KxCVEntry {
  ReferenceTarget* id = nullptr;
  KxCVLink link;
};

// The owner's frame, evaluated at the first light vertex that needs it.
struct KX_API KxCVFrame {
  bool known = false;
  // The usual frame: vertices are placed as they are stored.
  bool identity = false;
  TqGeMatrix3d matrix;
  // Every vertex read so far was a light vertex of the owner read from its stored place (no
  // controllers): such a vertex changes only by telling its owner (KxCVGridOwner::NoteVertexChanged).
  bool allStored = true;
};

// The vertices that told their owner they changed since its last build (KxCVGridOwner::NoteVertexChanged),
// while they are known to be all that changed: the last build read only vertices that change by telling
// the owner (Hold), and nothing else invalidated the owner since. A vertex tells just before it
// invalidates its owner: Note, then the owner's Invalidate calls Take.
class KX_API KxVertexNotices {
 public:
  void Note(KxCV* cv) { m_notice = cv; }
  // The owner is being invalidated: the pending notice is kept while the notices hold and stay fewer
  // than limit (more are read faster in one walk); otherwise every notice is forgotten. Whether they
  // still hold.
  bool Take(std::size_t limit) {
    const bool kept = m_notice != nullptr && m_complete && m_noticed.size() < limit;
    if (kept) {
      m_noticed.push_back(m_notice);
    } else {
      Forget();
    }
    m_notice = nullptr;
    return kept;
  }
  // After a build that read every vertex: whether the notices hold from now on, none yet.
  void Hold(bool complete) {
    m_complete = complete;
    m_noticed.clear();
  }
  void Forget() { Hold(false); }
  bool Complete() const { return m_complete; }
  const std::vector<KxCV*>& Noticed() const { return m_noticed; }
  // After a build that read the noticed vertices again.
  void ClearNoticed() { m_noticed.clear(); }

 private:
  std::vector<KxCV*> m_noticed;
  bool m_complete = false;
  KxCV* m_notice = nullptr;
};

// What deleting the grid's owner takes along: its live auto-created vertices into alsoDelete, the live
// ones it owns into owned.
KX_API void KxAddGridDeleteSets(KxModel* model, ReferenceTarget* owner, const KxObjectId2dArray& grid,
                                std::vector<KxCVLink>& links, KxObjectIdSet& alsoDelete,
                                KxObjectIdSet& owned);
// What copying the grid's owner copies too: every live vertex not in the set yet, with its own set.
KX_API void KxAddGridCopySet(KxModel* model, const KxObjectId2dArray& grid, std::vector<KxCVLink>& links,
                             KxObjectIdSet& set);

// The id at flat index k of grid; null outside it.
KX_API ReferenceTarget* KxCVGridId(const KxObjectId2dArray& grid, int k);
// The id at flat index k with its link (an empty link past the links).
KX_API KxCVEntry KxCVGridEntry(const KxObjectId2dArray& grid, const std::vector<KxCVLink>& links, int k);
// The vertex id when it is alive in model; a match found by persistent id is noted in link.
KX_API KxCV* KxResolveCV(KxModel* model, ReferenceTarget* id, KxCVLink& link);
// The vertex at flat index k while it is a vertex of model; null otherwise. Only pointers are
// compared: a vertex deleted meanwhile is never touched.
KX_API KxCV* KxLiveGridCV(KxModel* model, const KxObjectId2dArray& grid, std::vector<KxCVLink>& links, int k);
// Sets flat index k to entry as it is (the links grown to reach it); nothing when the grid refuses k.
KX_API void KxSetGridEntry(KxObjectId2dArray& grid, std::vector<KxCVLink>& links, int k,
                           const KxCVEntry& entry);
// Entry for id (known alive) with its persistent id noted.
KX_API KxCVEntry KxCVEntryOf(ReferenceTarget* id);
// Links made anew from the persistent ids of every id of grid (all known alive).
KX_API void KxNoteGridPersistentIds(const KxObjectId2dArray& grid, std::vector<KxCVLink>& links);
// The links of an undo snapshot (a snapshot's vertex may be gone when it is read back): their count,
// then each link. Snapshots never leave the process, so the vertex pointers go raw.
KX_API IOResult KxSaveCVLinkState(ISave* isave, const std::vector<KxCVLink>& links);
// Links read back for the ids of grid; IOResultError when their count is not the grid's.
KX_API IOResult KxLoadCVLinkState(ILoad* iload, const KxObjectId2dArray& grid, std::vector<KxCVLink>& links);
// The world position and weight of cv, a vertex of owner, at t (valid narrowed); false when cv is
// null or has no vertex. A light vertex of owner without controllers is its stored value in owner's
// frame: the frame is evaluated once for all of them.
KX_API bool KxOwnedVertexAt(KxObject& owner, KxCV* cv, int t, Interval& valid, KxCVFrame& frame,
                            ZqControlVertex& value);
