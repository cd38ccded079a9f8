// KxUIRay: the facade of a KxRay (ray object), made by the ray on its first facade request and
// owned by it. This file holds its identity and construction; the properties it shows are added with
// the rest of the facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxRay;

class KX_API KxUIRay : public KxUIObject {
  KX_RUNTIME_TYPE(KxUIRay, KxUIObject, Kx::KxUIRayType)

 public:
  // A facade of the ray (not owned).
  explicit KxUIRay(KxRay* object);
  ~KxUIRay() override;

  // The ray shown.
  KxRay* Ray() const { return m_ray; }

  HostClassId ClassID() const { return KxClassIdOf(kTypeCode); }
  uint32_t SuperClassID() const { return kKxSuperClassId; }

 private:
  KxRay* m_ray;
};
