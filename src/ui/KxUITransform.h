// KxUITransform: the facade of a KxTransform (transform object): the base protocol alone (booleans 0 visible
// and 1 renderable; no reals, seeds, start points or dependents), its icon code and bitmap pair. Made by the
// transform on its first facade request (any code) and owned by it.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxTransform;
class KX_API KxUITransform : public KxUIObject {
  KX_RUNTIME_TYPE(KxUITransform, KxUIObject, Kx::KxUITransformType)

 public:
  // A facade of object (not owned); for the factory of its class.
  explicit KxUITransform(KxTransform* object);
  ~KxUITransform() override;

  // The object shown.
  KxTransform* Transform() const { return m_transform; }

  // A facade of the same object; the caller owns it.
  KxUITransform* Copy() const override;
  int IconIndex() override;
  Kx::Status GetBitmap(HBITMAP& image, HBITMAP& mask) override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 private:
  KxTransform* m_transform;
};
