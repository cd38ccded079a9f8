// KxNonReferencedObject: constructors (the model ones register), the empty chunk and the snapshot.
#include "core/KxNonReferencedObject.h"

#include "core/KxModel.h"

KxNonReferencedObject::KxNonReferencedObject() = default;

KxNonReferencedObject::KxNonReferencedObject(KxModel* model, Kx::Types type) : KxObject(model, type) {
  // Runs while the object is still under construction: a virtual call made on it from AddObject
  // reaches this class's version, not that of a derived class.
  if (model != nullptr) model->AddObject(this, type);
}

KxNonReferencedObject::KxNonReferencedObject(KxModel* model, Kx::Types type, const wchar_t* name)
    : KxObject(model, type, name) {
  if (model != nullptr) model->AddObject(this, type);
}

// Calls no AddObject, so this level does not register the copy.
KxNonReferencedObject::KxNonReferencedObject(const KxNonReferencedObject& other) : KxObject(other) {}

KxNonReferencedObject::~KxNonReferencedObject() = default;

IOResult KxNonReferencedObject::Save(ISave* isave) { return SaveBranchChunk(isave); }

IOResult KxNonReferencedObject::Load(ILoad* iload) { return LoadBranchChunk(iload); }

IOResult KxNonReferencedObject::SaveState(ISave* isave, BOOL callBase) {
  return callBase ? KxObject::SaveState(isave, callBase) : IOResultOk;
}

IOResult KxNonReferencedObject::LoadState(ILoad* iload, BOOL callBase) {
  // Must get the same callBase as the SaveState that wrote the data, since nothing in the stream
  // tells whether KxObject's state is there.
  return callBase ? KxObject::LoadState(iload, callBase) : IOResultOk;
}
