// KxModel: the container of one model of related objects. The client creates and keeps it; every model
// object registers itself here from its base constructor. The model holds one host reference to every
// object (reference slot i + 1 for entry i of its object list, in registration order; deleted objects
// leave null entries) and one to its master CV control (slot 0), so it is a dependent of every object
// and passes every change of any of them on to its own dependents as a geometry change.
//
// This file declares the whole model; KxModel.cpp holds construction, registration, lookup, the
// model-wide loops, the reference numbering and the message handling. The listener fan-out is in
// KxModelListeners.cpp. Deletion and replacement, tessellation settings, saving and loading, and copies
// are added by their own files.
//
// Lookup by persistent id and by id use two indexes, from persistent id and from id to list positions,
// kept in step with every change of a list slot (registration, kills, reference undo, replacement) and
// with every persistent-id change of an object whose model is this one. So registration, lookup,
// deletion, replacement and the trims cost the same at any model size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Kx.h"
#include "core/KxCurveApprox.h"
#include "core/KxExport.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdSet.h"
#include "core/KxPositionIndex.h"
#include "core/KxReferenceable.h"
#include "core/KxSurfaceApprox.h"
#include "core/KxZqCurveApprox.h"
#include "host/Tab.h"

class KxCVGridOwner;
class KxExternalModel;
class KxIdToIdMap;
class KxMasterControl;
class KxModelPostLoadCallback;
class KxNamedObject;
class KxNotify;
class KxObject;
class KxPointGridOwner;
class PolyLine;
class TqGeMatrix3d;
class WnExternalObject;
class ZqMesh;

// The display poly-lines of a model's curves (owned by the curves).
using PolyLineArray = Tab<PolyLine*>;
// The viewport meshes of a model's surfaces (owned by the surfaces).
using ZqMeshArray = Tab<ZqMesh*>;

class KX_API KxModel : public KxReferenceable {
 public:
  // An empty model with a new master CV control in slot 0 and next persistent id 1.
  KxModel();
  // The loading form: as KxModel() but without a master control (it comes with the loaded references
  // or from the post-load conversion). The argument is not used.
  explicit KxModel(int loading);
  // An empty model with default settings and no master control; nothing is taken from other.
  KxModel(const KxModel& other);
  KxModel& operator=(const KxModel&) = delete;
  // Kills every object of the list, in list order.
  ~KxModel() override;

  // --- Registration and lookup. ---

  // Registers obj under type: model pointer, next persistent id, the model's undo record, the master
  // control for control vertices (111 to 113), a new last list entry with the layout announcement, the
  // model's invalidation and the listeners. 0 (nothing done) for null, else 1.
  int AddObject(KxObject* obj, Kx::Types type);
  // The object whose id is given (an id is the object itself), as FindObject finds it: null for null,
  // a non-object or an id this model does not hold (a deleted object's, another model's).
  KxObject* GetObject(ReferenceTarget* id);
  // The first object of the list, in list order, with that persistent id; null when none.
  KxObject* GetObject(unsigned long persistentId);
  // The object of this model's list whose id is id, found through the id index: null for null, an id
  // the list does not hold (a deleted object, another model's) or a list entry that is no object. An id
  // from outside (a client's pick) is never dereferenced before the index knows it.
  KxObject* FindObject(const ReferenceTarget* id) const;
  // The named object behind id, found as GetObject finds it; null for null, an id this model does not
  // hold or an object that is not named.
  KxNamedObject* GetNamedObject(ReferenceTarget* id);
  // As GetObject(persistentId), skipping objects that are not named (control vertices).
  KxNamedObject* GetNamedObject(unsigned long persistentId);
  // The base of default object names (string 39, "Obj").
  WStr DefaultObjectBaseName();
  // Appends every object of kind to set, in list order. Success.
  Kx::Status AppendIdSetByKindOf(Kx::Types kind, KxObjectIdSet& set);
  // out := the editable-CV set; returns 1.
  int EditableCVSet(KxObjectIdSet& out);

  // --- Model-wide operations (list order, null entries skipped). ---

