// KxUIReal: construction of the parameter facade.
#include "ui/KxUIReal.h"

#include "params/KxReal.h"

KxUIReal::KxUIReal(KxReal* object) : KxUIObject(object), m_parameter(object) {}

KxUIReal::~KxUIReal() = default;
