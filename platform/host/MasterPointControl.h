// The master point controller: gathers Point3 controllers as its sub-controllers so the host's
// animation views can show and key many points in one place. It has no value of its own.
//
// Sub-controller i is reference slot i. ResizeSubControllers keeps the entries below the new count,
// releases those beyond (DeleteReference) and adds empty ones; PlaceSubController is
// ReplaceReference(i, c, TRUE). While theHold is holding, slot changes are recorded by the reference
// graph and list-length changes by the controller, so undo and redo restore both. EraseSubController
// takes one entry out of the middle, the later ones moving down a place, as one undo record whatever
// the list's length: the list is a GapList, so reaching, erasing and inserting an entry take
// logarithmic time. It is animated when
// any sub-controller is; key queries combine the sub-controllers'. Change messages from
// sub-controllers stop here (each sub-controller's owner hears them directly).
#pragma once

#include "host/Control.h"
#include "host/GapList.h"
#include "host/HostExport.h"

class KX_HOST_API MasterPointControl : public Control {
 public:
  MasterPointControl() = default;

  // A count above kMaxMasterSubControllers is refused (nothing changes); a negative one empties the list.
  void ResizeSubControllers(int count, BOOL keep) override;
  Control* SubControllerAt(int i) override;
  // i at or past the end lengthens the list (also when controller is null); a negative i, or one that
  // would make the list longer than kMaxMasterSubControllers, is ignored. A controller that would make
  // a cycle is refused (see AssignReferenceSlot).
  void PlaceSubController(int i, Control* controller) override;
  int SubControllerCount() const { return m_subs.Count(); }
  // Releases sub-controller i (a recorded DeleteReference) and takes its entry out of the list, every
  // later sub-controller moving down one place; undo puts the empty entry back and the reference graph
  // its sub-controller. An i outside the list is ignored.
  void EraseSubController(int i);

  // TRUE when any sub-controller is animated.
  BOOL IsAnimated() override;
  // TRUE when any sub-controller has a key at t.
  BOOL IsKeyAtTime(int t, unsigned flags) override;
  // The earliest key of any sub-controller strictly after t, else the earliest key of all (wrap);
  // FALSE when no sub-controller has keys.
  BOOL SeekNextKey(int& t, unsigned flags) override;

  int ReferenceSlotCount() override { return m_subs.Count(); }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Lengthens the list when i is at or past its end; i outside [0, kMaxMasterSubControllers) is ignored.
  // A target from which this controller can be reached through slots (itself, or a controller that
  // gathers this one) is refused, so key queries never meet a cycle: the slot keeps what it held.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Clears slots of a destroyed sub-controller; stops change messages.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;

  // Chunk kMasterPointControlChunk {int32 list length}; the sub-controllers are references.
  IOResult Save(ISave* isave) override;
  // A length that is negative or above kMaxMasterSubControllers fails the load, leaving the list as it
  // was.
  IOResult Load(ILoad* iload) override;
  // A new master whose sub-controllers are remap's clones of these (shared ones stay shared).
  ReferenceTarget* Clone(RemapDir& remap) override;

  HostClassId ClassID() override { return kMasterPointControlClassId; }
  uint32_t SuperClassID() override { return kMasterPointControlSuperClass; }
  WStr ClassName() override;

 private:
  friend class MasterLengthRestore;
  friend class MasterEraseRestore;
  // Sets the list length without touching links (entries beyond must already be empty).
  void SetLength(int count);
  // Takes entry i out (releasing any link it still holds) / puts an empty entry in at i; no record.
  void RemoveEntry(int i);
  void InsertEmptyEntry(int i);

  GapList<ReferenceTarget*> m_subs;
};

constexpr unsigned short kMasterPointControlChunk = 0x0200;
// The longest sub-controller list a load accepts.
constexpr int kMaxMasterSubControllers = 1 << 20;