  void EvaluateControllers(int t);
  // Invalidate(1) on every object of kind. Success.
  Kx::Status InvalidateByKindOf(Kx::Types kind);
  // InvalidateDisplay() on every object of kind. Success.
  Kx::Status InvalidateDisplayByKindOf(Kx::Types kind);
  // Infinite, narrowed by the validity of every free object (external models, parameters, transforms,
  // free texture surfaces, free control vertices, free points).
  Interval ValidityInterval(int t);
  // Surfaces, then curves, then points, then everything else, each rescaled by factor: every world
  // position of the model is scaled by factor (the rule is in KxTransform.h).
  void RescaleWorldUnits(float factor) override;
  // While RescaleWorldUnits runs: true the first time it is asked about object, false afterwards, so an
  // object that both the model's pass and its owner reach is rescaled once. Outside a rescale: true.
  bool FirstRescaleOf(const ReferenceTarget* object);
  // While Import re-expresses its copies' placements: true the first time it is asked about object,
  // false afterwards, so a transform that both the import's pass and its owner reach moves once.
  // Outside an import: true.
  bool FirstRebaseOf(const ReferenceTarget* object);
  // The viewport mesh of the surface id at t; null when id is not a surface or has no mesh.
  ZqMesh* GetMesh(ReferenceTarget* id, int t);
  // The display poly-line at t of every curve, in list order, at indices 0, 1, 2, ... of out (a curve
  // without one leaves null); out holds exactly one entry per curve afterwards, none without curves.
  // Success; Failure when out cannot grow.
  Kx::Status GetPolyLineArray(PolyLineArray& out, int t);
  // The same for the viewport mesh of every surface (null for a surface without one).
  Kx::Status GetMeshArray(ZqMeshArray& out, int t);

  // --- Listeners (KxModelListeners.cpp). ---

  // Appends listener unless it is registered already.
  void EnableNotification(KxNotify* listener);
  // Removes the first entry equal to listener; nothing when absent.
  void RemoveNotification(KxNotify* listener);
  // 1 while listener is registered (the listener records ask before they replay), else 0.
  int IsNotificationEnabled(KxNotify* listener) const;
  int ListenerCount() const { return m_listeners.Count(); }
  void ObjectAddedNotify(ReferenceTarget* id, Kx::Types type);
  // Tells the master control first (it lets go of a control vertex), then the listeners.
  void ObjectDeletedNotify(ReferenceTarget* id);
  void ObjectReplacedNotify(ReferenceTarget* old, ReferenceTarget* successor);
  void ObjectTrimReplacedNotify(ReferenceTarget* trimmed, ReferenceTarget* whole);
  void ObjectUnTrimReplacedNotify(ReferenceTarget* whole, ReferenceTarget* trimmed);
  void ObjectSelectedNotify(ReferenceTarget* id);
  void ObjectUpdateUINotify();
  // The first non-zero answer of the listeners; 0 when none says so or there are none.
  int ObjectIsSelectedNotify(ReferenceTarget* id);

  // --- Deletion and replacement (KxModelDelete.cpp, KxModelReplace.cpp). ---
  // Each runs one fixed order: the model's undo record, owner transfer, listener calls, messages to
  // dependents, the kill, then invalidation. Null arguments, objects of another model or no longer in
  // the object list, and arguments of the wrong kind give Failure and change nothing.

  // Deletes obj and, recursively, its auto-created parents nobody else owns. With a requester, only the
  // requester's ownership goes when obj has other owners (Success). notify 0 skips the
  // being-deleted message (the set deletion has sent it). A control vertex deleted without a requester
  // is taken out of its owners' grids as a vertex removal takes it out; Failure, nothing changed, when
  // an owner cannot lose it (a curve at its fewest vertices).
  Kx::Status DeleteObject(int t, ReferenceTarget* obj, KxObject* requester, int notify);
  // DeleteObject(0, obj, requester, 1).
  Kx::Status DeleteObject(ReferenceTarget* obj, KxObject* requester);
  // Deletes every member: all are marked and announced before any is deleted; members a cascade has
  // already removed are skipped, and a vertex an owner outside the set cannot lose stays. Success.
  Kx::Status DeleteObject(int t, KxObjectIdSet set);
  // successor (registered last) takes old's owners, name, persistent id, references and list position;
  // old is killed.
  Kx::Status ReplaceObject(int t, KxObject* old, KxObject* successor);
  // Empties every list entry after the first that holds id.
  Kx::Status RemoveDuplicateObject(ReferenceTarget* id);
  // Removes the trimmed curve trimmed and puts its input whole back in its place.
  Kx::Status TrimReplaceCurve(KxObject* trimmed, KxObject* whole);
  // Removes a trimmed surface (kind 414) and puts its base surface back in its place.
  Kx::Status TrimReplaceSurface(KxObject* trimmedSurface, int t);
  // Puts trimmed, just built on whole and registered, in whole's place; whole stays as its owned input.
  Kx::Status UnTrimReplaceCurve(KxObject* whole, KxObject* trimmed);
  // Builds a trimmed surface of surface and trimmer and puts it in surface's place; newId := its id.
  // Failure, newId null, when surface is not a surface of this model, trimmer is not an object, or no
  // trimmed surface can be built.
  Kx::Status UnTrimReplaceSurface(KxObject* surface, KxObject* trimmer, ReferenceTarget*& newId);

