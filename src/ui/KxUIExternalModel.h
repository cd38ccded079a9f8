// KxUIExternalModel: the facade of an external model: the base protocol alone (booleans 0 visible and 1
// renderable; no reals, seeds, start points or dependents), its icon code and bitmap pair. Made by the
// external model on its first facade request (any code) and owned by it.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KX_API KxUIExternalModel : public KxUIObject {
  KX_RUNTIME_TYPE(KxUIExternalModel, KxUIObject, Kx::KxUIExternalModelType)

 public:
  // A facade of object (not owned); for the factory of its class.
  explicit KxUIExternalModel(KxObject* object);
  ~KxUIExternalModel() override;

  // A facade of the same object; the caller owns it.
  KxUIExternalModel* Copy() const override;
  int IconIndex() override;
  Kx::Status GetBitmap(HBITMAP& image, HBITMAP& mask) override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }
};
