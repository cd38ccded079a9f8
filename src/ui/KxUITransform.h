// KxUITransform: the facade of a KxTransform (transform object), made by the transform on its first facade
// request and owned by it. This file holds its identity and construction; the properties it shows are added
// with the rest of the facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxTransform;

class KX_API KxUITransform : public KxUIObject {
  KX_RUNTIME_TYPE(KxUITransform, KxUIObject, Kx::KxUITransformType)

 public:
  // A facade of the transform (not owned).
  explicit KxUITransform(KxTransform* object);
  ~KxUITransform() override;

  // The transform shown.
  KxTransform* Transform() const { return m_transform; }

  HostClassId ClassID() const { return KxClassIdOf(kTypeCode); }
  uint32_t SuperClassID() const { return kKxSuperClassId; }

 private:
  KxTransform* m_transform;
};
