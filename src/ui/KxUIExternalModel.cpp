// KxUIExternalModel: construction, copy, icon and bitmaps of the facade.
#include "ui/KxUIExternalModel.h"

#include <new>

// Builds, copies and pictures an external model's facade; having no typed pointer of its own, it
// copies from the base's Object() and returns null when allocation fails.
KxUIExternalModel::KxUIExternalModel(KxObject* object) : KxUIObject(object) {}

KxUIExternalModel::~KxUIExternalModel() = default;

KxUIExternalModel* KxUIExternalModel::Copy() const { return new (std::nothrow) KxUIExternalModel(Object()); }

int KxUIExternalModel::IconIndex() { return 0; }

Kx::Status KxUIExternalModel::GetBitmap(HBITMAP& image, HBITMAP& mask) {
  return LoadDefaultBitmapPair(image, mask);
}