  // --- Editing: topology queries (editing/KxModelTopology.cpp). ---
  // Every argument is looked up in this model: an id the model does not hold answers 0 like a null or
  // an object of the wrong kind. The queries change nothing but the walks' visit marks, which no object
  // carries afterwards.

  // 1 and set extended by curve and every curve connected to it (joined end vertices or end points,
  // blends, fillets, chamfers, trims); members already in set stay. The walk is driven one object at a
  // time, so a chain of any length is followed. 0, set and marks unchanged, for a non-curve.
  Kx::Status ConnectedCurves(ReferenceTarget* curve, KxObjectIdSet& set);
  // The same for surfaces (shared edge vertices, surfaces built between them); the hidden input of a
  // trimmed surface is left out.
  Kx::Status ConnectedSurfaces(ReferenceTarget* surface, KxObjectIdSet& set);
  // 1 when both are curves (surfaces); which kinds really join is the join's business.
  int CanJoinCurves(ReferenceTarget* a, ReferenceTarget* b);
  int CanBreakCurve(ReferenceTarget* curve);
  int CanJoinSurfaces(ReferenceTarget* a, ReferenceTarget* b);
  // 1 for a surface that is not a trimmed surface (414); a multi-trimmed surface answers 1.
  int CanBreakSurface(ReferenceTarget* surface);
  // 1 when both are points and a surface parameter point drop has a surface parameter point keep.
  int IsFusablePoint(ReferenceTarget* keep, ReferenceTarget* drop);
  // 1 when the control vertex is shared: two or more owners, or one owner (CV surface, CV curve,
  // surface-space curve) that holds it at two or more positions. t plays no part.
  int IsUnFusableCV(ReferenceTarget* cv, int t);
  // 1 when the point is shared: two or more owners, one owner that did not create it, or one creating
  // owner (fit-point curve or surface, surface fit-point curve) that holds it twice. t plays no part.
  int IsUnFusablePoint(ReferenceTarget* point, int t);

  // --- Editing: fuse and unfuse (editing/KxModelFuse.cpp). Each is one undoable edit; Failure, with
  // nothing changed, for a pair or object the operation does not take. ---

  // drop's holders take keep instead and drop is deleted; keep is flagged fused. A light keep becomes a
  // new free vertex (its controllers and owner taken over) first. Failure for the same vertex twice,
  // non-vertices, a 2d vertex paired with another kind (either way round), two vertices without owners.
  Kx::Status FuseCV(ReferenceTarget* keep, ReferenceTarget* drop);
  // drop's holders take keep instead; keep is flagged fused. Two surface parameter points held by
  // curves with a point-fuse step are fused holder by holder and drop deleted; any other pair by keep
  // replacing drop (keep takes drop's name and persistent id). Failure for the same point twice, a pair
  // IsFusablePoint refuses, or a surface parameter point drop held by a holder without a fuse step.
  Kx::Status FusePoint(ReferenceTarget* keep, ReferenceTarget* drop);
  // Every holder of the shared vertex gets its own new vertex at its place at t; the vertex is deleted.
  // Failure, nothing changed, unless IsUnFusableCV, or when a holder has no unfuse step.
  Kx::Status UnFuseCV(ReferenceTarget* cv, int t);
  // Every holder of the shared point gets its own new point at its place at t; the point leaves its
  // holders and is deleted when it was auto-created. Failure, nothing changed, unless IsUnFusablePoint,
  // when the point has no position at t or a holder has no unfuse step.
  Kx::Status UnFusePoint(ReferenceTarget* point, int t);

  // --- Editing: free objects and copies (editing/KxModelMakeFree.cpp). ---

