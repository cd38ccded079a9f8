// KxNonReferencedObject: the branch of model objects that no other object references (the control
// vertices: curves and surfaces built on them keep their ids in id grids). Its model constructors
// register the object with the model at once. Saved as KxObject's chunk and an empty chunk of its own.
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

  // KxObject's chunk 2000, then an empty chunk 3000. IOResultOk or the stream's error.
  IOResult Save(ISave* isave) override;
  // KxObject's load, then the next chunk entered and left whatever its id.
  IOResult Load(ILoad* iload) override;
  // KxObject's state when callBase is set; nothing of this level's own.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;
};
