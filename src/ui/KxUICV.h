// KxUICV: the facade of a control vertex: the base protocol alone (booleans 0 visible and 1 renderable; no
// reals, seeds, start points or dependents), its icon code and bitmap pair. Control vertices have no facade
// request: a KxUICV is made only by its own Copy (and by whoever builds one for a vertex).
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KX_API KxUICV : public KxUIObject {
  KX_RUNTIME_TYPE(KxUICV, KxUIObject, Kx::KxUICVType)

 public:
  // A facade of object (not owned); for the factory of its class.
  explicit KxUICV(KxObject* object);
  ~KxUICV() override;

  // A facade of the same object; the caller owns it.
  KxUICV* Copy() const override;
  int IconIndex() override;
  Kx::Status GetBitmap(HBITMAP& image, HBITMAP& mask) override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }
};
