// KxUIReal: the facade of a KxReal (parameter object): the base protocol alone (booleans 0 visible and 1
// renderable; no reals, seeds, start points or dependents), its icon code and bitmap pair. Made by the
// parameter on its first facade request (any code) and owned by it.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxReal;
class KX_API KxUIReal : public KxUIObject {
  KX_RUNTIME_TYPE(KxUIReal, KxUIObject, Kx::KxUIRealType)

 public:
  // A facade of object (not owned); for the factory of its class.
  explicit KxUIReal(KxReal* object);
  ~KxUIReal() override;

  // The object shown.
  KxReal* Real() const { return m_parameter; }

  // A facade of the same object; the caller owns it.
  KxUIReal* Copy() const override;
  int IconIndex() override;
  Kx::Status GetBitmap(HBITMAP& image, HBITMAP& mask) override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 private:
  KxReal* m_parameter;
};
