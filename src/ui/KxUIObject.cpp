// KxUIObject: construction and destruction of the facade base.
#include "ui/KxUIObject.h"

KxUIObject::KxUIObject(KxObject* object) : m_object(object) {}

KxUIObject::~KxUIObject() = default;
