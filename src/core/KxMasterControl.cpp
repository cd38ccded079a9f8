// KxMasterControl: construction, the controller slot and the served control-vertex set.
#include "core/KxMasterControl.h"

#include "core/KxClassIds.h"
#include "host/Control.h"

KxMasterControl::KxMasterControl() = default;

KxMasterControl::KxMasterControl(KxModel* model) {
  SetModel(model);
  ReplaceReference(0, NewDefaultMasterPointController(), TRUE);
}

KxMasterControl::KxMasterControl(const KxMasterControl& other)
    : KxNamedObject(other), m_controller(other.m_controller), m_cvs(other.m_cvs) {}

KxMasterControl::~KxMasterControl() = default;

KxRuntimeTypeable* KxMasterControl::Copy() const { return new KxMasterControl(*this); }

void KxMasterControl::AddControlledCV(KxObject* cv) {
  if (cv == nullptr) return;
  m_cvs.Add(cv->ObjectId());
  if (m_controller != nullptr) m_controller->ResizeSubControllers(m_cvs.Count(), 0);
}

void KxMasterControl::RemoveControlledCV(KxObject* obj) {
  if (obj == nullptr || !obj->IsKindOf(Kx::KxCVType)) return;
  const int i = m_cvs.Lookup(obj->ObjectId());
  if (i >= 0) {
    if (m_controller != nullptr && m_controller->SubControllerAt(i) != nullptr)
      m_controller->DeleteReference(i);
    m_cvs.Remove(obj->ObjectId());
  }
  if (m_controller != nullptr) m_controller->ResizeSubControllers(m_cvs.Count(), 0);
}

HostClassId KxMasterControl::ClassID() { return KxClassIdOf(Kx::KxMasterControlType); }

uint32_t KxMasterControl::SuperClassID() { return kKxSuperClassId; }

BOOL KxMasterControl::HideOwnTreeLevel() { return TRUE; }

ReferenceTarget* KxMasterControl::ReferenceSlotTarget(int i) { return i == 0 ? m_controller : nullptr; }

void KxMasterControl::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_controller = dynamic_cast<Control*>(target);
}

BOOL KxMasterControl::IsControllerRef(int i) { return i == 0 ? TRUE : FALSE; }
