// KxNamedObject: default names, owner set, validity cut-off of the invalidation walk, display changes
// through the model, and the cached facade.
#include "core/KxNamedObject.h"

#include <cstdint>
#include <string>

#include "core/KxModel.h"
#include "ui/KxUIObject.h"

KxNamedObject::KxNamedObject() = default;

KxNamedObject::KxNamedObject(KxModel* model, Kx::Types type) : KxReferencedObject(model, type) {
  SetDefaultName(model);
  if (model != nullptr) model->AddObject(this, type);
}

KxNamedObject::KxNamedObject(KxModel* model, Kx::Types type, const wchar_t* name)
    : KxReferencedObject(model, type, name) {
  // m_name is still empty while AddObject runs here; the constructor above sets the default name
  // before it registers.
  if (model != nullptr) model->AddObject(this, type);
  SetName(name);
}

KxNamedObject::KxNamedObject(const KxNamedObject& other)
    : KxReferencedObject(other), m_owners(other.m_owners) {
  SetName(other.m_name.data());
}

KxNamedObject::~KxNamedObject() {
  delete m_facade;
  m_facade = nullptr;
}

// An id whose top bit is set prints with a minus sign: base name "Srf" and id -42 give "Srf-42".
void KxNamedObject::SetDefaultName(KxModel* model) {
  // The id printed as a signed pointer-sized decimal number.
  const std::wstring number = std::to_wstring(reinterpret_cast<intptr_t>(ObjectId()));
  if (model == nullptr) {
    m_name = WStr(number.c_str());
    return;
  }
  const WStr base = model->DefaultObjectBaseName();
  m_name = WStr((std::wstring(base.data()) + number).c_str());
}

void KxNamedObject::AssignFrom(const KxNamedObject& other, BOOL includeBase) {
  if (includeBase) KxObject::AssignFrom(other, includeBase);
  SetName(other.m_name.data());
  m_owners = other.m_owners;
  m_validity = EmptyTimeInterval;
  // Deleted rather than dropped, so it cannot leak; the next request makes a new one.
  SetUIObject(nullptr);
}

KxUIObject* KxNamedObject::UIObject(int) { return m_facade; }

void KxNamedObject::SetUIObject(KxUIObject* facade) {
  // Without this test, passing the facade already cached would delete it and then keep the
  // dangling pointer.
  if (facade == m_facade) return;
  delete m_facade;
  m_facade = facade;
}

const wchar_t* KxNamedObject::Name() { return m_name.data(); }

void KxNamedObject::SetName(const wchar_t* name) { m_name = WStr(name != nullptr ? name : L""); }

void KxNamedObject::AddOwner(ReferenceTarget* owner) {
  // Held before the set changes, and held even when the owner turns out to be in the set already.
  HoldForUndo(0, 0);
  m_owners.Add(owner);
  InvalidateForEdit(Kx::EditDisplay);
}

void KxNamedObject::RemoveOwner(ReferenceTarget* owner) {
  HoldForUndo(0, 0);
  m_owners.Remove(owner);
  InvalidateForEdit(Kx::EditDisplay);
}

int KxNamedObject::OwnerCount() const { return m_owners.Count(); }

// Only a negative index is caught here; one at or beyond the count is left to GetIdByIndex.
ReferenceTarget* KxNamedObject::OwnerId(int i) const { return i < 0 ? nullptr : m_owners.GetIdByIndex(i); }

int KxNamedObject::IsOwnedBy(ReferenceTarget* owner) const {
  if (m_owners.Count() == 0) return 0;
  return m_owners.Contains(owner);
}

int KxNamedObject::AutoCreated() const { return BitFlags().GetBit(KxBitFlags::kAutoCreated); }

void KxNamedObject::SetAutoCreated(KxObject* creator) {
  HoldForUndo(0, 0);
  BitFlags().SetBit(KxBitFlags::kAutoCreated, TRUE);
  // Added to the set directly, not through AddOwner, so one undo record and one invalidation cover
  // both the flag and the owner.
  if (creator != nullptr) m_owners.Add(creator->ObjectId());
  InvalidateForEdit(Kx::EditGeometry);
}

void KxNamedObject::SetAutoCreated(int flag) {
  HoldForUndo(0, 0);
  BitFlags().SetBit(KxBitFlags::kAutoCreated, flag != 0);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxNamedObject::Invalidate(int stopIfInvalid) {
  if (m_validity == EmptyTimeInterval && stopIfInvalid != 0) return;
  // An object about to be deleted keeps its interval, yet the call below still passes the
  // invalidation on. With stopIfInvalid 0 the walk also goes on through an object that is already
  // invalid.
  if (!IsAboutToBeDeleted()) m_validity = EmptyTimeInterval;
  KxReferenceable::Invalidate(stopIfInvalid);
}

// Reads the interval but does not empty it, so a later geometry change still gets past the cut-off
// in Invalidate and reaches the dependents.
void KxNamedObject::InvalidateDisplay() {
  if (m_validity == EmptyTimeInterval) return;
  if (Model() != nullptr) Model()->InvalidateDisplay();
}

bool KxNamedObject::SvCanSetName(IGraphObjectManager*, GraphNode*) { return true; }

// Neither this nor SetName holds an undo record. The result is true without a model too; only the
// notification is skipped.
bool KxNamedObject::SvSetName(IGraphObjectManager*, GraphNode*, const WStr& name) {
  SetName(name.data());
  if (Model() != nullptr) Model()->ObjectUpdateUINotify();
  return true;
}
