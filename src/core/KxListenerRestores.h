// The undo records of the model's membership notifications: one per listener and notification while a
// hold is open, put before the listener hears the call. Undo makes the inverse call on the listener,
// redo repeats the original one; nothing else happens.
//
// A record does not trust its raw pointers at replay: the listener is called only while the recorded
// model still lives and still has it registered (a listener removed since, and perhaps destroyed, is
// skipped). To know whether the model lives, each record holds a host reference to it (taken with the
// hold suspended) and forgets it when the model is destroyed.
#pragma once

#include "core/Kx.h"
#include "host/Hold.h"
#include "host/Reference.h"

class KxModel;
class KxNotify;

// What the five records share: the listener, the model reference, size 1, nothing at hold close.
class KxNotifyRestore : public RestoreObj, public ReferenceMaker {
 public:
  ~KxNotifyRestore() override;

  int RecordSize() override;

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Forgets the model when it is destroyed; always HostResultContinue.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;
  WStr ClassName() override;

  KxNotify* Listener() const { return m_listener; }
  // The recorded model; null once it was destroyed.
  KxModel* Model() const;

 protected:
  // References model with the hold suspended.
  KxNotifyRestore(KxNotify* listener, KxModel* model);
  // The listener when the model lives and still has it registered; null otherwise.
  KxNotify* LiveListener() const;

 private:
  KxNotify* m_listener;
  ReferenceTarget* m_model = nullptr;
};

// An object joined the model: undo tells KxObjectDeleted (model, id), redo KxObjectAdded (model, id, type).
class KxNotifyObjectAddedToModelRestore : public KxNotifyRestore {
 public:
  KxNotifyObjectAddedToModelRestore(KxNotify* listener, KxModel* model, ReferenceTarget* id, Kx::Types type);
  void RollBack(int undoing) override;
  void RollForward() override;

 private:
  ReferenceTarget* m_id;
  Kx::Types m_type;
};

// An object left the model: undo tells KxObjectAdded (model, id, type), redo KxObjectDeleted (model, id).
class KxNotifyObjectDeletedFromModelRestore : public KxNotifyRestore {
 public:
  // type: the object's own Type() at deletion.
  KxNotifyObjectDeletedFromModelRestore(KxNotify* listener, KxModel* model, ReferenceTarget* id,
                                        Kx::Types type);
  void RollBack(int undoing) override;
  void RollForward() override;

 private:
  ReferenceTarget* m_id;
  Kx::Types m_type;
};

// old was replaced by successor: undo tells KxObjectReplaced (model, successor, old), redo (model, old,
// successor).
class KxNotifyObjectReplacedRestore : public KxNotifyRestore {
 public:
  KxNotifyObjectReplacedRestore(KxNotify* listener, KxModel* model, ReferenceTarget* old,
                                ReferenceTarget* successor);
  void RollBack(int undoing) override;
  void RollForward() override;

 private:
  ReferenceTarget* m_old;
  ReferenceTarget* m_successor;
};

// A trim was removed, whole taking trimmed's place: undo tells KxObjectUnTrimReplaced (model, whole,
// trimmed), redo KxObjectTrimReplaced (model, trimmed, whole).
class KxNotifyObjectTrimReplacedRestore : public KxNotifyRestore {
 public:
  KxNotifyObjectTrimReplacedRestore(KxNotify* listener, KxModel* model, ReferenceTarget* trimmed,
                                    ReferenceTarget* whole);
  void RollBack(int undoing) override;
  void RollForward() override;

 private:
  ReferenceTarget* m_trimmed;
  ReferenceTarget* m_whole;
};

// whole got its trimmed successor: undo tells KxObjectTrimReplaced (model, trimmed, whole), redo
// KxObjectUnTrimReplaced (model, whole, trimmed).
class KxNotifyObjectUnTrimReplacedRestore : public KxNotifyRestore {
 public:
  KxNotifyObjectUnTrimReplacedRestore(KxNotify* listener, KxModel* model, ReferenceTarget* whole,
                                      ReferenceTarget* trimmed);
  void RollBack(int undoing) override;
  void RollForward() override;

 private:
  ReferenceTarget* m_whole;
  ReferenceTarget* m_trimmed;
};
