// KxNonReferencedObject: constructors; the model ones register.
#include "core/KxNonReferencedObject.h"

#include "core/KxModel.h"

KxNonReferencedObject::KxNonReferencedObject() = default;

KxNonReferencedObject::KxNonReferencedObject(KxModel* model, Kx::Types type) : KxObject(model, type) {
  if (model != nullptr) model->AddObject(this, type);
}

KxNonReferencedObject::KxNonReferencedObject(KxModel* model, Kx::Types type, const wchar_t* name)
    : KxObject(model, type, name) {
  if (model != nullptr) model->AddObject(this, type);
}

KxNonReferencedObject::KxNonReferencedObject(const KxNonReferencedObject& other) : KxObject(other) {}

KxNonReferencedObject::~KxNonReferencedObject() = default;
