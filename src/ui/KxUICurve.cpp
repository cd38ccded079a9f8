// KxUICurve: construction of the curve facade.
#include "ui/KxUICurve.h"

#include "curves/KxCurve.h"

KxUICurve::KxUICurve(KxCurve* object) : KxUIObject(object), m_curve(object) {}

KxUICurve::~KxUICurve() = default;
