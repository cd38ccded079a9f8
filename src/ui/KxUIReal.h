// KxUIReal: the facade of a KxReal (parameter object), made by the parameter on its first facade request and
// owned by it. This file holds its identity and construction; the properties it shows are added with
// the rest of the facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxReal;

class KX_API KxUIReal : public KxUIObject {
  KX_RUNTIME_TYPE(KxUIReal, KxUIObject, Kx::KxUIRealType)

 public:
  // A facade of the parameter (not owned).
  explicit KxUIReal(KxReal* object);
  ~KxUIReal() override;

  // The parameter shown.
  KxReal* Real() const { return m_parameter; }

  HostClassId ClassID() const { return KxClassIdOf(kTypeCode); }
  uint32_t SuperClassID() const { return kKxSuperClassId; }

 private:
  KxReal* m_parameter;
};
