// KxCVGridLinks: what a vertex owner (CV curve, CV surface) notes beside each id of its vertex grid so
// that a vertex's presence in the model can be checked without touching the vertex, the links' undo
// snapshot form, and the reading of a vertex at a time in the owner's frame.
//
// A link holds the vertex's persistent id (never given twice) and, once known, the model-list slot it
// stands in with the vertex as a KxCV. A slot that still holds the id holds the vertex alive: the list
// holds only live objects, and a freed vertex's slot is emptied, never given to a newcomer.
#pragma once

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
KX_API void KxNoteGridPersistentIds(KxObjectId2dArray& grid, std::vector<KxCVLink>& links);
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
