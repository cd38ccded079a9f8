// KxUITransform: construction of the transform facade.
#include "ui/KxUITransform.h"

#include "params/KxTransform.h"

KxUITransform::KxUITransform(KxTransform* object) : KxUIObject(object), m_transform(object) {}

KxUITransform::~KxUITransform() = default;
