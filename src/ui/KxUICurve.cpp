// KxUICurve: construction of the curve facade.
#include "ui/KxUICurve.h"

#include <new>

#include "curves/KxCurve.h"

KxUICurve::KxUICurve(KxCurve* object) : KxUIObject(object), m_curve(object) {}

KxUICurve::~KxUICurve() = default;

KxUICurve* KxUICurve::Copy() const { return new (std::nothrow) KxUICurve(m_curve); }
