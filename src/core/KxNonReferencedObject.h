// KxNonReferencedObject: the branch of model objects that no other object references (the control
// vertices: curves and surfaces built on them keep their ids in id grids). Its model constructors
// register the object with the model at once.
#pragma once

#include "core/KxExport.h"
#include "core/KxObject.h"

class KX_API KxNonReferencedObject : public KxObject {
  KX_RUNTIME_TYPE(KxNonReferencedObject, KxObject, Kx::KxNonReferencedObjectType)

 public:
  // Loading form, no registration.
  KxNonReferencedObject();
  // The KxObject part, then KxModel::AddObject(this, type). A null model registers nothing (such an
  // object cannot join a model afterwards except through the model's copy operations).
  KxNonReferencedObject(KxModel* model, Kx::Types type);
  KxNonReferencedObject(KxModel* model, Kx::Types type, const wchar_t* name);
  KxNonReferencedObject(const KxNonReferencedObject& other);
  ~KxNonReferencedObject() override;
};
