// KxUIRay: the facade of a KxRay (ray object): the base protocol alone (booleans 0 visible and 1 renderable;
// no reals, seeds, start points or dependents), its icon code and bitmap pair. Made by the ray on its first
// facade request (any code) and owned by it.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxRay;
class KX_API KxUIRay : public KxUIObject {
  KX_RUNTIME_TYPE(KxUIRay, KxUIObject, Kx::KxUIRayType)

 public:
  // A facade of object (not owned); for the factory of its class.
  explicit KxUIRay(KxRay* object);
  ~KxUIRay() override;

  // The object shown.
  KxRay* Ray() const { return m_ray; }

  // A facade of the same object; the caller owns it.
  KxUIRay* Copy() const override;
  int IconIndex() override;
  Kx::Status GetBitmap(HBITMAP& image, HBITMAP& mask) override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 private:
  KxRay* m_ray;
};
