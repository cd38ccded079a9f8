// KxReferencedObject: the branch of model objects that other objects hold host references to (named
// objects and everything built on them). It adds nothing to KxObject and does not register: the named
// object does.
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
};
