// KxMasterControl: the model's master CV control, a named object in the model's reference slot 0 (not
// in its object list, never registered). It holds one host master point controller (its slot 0) and
// the set of control vertices it serves; set index i corresponds to sub-controller i.
//
// So far only what the model's registration and deletion call is here: construction, the controller
// slot, adding and removing served control vertices, and copying. Saving, loading, undo snapshots, the
// animation tree and the controller updates of control vertices arrive with the master CV control.
#pragma once

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "core/KxObjectIdSet.h"

class Control;

class KX_API KxMasterControl : public KxNamedObject {
  KX_RUNTIME_TYPE(KxMasterControl, KxNamedObject, Kx::KxMasterControlType)

 public:
  // Loading form: no controller, empty set.
  KxMasterControl();
  // The control of model: not registered; a new default master point controller in slot 0.
  explicit KxMasterControl(KxModel* model);
  // The named-object copy, the same controller pointer (stored raw) and a copy of the set.
  KxMasterControl(const KxMasterControl& other);
  ~KxMasterControl() override;

  KxRuntimeTypeable* Copy() const override;

  // Adds cv's id to the set (once) and sizes the sub-controller list to the set.
  void AddControlledCV(KxObject* cv);
  // For a control vertex only: releases its sub-controller, takes its id out of the set (later ids move
  // down) and sizes the sub-controller list to the set.
  void RemoveControlledCV(KxObject* obj);

  Control* MasterController() const { return m_controller; }
  const KxObjectIdSet& ControlledCVs() const { return m_cvs; }

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  BOOL HideOwnTreeLevel() override;
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  BOOL IsControllerRef(int i) override;

 private:
  Control* m_controller = nullptr;
  KxObjectIdSet m_cvs{0, 19};
};
