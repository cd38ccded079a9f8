// KxUIRay: construction of the ray facade.
#include "ui/KxUIRay.h"

#include "params/KxRay.h"

KxUIRay::KxUIRay(KxRay* object) : KxUIObject(object), m_ray(object) {}

KxUIRay::~KxUIRay() = default;
