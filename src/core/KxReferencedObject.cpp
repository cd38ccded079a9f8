// KxReferencedObject: constructors, and the empty chunk and snapshot of this level.
#include "core/KxReferencedObject.h"

KxReferencedObject::KxReferencedObject() = default;

KxReferencedObject::KxReferencedObject(KxModel* model, Kx::Types type) : KxObject(model, type) {}

KxReferencedObject::KxReferencedObject(KxModel* model, Kx::Types type, const wchar_t* name)
    : KxObject(model, type, name) {}

KxReferencedObject::KxReferencedObject(const KxReferencedObject& other) : KxObject(other) {}

KxReferencedObject::~KxReferencedObject() = default;

IOResult KxReferencedObject::Save(ISave* isave) { return SaveBranchChunk(isave); }

// Mirrors Save, so a change to the chunk order in one needs the same change in the other.
IOResult KxReferencedObject::Load(ILoad* iload) { return LoadBranchChunk(iload); }

// With callBase FALSE nothing is written. LoadState must then be given the same callBase, or it
// would read base state that is not in the stream.
IOResult KxReferencedObject::SaveState(ISave* isave, BOOL callBase) {
  return callBase ? KxObject::SaveState(isave, callBase) : IOResultOk;
}

IOResult KxReferencedObject::LoadState(ILoad* iload, BOOL callBase) {
  return callBase ? KxObject::LoadState(iload, callBase) : IOResultOk;
}
