// KxReferencedObject: constructors only.
#include "core/KxReferencedObject.h"

KxReferencedObject::KxReferencedObject() = default;

KxReferencedObject::KxReferencedObject(KxModel* model, Kx::Types type) : KxObject(model, type) {}

KxReferencedObject::KxReferencedObject(KxModel* model, Kx::Types type, const wchar_t* name)
    : KxObject(model, type, name) {}

KxReferencedObject::KxReferencedObject(const KxReferencedObject& other) : KxObject(other) {}

KxReferencedObject::~KxReferencedObject() = default;
