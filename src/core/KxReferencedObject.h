// KxReferencedObject: the branch of model objects that other objects hold host references to (named
// objects and everything built on them). It adds no data to KxObject, only an empty chunk to the saved
// layout, and does not register: the named object does.
#pragma once

#include "core/KxExport.h"
#include "core/KxObject.h"

class KX_API KxReferencedObject : public KxObject {
  KX_RUNTIME_TYPE(KxReferencedObject, KxObject, Kx::KxReferencedObjectType)

 public:
  // Loading form.
  KxReferencedObject();
  // The KxObject part only; no registration.
  KxReferencedObject(KxModel* model, Kx::Types type);
  KxReferencedObject(KxModel* model, Kx::Types type, const wchar_t* name);
  KxReferencedObject(const KxReferencedObject& other);
  ~KxReferencedObject() override;

  // KxObject's chunk 2000, then an empty chunk 3000. IOResultOk or the stream's error.
  IOResult Save(ISave* isave) override;
  // KxObject's load, then the next chunk entered and left whatever its id.
  IOResult Load(ILoad* iload) override;
  // KxObject's state when callBase is set; nothing of this level's own.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;
};
