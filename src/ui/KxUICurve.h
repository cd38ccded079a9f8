// KxUICurve: the facade of a curve kind without a facade of its own, and the base of the curve
// families' facades. Made by the curve on its first facade request and owned by it. This file holds
// its identity and construction; the properties it shows are added with the rest of the facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxCurve;

class KX_API KxUICurve : public KxUIObject {
  KX_RUNTIME_TYPE(KxUICurve, KxUIObject, Kx::KxUICurveType)

 public:
  // A facade of the curve (not owned).
  explicit KxUICurve(KxCurve* object);
  ~KxUICurve() override;

  // The curve shown.
  KxCurve* Curve() const { return m_curve; }

  // A facade of the same curve; the caller owns it.
  KxUICurve* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 private:
  KxCurve* m_curve;
};
