// KxGeometry: the named object with a cached bounding box, base of curves and surfaces. The box is
// made by the class's GenerateBoundingBox and kept together with the validity interval the object had
// once it was made; it is used again for times inside that interval and dropped on invalidation.
#pragma once

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "host/Box3.h"
#include "host/Interval.h"

class KX_API KxGeometry : public KxNamedObject {
  KX_RUNTIME_TYPE(KxGeometry, KxNamedObject, Kx::KxGeometryType)

 public:
  // Loading form.
  KxGeometry();
  // The named-object constructor; no box cached.
  KxGeometry(KxModel* model, Kx::Types type);
  KxGeometry(KxModel* model, Kx::Types type, const wchar_t* name);
  // The named-object copy; the box is not copied.
  KxGeometry(const KxGeometry& other);
  ~KxGeometry() override;

  // KxNamedObject::AssignFrom when includeBase is set; the cached box is dropped either way.
  void AssignFrom(const KxGeometry& other, BOOL includeBase);

  // A new box (host heap, owned by the caller) of the object at t; null when none can be made.
  virtual Box3* GenerateBoundingBox(int t) = 0;

  // The box at t: the cached one when t lies in the interval it was made for, else a new one, cached.
  // An empty box when none can be made.
  Box3 GetBoundingBox(int t);
  // Drops the cached box; curves and surfaces call it when they rebuild their kernel geometry.
  void ClearBoundingBox();
  bool HasCachedBoundingBox() const { return m_box != nullptr; }

  // The named object's invalidation, then the cached box is dropped.
  void Invalidate(int stopIfInvalid) override;

  // The named object's state when callBase is set, else nothing; nothing of this level's own (the box
  // is a cache). Saved chunks are the named object's.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  Box3* m_box = nullptr;
  Interval m_boxValidity = EmptyTimeInterval;
};