  // The object's own MakeNonDependent(t) inside one edit: a dependent object is replaced by a free one
  // of its shape at t (name, persistent id and owners kept). Null for null, foreign ids and objects
  // about to be deleted (then without an undo record).
  ReferenceTarget* MakeNonDependent(int t, ReferenceTarget* obj);
  // A free copy of the surface, curve or point at t beside it (the source unchanged, the copy unnamed):
  // fit-point curves and surfaces copy with new free points of their own, other curves as CV curves,
  // other surfaces as CV surfaces, points as free points. Null, nothing made, for other kinds or when
  // the source or one of its points cannot be evaluated at t.
  ReferenceTarget* MakeNonDependentCopy(int t, ReferenceTarget* obj);

  // --- Copies, detach and import (KxModelCopy.cpp). Sets are taken by value; members this model does
  // not list (null, deleted, another model's) are skipped; a null target means this model. Each
  // operation sizes map and then records every source -> copy pair in it, for the caller to read. ---

  // A new model holding a copy of every listed object, in list order (persistent ids from 1), with
  // its own master control serving the copied control vertices; references and owners point to the
  // copies and controllers are cloned. The tessellation records are copied. Null without memory.
  KxModel* DeepCopy(KxIdToIdMap& map);
  // A light copy for temporary use: the copies stand in the new model's list without host references,
  // persistent ids of their own, undo records, listener calls or master control; references are
  // re-pointed raw; parameters, transforms, free control vertices and free points have no
  // controllers, and other unshared controllers are dropped. The new model can be destroyed without
  // touching this one.
  KxModel* ShoalCopy(KxIdToIdMap& map);
  // Copies of the members and of everything they depend on (copied, in discovery order) into target,
  // registered there and listed in made, referring to each other. A copied surface stays top level
  // unless a copied trim uses it as its input. Success.
  Kx::Status MakeDependentCopy(KxObjectIdSet set, KxIdToIdMap& map, KxObjectIdSet& copied,
                               KxObjectIdSet& made, KxModel* target);
  Kx::Status MakeDependentCopy(KxObjectIdSet set, KxIdToIdMap& map, KxModel* target);
  // As MakeDependentCopy, then the copies of the members (and of what each class wants kept free, such
  // as a trimmed surface's base and generator) end up as free geometry of their shape at t, and the
  // other copies that are not auto-created are deleted. Success.
  Kx::Status MakeNonDependentCopy(int t, KxObjectIdSet set, KxIdToIdMap& map, KxModel* target);
  // A new model (with this model's tessellation records) holding the dependent copy of set; with
  // deleteOriginals the members are then deleted here. Null without memory.
  KxModel* TethralDetach(int t, KxObjectIdSet set, int deleteOriginals);
  // The same with the non-dependent copy.
  KxModel* Detach(int t, KxObjectIdSet set, int deleteOriginals);
  // Copies every object of source (this model included: its list is taken before anything is added)
  // into this model as one edit. With transform, every copy re-expresses its placement from fromFrame
  // to toFrame; when the change reverses orientation (the determinants' signs differ), offset
  // surfaces and offset curves on surfaces negate their offset and every surface toggles its
  // flip-normal flag. Success (nothing for
  // a null source).
  Kx::Status Import(KxModel* source, const TqGeMatrix3d& fromFrame, const TqGeMatrix3d& toFrame,
                    int transform, KxIdToIdMap& map);
  // Import without any change of placement.
  Kx::Status Import(KxModel* source, KxIdToIdMap& map);
  // A new link to the model external holds, with a proxy of each of its curves and surfaces, made as
  // one edit of this model. The link (never null unless memory runs out).
  KxExternalModel* Import(WnExternalObject* external);

  // --- Editing: kind conversions (editing/KxModelKindConversions.cpp). Each conversion puts the new
  // object in the old one's place (ReplaceObject) inside one edit; null, nothing replaced, on failure. ---

