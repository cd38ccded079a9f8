// KxMasterControl: the model's master CV control, a named object in the model's reference slot 0 (not
// in its object list, never registered). It holds one host master point controller (its slot 0) that
// gathers the point controllers of the model's control vertices as its sub-controllers, so the host's
// animation views show and key every vertex in one place, and the set of vertices it serves.
//
// Sub-controller i always belongs to set entry i: vertices join at the end, a vertex that gets or
// replaces its point controller places it at its own index, and a vertex that leaves takes its
// sub-controller with it while the later ones move down with their vertices. Every sub-controller
// change goes through the reference graph, so undo and redo restore the list; each change of the set
// puts a record of that one change (KxMasterControlRestore), so undo memory follows the edit, not the
// model. The set is also the control's own snapshot, taken when the control itself is edited.
//
// Beside the set, the served ids sit in a GapList with an index from id to slot, so finding a vertex's
// index takes logarithmic time at any model size; a vertex leaving moves only the set's later ids
// (one block move) and the master's list as one step. After a load or an undo only the set is read;
// the list and index are made from it on first use.
//
// Chunk 1077 {the set, id-list layout}, and nothing else; the sub-controllers are re-placed from the
// vertices after loading.
#pragma once

#include <utility>
#include <vector>

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "core/KxObjectIdSet.h"
#include "core/KxPositionIndex.h"
#include "host/GapList.h"

class Control;

constexpr unsigned short kKxMasterControlChunk = 1077;

class KX_API KxMasterControl : public KxNamedObject {
  KX_RUNTIME_TYPE(KxMasterControl, KxNamedObject, Kx::KxMasterControlType)

 public:
  // Loading form: no controller, empty set.
  KxMasterControl();
  // The control of model: not registered; a new default master point controller in slot 0.
  explicit KxMasterControl(KxModel* model);
  // The named-object copy and a copy of the set; the copy takes a reference of its own to the same
  // master controller (not recorded for undo: making an object is no edit).
  KxMasterControl(const KxMasterControl& other);
  ~KxMasterControl() override;

  KxRuntimeTypeable* Copy() const override;
  // After a copy: the served set := the copies the map gives (vertices without one are dropped). With
  // notify the controller is cloned (KxReferenceable's remap) and every served copy's point controller
  // is placed at its index, so the copy drives the copied vertices and never the source's; without,
  // the controller goes unless shared.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  // Adds cv's id to the set (once) and sizes the sub-controller list to the set; a vertex that already
  // has a point controller gets it placed at its index.
  void AddControlledCV(KxObject* cv);
  // AddControlledCV for a vertex the set cannot hold yet (a copy just made): no look-up, and its index
  // entry waits to go in with the others appended so, in one pass, when the index is next asked. The
  // sub-controller list reaches the set's length at the next SizeSubControllers.
  void AddNewControlledCV(KxObject* cv);
  // Sizes the sub-controller list to the set, after a run of AddNewControlledCV.
  void SizeSubControllers();
  // Makes room for count more vertices, for a caller about to add that many new ones in a row
  // (AddNewControlledCV, a copy of a whole model): their index entries wait without moving.
  void ReserveControlledCVs(int count);
  // Places pointController (may be null) at cv's index; nothing for a vertex not in the set.
  void UpdateCVController(KxObject* cv, Control* pointController);
  // For a control vertex in the set: releases its sub-controller, moves every later sub-controller
  // down one place with its vertex and takes the id out of the set. The list is sized to the set in
  // every case; anything but a control vertex is ignored.
  void RemoveControlledCV(KxObject* obj);
  // Drops set entries that are not control vertices of the control's model (a damaged file may list
  // anything), and repeated ones; then sizes the list to the set and places at every index the point
  // controller of the vertex there (null where there is none).
  void RebuildSubControllers();

  // Undo and redo of one set change (KxMasterControlRestore): id back in the set at index (clamped),
  // unless it is there; id out of the set, when it is there. The sub-controllers are the reference
  // graph's to restore, which the same undo or redo does.
  void RestoreServed(ReferenceTarget* id, int index);
  void RestoreUnserved(ReferenceTarget* id);

  Control* MasterController() const { return m_controller; }
  const KxObjectIdSet& ControlledCVs() const { return m_cvs; }

  // --- The animation tree. ---

  // 1: only the master controller is offered as a child.
  int SubAnimCount() override { return 1; }
  // 0 the master controller; i >= 1 the point controller of set entry i - 1 (null when missing).
  Animatable* SubAnimAt(int i) override;
  // 0 "Master CV Control"; i >= 1 the name of set entry i - 1, " " when there is none.
  WStr SubAnimName(int i) override;
  // The master controller's answer; FALSE without one.
  BOOL IsAnimated() override;
  // "Point" for slot 0, " " otherwise.
  WStr ControllerSubAnimName(int i) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  BOOL HideOwnTreeLevel() override;
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  BOOL IsControllerRef(int i) override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // Reads one chunk: 1077 loads the set and queues the re-placing of the sub-controllers; any other id
  // is skipped. Without a chunk, the stream's result.
  IOResult Load(ILoad* iload) override;
  // The set alone, whatever callBase says. LoadState puts the set back; the sub-controllers are the
  // reference graph's to restore, which the same undo or redo does.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;

  // The point controller of the vertex at set index i, or null.
  Control* PointControllerAt(int i) const;
  void DetachPostLoad();

  // The id at set index i, or null.
  ReferenceTarget* IdAt(int i) const;
  // Set index of id, or -1.
  int IndexOf(const ReferenceTarget* id);
  // Makes the list and index from the read set when they are stale.
  void EnsureIndexed();
  // Index from the list's current slots.
  void Reindex();
  // Puts the ids appended without their index entries into the index.
  void IndexAppended();
  // Sizes the sub-controller list to the set and places there the point controller of the vertex at
  // set index i, when it has one.
  void PlaceAt(int i);
  // Serves id, which is not served yet, after the others; its index entry goes in now or, with
  // indexLater, at the next lookup. Answers its position.
  int Append(ReferenceTarget* id, bool indexLater);
  // Puts the undo record of one set change while the hold is open (not for a never-held control).
  void RecordServedChange(ReferenceTarget* id, int index, bool joined);
  // The model the control serves: its own, or while loading the model that holds it in slot 0.
  KxModel* ServedModel();

  Control* m_controller = nullptr;
  KxObjectIdSet m_cvs{0, 19};
  GapList<ReferenceTarget*> m_order;                 // the ids of m_cvs, in its order
  KxPositionIndex<const ReferenceTarget*> m_slotOf;  // id -> its slot in m_order
  bool m_indexed = true;                             // m_order and m_slotOf hold m_cvs
  std::vector<std::pair<ReferenceTarget*, int>> m_unindexed;  // ids and slots m_slotOf still lacks
  PostLoad* m_postLoad = nullptr;
};
