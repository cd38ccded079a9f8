// KxGeometry: the cached bounding box, and the snapshot of this level (its base's only).
#include "core/KxGeometry.h"

KxGeometry::KxGeometry() = default;

KxGeometry::KxGeometry(KxModel* model, Kx::Types type) : KxNamedObject(model, type) {}

KxGeometry::KxGeometry(KxModel* model, Kx::Types type, const wchar_t* name)
    : KxNamedObject(model, type, name) {}

KxGeometry::KxGeometry(const KxGeometry& other) : KxNamedObject(other) {}

KxGeometry::~KxGeometry() { ClearBoundingBox(); }

void KxGeometry::AssignFrom(const KxGeometry& other, BOOL includeBase) {
  if (includeBase) KxNamedObject::AssignFrom(other, includeBase);
  ClearBoundingBox();
}

Box3 KxGeometry::GetBoundingBox(int t) {
  if (m_box != nullptr && m_boxValidity.InInterval(t)) return *m_box;
  ClearBoundingBox();
  m_box = GenerateBoundingBox(t);
  if (m_box == nullptr) return Box3();
  // Generating the box rebuilt the geometry at t, so the validity now says how long the box holds.
  m_boxValidity = ValidityInterval();
  return *m_box;
}

void KxGeometry::ClearBoundingBox() {
  delete m_box;
  m_box = nullptr;
  m_boxValidity = EmptyTimeInterval;
}

void KxGeometry::Invalidate(int stopIfInvalid) {
  KxNamedObject::Invalidate(stopIfInvalid);
  ClearBoundingBox();
}

IOResult KxGeometry::SaveState(ISave* isave, BOOL callBase) {
  return callBase ? KxNamedObject::SaveState(isave, callBase) : IOResultOk;
}

IOResult KxGeometry::LoadState(ILoad* iload, BOOL callBase) {
  return callBase ? KxNamedObject::LoadState(iload, callBase) : IOResultOk;
}