  // The surface (itself, not the root of its trims) as a NURBS-data surface of its shape at t, with its
  // surface properties. Null, nothing made, without a shape at t.
  ReferenceTarget* MakeNurbsDataSurface(int t, ReferenceTarget* surface);
  // Every member so converted, members without a shape at t skipped (and left unmarked): Success.
  // Failure, nothing converted and no member left marked, when a member is not a surface.
  Kx::Status MakeNurbsDataSurface(int t, KxObjectIdSet surfaces);
  // The curve as a fit-point curve through count points taken evenly over its parameter range (count - 1
  // on a closed curve, which stays closed). Null for counts below 2 or without a curve at t.
  ReferenceTarget* MakeFit(int t, ReferenceTarget* curve, int count);
  // The same through the points the kernel places within tolerance of the curve; null when the kernel
  // refuses or gives fewer than two points.
  ReferenceTarget* MakeFit(int t, ReferenceTarget* curve, double tolerance);
  // The surface's own conversions (the tolerance narrowed to a float).
  ReferenceTarget* MakePointSurf(int t, ReferenceTarget* surface, int nU, int nV);
  ReferenceTarget* MakePointSurf(int t, ReferenceTarget* surface, double tolerance);
  ReferenceTarget* MakeULoft(int t, ReferenceTarget* surface, int count, int direction, int deleteInputs,
                             int fitPoints);
  // The untrimmed root of the surface as a UV-loft through uCount x vCount crossing curves of its shape
  // at t (editing/KxModelUVLoft.cpp): iso-curves (CV curves, or fit-point curves with fitPoints), or
  // with fitPoints and sharedGrid fit-point curves through one table of samples, pointsBetween between
  // crossings, each crossing one shared point. deleteInputs deletes the root's input curves. Null,
  // nothing made, for counts below 2 or without every curve at t.
  ReferenceTarget* MakeUVLoft(int t, ReferenceTarget* surface, int uCount, int vCount, int deleteInputs,
                              int fitPoints, int pointsBetween, int sharedGrid);
  // The curve-on-surface conversions of the curve kinds (no edit bracket of the model's own).
  int CanMakeSurfaceCVCurve(ReferenceTarget* curve);
  ReferenceTarget* MakeSurfaceCVCurve(int t, ReferenceTarget* curve, int cvCount);
  int CanMakeSurfaceFitPointCurve(ReferenceTarget* curve);
  ReferenceTarget* MakeSurfaceFitPointCurve(int t, ReferenceTarget* curve, int pointCount);

  // --- State. ---

  // Length of the object list (null entries included) and entry i (null past the end).
  int ObjectListCount() const { return m_objects.Count(); }
  ReferenceTarget* ObjectListEntry(int i) const { return m_objects.Get(i); }
  // Index of the first list entry holding id; -1 for null and when none does. Compares pointers only,
  // so it may be asked about an object that was killed and freed.
  int ObjectListPosition(const ReferenceTarget* id) const;
  // As ObjectListPosition, for a pass that expects id at near or a few entries after it (a curve's
  // vertices follow it in the list): while no entry repeats, those entries are compared first and
  // the index is asked only when none holds id.
  int ObjectListPositionNear(const ReferenceTarget* id, int near) const;
  KxMasterControl* MasterControl() const;
  // The persistent id the next registered object gets.
  unsigned long NextPersistentId() const { return m_nextPersistentId; }
  // 1 only while a shallow copy runs.
  int IsShallowCopy() const { return m_shallowCopy; }

  // Keeps the persistent-id index in step when object (whose model is this one) changes its id.
  void PersistentIdChanged(KxObject* object, uint32_t oldId);
  // Rebuilds the persistent-id index from the object list. For code that rewrites the list other than
  // through AssignReferenceSlot (compaction after a load).
  void RebuildPersistentIdIndex();

  // --- Host and KxReferenceable operations. ---

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  // "KxModel", as every library class answers its own name.
  WStr ClassName() override;
  // The model itself for 0x13B0; the host's answer otherwise.
  void* GetInterface(uint32_t id) override;
  // 1 + the number of top-level objects (rebuilds the top-level set).
  int SubAnimCount() override;
  // 0 the master control; i the top-level object i - 1.
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;
  // Object-list length + 1.
  int ReferenceSlotCount() override;
  // 0 the master control; i >= 1 list entry i - 1 (null past the end).
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // 0 the master control; i >= 1 list entry i - 1, growing the list when needed.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // The slot's target when it is a top-level object.
  ReferenceTarget* AnimGraphChildAt(int i) override;
  // A display change of an object reaches the model's dependents as a geometry change.
  void DisplayChanged() override;
  // Trim replacements do not re-point the model's slots.
  void ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) override;
  // One KxDefaultRestore of the model per hold (force is not passed on).
  void HoldForUndo(int hint, BOOL force) override;
  // KxReferenceable's handling; a killed object's slot is found through the index.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;

 private:
  // What a list position is indexed under: its entry (null: not indexed) and, for an object, its
  // persistent id.
  struct SlotKey {
    const ReferenceTarget* target = nullptr;
    uint32_t persistentId = 0;
    bool hasPersistentId = false;
  };

  void CreateMasterControl();
  // Makes room for count more objects in the list, its indexes and the model's links, for a copy that
  // registers that many in a row: growing them one by one would rehash each several times over.
  void ReserveObjects(int count);
  // Indexes list position under target (its id, and its persistent id when it is an object); nothing
  // while the indexes are deferred.
  void IndexPosition(int position, ReferenceTarget* target) const;
  // Takes list position out of both indexes (before the entry changes); nothing while deferred.
  void UnindexPosition(int position);
  // The indexes, built from the list first when they were deferred.
  const KxPositionIndex<const ReferenceTarget*>& ById() const;
  const KxPositionIndex<uint32_t>& ByPersistentId() const;
  // Builds both indexes from the list and ends their deferral.
  void BuildIndexes() const;
  // Builds the id index from the list, which reads no object, and defers the persistent-id index.
  void BuildIdIndex() const;
  // While the persistent-id index is deferred: the persistent id of the object at position, read by
  // a pass that reads the object anyway, in list order from position 0. The build takes the ids of
  // that run as noted and reads only the objects past it.
  void NoteLoadedPersistentId(size_t position, unsigned long id) const {
    // Only the next position extends the run: an id noted out of turn is not known to be the only
    // one changed since the run was cut.
    if (!m_persistentIdsDeferred || position != m_notedKeys || position >= m_slotKeys.size()) return;
    m_slotKeys[position].persistentId = static_cast<uint32_t>(id);
    m_slotKeys[position].hasPersistentId = true;
    ++m_notedKeys;
  }
  // Builds the persistent-id index, the id index being built, and ends its deferral.
  void BuildPersistentIdIndex() const;
  // Empties every slot holding object, found through the index.
  void DropKilledObject(ReferenceTarget* object);
  // Rebuilds the top-level set from the list.
  void RebuildTopLevelSet();
  // The objects of the list, in list order (null entries and non-objects left out).
  std::vector<KxObject*> ListedObjects() const;
  // The members of set that this model lists, in set order.
  std::vector<KxObject*> MembersOf(const KxObjectIdSet& set) const;
  // AddObject for a copy just made, which no set of the model holds yet: the master control takes a
  // vertex without looking for it first.
  int AddNewCopy(KxObject* copy, Kx::Types type);
  // AddObject's work; fresh: obj is a copy just made.
  int Register(KxObject* obj, Kx::Types type, bool fresh);
  // Copies every source into this model (AddNewCopy), records the pairs in map, then re-points every
  // copy through map with notification; resetTrimmed makes every copied surface top level first. A
  // copied curve is shown unless a copied trimmed curve cuts it.
  // The copies, in order. Sources gives Count(), At(i) (the source at i, or null) and Head(i) (an
  // address to fetch ahead).
  template <class Sources>
  std::vector<KxObject*> CopyAndRegister(const Sources& sources, KxIdToIdMap& map, bool resetTrimmed);
  // The three tessellation records := other's (deep copies; no undo record, no invalidation).
  void CopyTessRecordsFrom(const KxModel& other);
  // Replacement step: old's dependents hear of successor, every reference to old (the model's
  // included) then points to successor, and old is killed.
  void TakeOverForSuccessor(int t, KxObject& old, KxObject& successor);

  KxObjectIdArray m_objects;
  KxObjectIdSet m_topLevel{0, 19};
  KxObjectIdSet m_editableCVs{0, 19};
  int32_t m_shallowCopy = 0;
  Tab<KxNotify*> m_listeners;
  uint32_t m_nextPersistentId = 1;
  ReferenceTarget* m_master = nullptr;

  // Persistent id -> list positions holding an object with that id, ascending.
  mutable KxPositionIndex<uint32_t> m_byPersistentId;
  // Id -> list positions holding it, ascending (more than one only while a replacement runs).
  mutable KxPositionIndex<const ReferenceTarget*> m_byId;
  // Per list position: what it is indexed under.
  mutable std::vector<SlotKey> m_slotKeys;
  // A model being loaded fills its list slot by slot and compacts it afterwards: its indexes are built
  // once, when first asked for (at the latest by the compaction), instead of entry by entry.
  mutable bool m_indexDeferred = false;
  // The id index reads no object: it is built alone when first asked for, the persistent-id index
  // when that is. A load builds it once the list check read every object's id (the keys of positions
  // before m_notedKeys hold them), not in a pass of its own over the objects. Any change of a
  // position's entry or id cuts the run before it.
  mutable bool m_persistentIdsDeferred = false;
  mutable size_t m_notedKeys = 0;
  // The longest the object list has been: the bound of a snapshot's list length.
  int m_longestList = 0;
  // Membership version of the list, and the one the top-level set was built for.
  uint64_t m_listVersion = 0;
  uint64_t m_topLevelVersion = ~uint64_t{0};
  // The objects rescaled so far by a running RescaleWorldUnits; null outside one.
  std::unordered_set<const ReferenceTarget*>* m_rescaled = nullptr;
  // The objects rebased so far by a running Import; null outside one.
  std::unordered_set<const ReferenceTarget*>* m_rebased = nullptr;

  // --- Tessellation settings (KxModelTessellation.cpp) and undo state (KxModelState.cpp). ---
  // The model's defaults for every surface and curve display: a surface record (view, render,
  // displacement), a curve record (view, render, two locks) and the kernel curve record. Each setter
  // records the model's undo, changes the record and invalidates what the record feeds: surface
  // displays (kind 400) for the surface view and curve records, curve displays (kind 300) for the
  // kernel curve record, nothing for render settings.
 public:
  // By type: 0 the curve view record (null while the view lock is set); 1 the curve render record,
  // or type 0's answer without one (null while the render lock is set); 2 the surface view record;
  // 3 the surface render record; 4 the displacement record, or the surface render record without one.
  // Null when missing and for any other type. The record stays the model's.
  TessApprox* GetTess(KxApproxType type);
  // 1 when the model holds its own record of type 0, 1 or 4; 0 otherwise and for other types.
  int TessLocked(KxApproxType type);
  // Deletes the record of type 0, 1 or 4 (other types: nothing); no undo record, no invalidation.
  void ClearTess(KxApproxType type);
  // The record of type (0 to 4) := value, made when missing; nothing when it already equals value or
  // type is out of range. noUndo 1 records no undo and skips the model's invalidation.
  void SetTess(const TessApprox& value, KxApproxType type, int noUndo);
  // The surface view record := the surface-view preset (re-read from the configuration store),
  // keeping the current record's three fields that no configuration key carries. Failure, nothing
  // done, for a preset outside 0 to 2.
  Kx::Status SetViewPreset(KxTessellationPreset preset);
  // Surface render, displacement and curve render records := the presets of that number. Failure,
  // nothing done, for a preset outside 0 to 2.
  Kx::Status SetRendPreset(KxTessellationPreset preset);
  // The curve view or render lock := lock (recorded and invalidated even when unchanged).
  void SetLockViewCurveTess(int lock);
  void SetLockRendCurveTess(int lock);
  int GetLockViewCurveTess() const { return m_curveApprox.ViewLock(); }
  int GetLockRendCurveTess() const { return m_curveApprox.RenderLock(); }
  // The model's kernel curve record (curve poly-lines).
  KxZqCurveApprox& GetZqCurveApprox() { return m_zqCurveApprox; }
  // The kernel curve record := value; nothing when equal.
  void SetZqCurveApprox(const KxZqCurveApprox& value);
  // Chunks 5000 {surface record}, 6000 {curve record}, 4000 {kernel curve record}, in this order:
  // the settings part of the model's chunk and of its snapshot. IOResultOk or the stream's error.
  IOResult SaveTessSettings(ISave* isave) const;
  // Reads the next three chunks of the current level, by position, into the records as they stand
  // (a record whose sub-chunk is absent keeps its value). The error of the first failing chunk.
  IOResult LoadTessSettings(ILoad* iload);

  // Undo snapshot of the model's own state (not of its objects, nor of the master control's vertex
  // set, whose changes are recorded one by one): int32 object-list length, uint32 next persistent id,
  // the settings chunks. LoadState sets the list length (released entries lose the model's
  // reference), replaces the settings, clears the displays they feed when they changed and
  // invalidates the model. A length longer than the list has ever been fails, nothing changed.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

  // --- Saving and loading (KxModelLoad.cpp), older versions' conversion (KxModelConvert.cpp). ---
  // The host saves the model's references itself (slot 0 the master control, slot i + 1 list entry
  // i); the model's chunk holds the rest.

  // Chunk 2045 {2010 {int32 object-list length, empty entries included; uint32 next persistent id};
  // 5000 {surface record}; 6000 {curve record}; 4000 {kernel curve record}}. IOResultOk or the
  // stream's error.
  IOResult Save(ISave* isave) override;
  // Reads a model chunk of version 2045, 2040, 2030, 2020 or 1000 and queues the conversion to the
  // current form that runs after the references are restored; a chunk of another version is skipped
  // (nothing read, nothing queued). The records start empty, so one the file lacks stays absent.
  // A short counts chunk, a negative count or a missing inner chunk fails. The list takes its entries
  // from the restored references: the stored length allocates nothing (the compaction after the load
  // drops empty entries anyway).
  IOResult Load(ILoad* iload) override;
  // Rebuilds the object list without empty entries, in list order; an object listed twice keeps its
  // first entry and the model's reference of the other is released.
  void CompactObjects();
  // A new master control in slot 0 when the model has none; then every object of type 111 to 113 is
  // served by it, in list order.
  void CollectMasterControlCVs();
  // A new master control in slot 0 when the model has none; then every listed control vertex with a
  // point controller that the control serves has it placed at its index in the served set.
  void SyncMasterControllers();

 private:
  // The construction defaults: preset 2 of the surface view and render kinds, and the curve-view
  // default and curve-render preset 2 with both locks set, each first re-read from the store.
  static KxSurfaceApprox DefaultSurfaceApprox();
  static KxCurveApprox DefaultCurveApprox();
  // Resizes the object list: entries added are null, entries dropped are released first.
  void SetObjectListLength(int count);

  friend class KxModelPostLoadCallback;
  // The layouts of the model chunk: 2045 to 2020 (counts, three settings chunks) and 1000 (counts of
  // either kind, the surface view record, the kernel curve record).
  IOResult LoadRecentLayout(ILoad* iload);
  IOResult LoadOldestLayout(ILoad* iload);
  // Brings a model loaded from a chunk of version to the current form: the older versions' references
  // moved up one slot and a new master control, the older classes converted (1000), the served control
  // vertices collected (2040), the list compacted. False, when the model cannot be brought to it: a
  // version-2045 model without its master control, older objects without a current counterpart, a
  // persistent id 0 where the version saves ids, an id twice, a grid naming an object not listed;
  // reason then says why, or stays empty for a damaged file.
  bool ConvertAfterLoad(int version, std::string& reason);
  // Slot i + 1 := slot i, from the top; slot 0 is empty afterwards.
  void ShiftReferencesUp();
  // A listed object of a load and its grids, cast once for the checks after the load.
  struct LoadedEntry {
    KxObject* object;
    KxCVGridOwner* cvs;
    KxPointGridOwner* points;
  };
  // After a load every owner an object lists holds it (in a reference slot, its vertex grid or its
  // point grid) and is in the list; any other is dropped from the object's owners. And every vertex or
  // point that an object's own grid holds lists that object as owner, as the edits that filled the grid
  // made it (a trimmed curve's grid is its input's, held by the input): a missing entry is added, so
  // deleting another owner never deletes what this grid still holds. False when one cannot be added (a
  // light vertex names another owner: a damaged file). The grids must hold listed objects only.
  // The settling reads each block of entries right after check has checked it, while the objects are
  // still cached; it changes an object only once check has passed whole (it answers false, changing
  // nothing, when check fails).
  class LoadedListCheck;
  bool SettleLoadedOwners(LoadedListCheck& check);
  void InstallNewMasterControl();
  // The older classes' objects replaced by current ones (sets A to D of the conversion). False, nothing
  // changed, when one of them has no current counterpart; reason then names the first such class.
  bool ConvertOlderObjects(std::string& reason);

  KxSurfaceApprox m_surfaceApprox = DefaultSurfaceApprox();
  KxCurveApprox m_curveApprox = DefaultCurveApprox();
  KxZqCurveApprox m_zqCurveApprox;
};
